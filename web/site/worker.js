// A Web Worker that runs the programs, one run at a time, so that the page
// keeps answering while a program works. Its messages are protocol.js's.
import { asBytes, concat } from "./bytes.js";
import { Input, NeedInput } from "./input.js";
import * as message from "./protocol.js";
import { run } from "./runner.js";

let input = null;
// The files of the run, joined: kept for the next runs up to KEPT bytes, so
// that its pages stay mapped, until the page says the worker is idle (TRIM).
const KEPT = 128 * 1024 * 1024;
let joined = new Uint8Array(0);
// Output streamed to the page goes in messages of up to BATCH_BYTES, or
// what came in BATCH_MS.
const BATCH_BYTES = 64 * 1024;
const BATCH_MS = 20;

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
  // Writes go to the page in batches: one message per write would flood the
  // page's thread when a program writes a line at a time for ever.
  let batch = [];
  let batchFd = 1;
  let batchBytes = 0;
  let sentAt = performance.now();
  const flush = () => {
    if (batch.length === 0) return;
    const joinedOutput = batch.length === 1 ? batch[0] : concat(batch);
    self.postMessage({ type: message.OUTPUT, fd: batchFd, bytes: joinedOutput }, [joinedOutput.buffer]);
    batch = [];
    batchBytes = 0;
    sentAt = performance.now();
  };
  const onOutput = stream
    ? (fd, bytes) => {
        if (fd !== batchFd) flush();
        batchFd = fd;
        batch.push(asBytes(bytes).slice());
        batchBytes += bytes.byteLength;
        if (batchBytes >= BATCH_BYTES || performance.now() - sentAt >= BATCH_MS) flush();
      }
    : undefined;
  const given = [...parts, ...stores.map((store) => store.buffer)];
  try {
    const onWaiting = () => {
      flush();
      self.postMessage({ type: message.WAITING });
    };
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
    flush();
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
    flush();
    self.postMessage(
      {
        type: message.FAILED,
        needInput: error instanceof NeedInput,
        message: String(error?.message ?? error),
        kept: given,
      },
      given,
    );
  } finally {
    input = null;
    if (joined.byteLength > KEPT) joined = new Uint8Array(0);
  }
};
