// A Web Worker that runs the programs, one run at a time, so that the page
// keeps answering while a program works. Its messages are protocol.js's.
import { asBytes, concat } from "./bytes.js";
import { Input, NeedInput } from "./input.js";
import * as message from "./protocol.js";
import { run } from "./runner.js";

let input = null;

// The `size` bytes at `at` of the parts, one after the other, as views of
// the parts that hold them: a given file is read where it arrived, never
// copied here (a copy of 16 MiB to memory new to the worker takes 50 ms or
// more).
function piecesOf(parts, at, size) {
  const pieces = [];
  for (let from = at; from < at + size; ) {
    const part = Math.floor(from / message.PART);
    const offset = from - part * message.PART;
    const count = Math.min(at + size - from, message.PART - offset);
    pieces.push(new Uint8Array(parts[part], offset, count));
    from += count;
  }
  return pieces;
}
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
  if (data.type !== message.RUN) return;
  const { module, name, args, stdin, live, suspend, stream, parts, stores, room } = data;
  const files = Object.fromEntries(data.files.map(({ name: file, at, size }) => [file, piecesOf(parts, at, size)]));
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
      } else {
        after[file] = bytes;
        moved.add(bytes.buffer);
      }
    }
    const kept = given.filter((buffer) => !moved.has(buffer));
    self.postMessage({ type: message.DONE, result: { ...ended, files: after }, kept }, [...moved, ...kept]);
  } catch (error) {
    try {
      flush();
    } catch {
      // What it wrote last is lost with the run; its failure is still said.
    }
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
  }
};
