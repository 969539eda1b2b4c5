// A Web Worker that runs the programs, one run at a time, so that the page
// keeps answering while a program works. The page (programs.js) sends
//   {type: "run", module, name, args, stdin, live, suspend, stream,
//    files, size, parts, stores, room}
// with the compiled WebAssembly.Module: `files` lists each file of the
// working directory as {name, at, size}, its bytes at `at` of the `size`
// bytes that `parts` (ArrayBuffers moved here) hold one after the other,
// `stores` are buffers moved here for the files the program creates, and
// `room` the size of a new one. Then, for a run whose standard input is
// still being typed (live), {type: "input", bytes} and {type: "end"}. The
// worker answers {type: "output", fd, bytes} for each write when asked to
// stream, {type: "waiting"} when the program waits for typed input, then
// {type: "done", result, kept} or {type: "failed", needInput, message,
// kept}: `kept` are the buffers it was given that hold nothing of the
// result, moved back for the page's next runs. In the result, a file that
// still holds the bytes given for a file is {same: name}; any other is its
// bytes, in a buffer of its own that is moved to the page. Stopping a run
// is the page's: it terminates the worker.
import { Input, NeedInput, run } from "./runner.js";

let input = null;
// The files of the run, joined: kept for the next runs up to KEPT bytes, so
// that its pages stay mapped.
const KEPT = 128 * 1024 * 1024;
let joined = new Uint8Array(0);

self.onmessage = async ({ data }) => {
  if (data.type === "input") {
    input?.push(data.bytes);
    return;
  }
  if (data.type === "end") {
    input?.end();
    return;
  }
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
        const copy = bytes.slice();
        self.postMessage({ type: "output", fd, bytes: copy }, [copy.buffer]);
      }
    : undefined;
  const given = [...parts, ...stores.map((store) => store.buffer)];
  try {
    const onWaiting = () => self.postMessage({ type: "waiting" });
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
    self.postMessage(
      { type: "done", result: { ...ended, files: after }, kept },
      [...moved, ...kept],
    );
  } catch (error) {
    self.postMessage(
      { type: "failed", needInput: error instanceof NeedInput, message: String(error?.message ?? error), kept: given },
      given,
    );
  } finally {
    input = null;
    if (joined.byteLength > KEPT) joined = new Uint8Array(0);
  }
};
