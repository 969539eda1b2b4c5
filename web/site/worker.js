// A Web Worker that runs the programs, one run at a time, so that the page
// keeps answering while a program works. Its messages are protocol.js's.
import { asBytes } from "./bytes.js";
import { Input, NeedInput } from "./input.js";
import * as message from "./protocol.js";
import { run } from "./runner.js";

let input = null;
// The files of the run, joined: kept for the next runs up to KEPT bytes, so
// that its pages stay mapped, until the page says the worker is idle (TRIM).
const KEPT = 128 * 1024 * 1024;
let joined = new Uint8Array(0);

self.onmessage = async ({ data }) => {
  if (data.type === message.INPUT) {
    input?.push(data.bytes);
    return;
  }
  if (data.type === message.END) {
    input?.end();
    return;
  }
  if (data.type === message.TRIM) {
    joined = new Uint8Array(0);
    return;
  }
  if (data.type !== message.RUN) return;
  const { module, name, args, stdin, live, suspend, stream, size, parts, stores, room } = data;
  if (joined.byteLength < size) joined = new Uint8Array(size);
  for (const [i, part] of parts.entries()) {
    const at = i * part.byteLength;
    joined.set(new Uint8Array(part, 0, Math.min(part.byteLength, size - at)), at);
  }
  const files = Object.fromEntries(data.files.map(({ name: file, at, size: length }) => [file, joined.subarray(at, at + length)]));
  input = new Input(stdin, !live);
  const onOutput = stream
    ? (fd, bytes) => {
        const copy = asBytes(bytes).slice();
        self.postMessage({ type: message.OUTPUT, fd, bytes: copy }, [copy.buffer]);
      }
    : undefined;
  const given = [...parts, ...stores.map((store) => store.buffer)];
  try {
    const onWaiting = () => self.postMessage({ type: message.WAITING });
    const { files: written, unchanged, ...ended } = await run(module, name, {
      args,
      stdin: input,
      files,
      suspend,
      onOutput,
      onWaiting,
      stores,
      room,
    });
    const moved = new Set([ended.stdout.buffer, ended.stderr.buffer]);
    const after = {};
    for (const [file, bytes] of Object.entries(written)) {
      if (Object.hasOwn(unchanged, file)) {
        after[file] = { same: unchanged[file] };
      } else if (bytes.buffer === joined.buffer) {
        // Changed where it was given, in the worker's own buffer.
        after[file] = bytes.slice();
        moved.add(after[file].buffer);
      } else {
        after[file] = bytes;
        moved.add(bytes.buffer);
      }
    }
    const kept = given.filter((buffer) => !moved.has(buffer));
    self.postMessage({ type: message.DONE, result: { ...ended, files: after }, kept }, [...moved, ...kept]);
  } catch (error) {
    const failed = { type: message.FAILED, needInput: error instanceof NeedInput, message: String(error?.message ?? error) };
    try {
      self.postMessage({ ...failed, kept: given }, given);
    } catch {
      try {
        self.postMessage({ ...failed, kept: [] });
      } catch (unsent) {
        // No message reaches the page: an uncaught error does, as the
        // worker's error event, and ends the run there.
        setTimeout(() => {
          throw unsent;
        });
      }
    }
  } finally {
    input = null;
    if (joined.byteLength > KEPT) joined = new Uint8Array(0);
  }
};
