// A Web Worker that runs the programs, one run at a time, so that the page
// keeps answering while a program works. The page (programs.js) sends the
// files of the working directory, each as {type: "file", name, size} and its
// parts as {type: "part", name, at, bytes}, then
//   {type: "run", module, name, args, stdin, live, suspend, stream}
// with the compiled WebAssembly.Module, then, for a run whose standard input
// is still being typed (live), {type: "input", bytes} and {type: "end"}. The
// worker answers {type: "output", fd, bytes} for each write when asked to
// stream, {type: "waiting"} when the program waits for typed input, then {type: "done", result} or {type: "failed", needInput, message}.
// Stopping a run is the page's: it terminates the worker.
import { Input, NeedInput, run } from "./runner.js";

let input = null;
let files = {};

self.onmessage = async ({ data }) => {
  if (data.type === "input") {
    input?.push(data.bytes);
    return;
  }
  if (data.type === "end") {
    input?.end();
    return;
  }
  if (data.type === "file") {
    files[data.name] = new Uint8Array(data.size);
    return;
  }
  if (data.type === "part") {
    files[data.name].set(data.bytes, data.at);
    return;
  }
  const { module, name, args, stdin, live, suspend, stream } = data;
  input = new Input(stdin, !live);
  const onOutput = stream
    ? (fd, bytes) => {
        const copy = bytes.slice();
        self.postMessage({ type: "output", fd, bytes: copy }, [copy.buffer]);
      }
    : undefined;
  try {
    const onWaiting = () => self.postMessage({ type: "waiting" });
    const result = await run(module, name, { args, stdin: input, files, suspend, onOutput, onWaiting });
    const buffers = new Set([result.stdout, result.stderr, ...Object.values(result.files)].map((bytes) => bytes.buffer));
    self.postMessage({ type: "done", result }, [...buffers]);
  } catch (error) {
    self.postMessage({ type: "failed", needInput: error instanceof NeedInput, message: String(error?.message ?? error) });
  } finally {
    input = null;
    files = {};
  }
};
