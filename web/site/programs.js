// The page's side of running a program: the programs are compiled here, once,
// and each run goes to a Web Worker (worker.js) with its arguments, standard
// input and working directory. The page's thread only passes messages, so it
// keeps answering while a program works, and a run can be stopped at any
// moment by terminating its worker. The page and window.playground.run both
// go through here.

const toBytes = (data) =>
  typeof data === "string" ? new TextEncoder().encode(data) : new Uint8Array(data);

// A run that needed more of standard input than has been typed so far, in a
// browser that cannot suspend a program while it waits (see Input).
export class NeedInput extends Error {
  constructor() {
    super("the program waits for more input");
    this.name = "NeedInput";
  }
}

// True where a program can wait for typed input in the middle of a run:
// WebAssembly JavaScript Promise Integration.
export const canSuspend =
  typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";

// Standard input that the page fills as the user types: bytes given in
// advance, more by push(), until end(). A running program's read that finds
// nothing waits for the next push where the browser can suspend it, and
// elsewhere ends the run with NeedInput, to be run again on more input.
export class Input {
  constructor(bytes = new Uint8Array(0), ended = true) {
    this.received = [toBytes(bytes)];
    this.ended = ended;
    this.listeners = new Set();
  }

  push(bytes) {
    const data = toBytes(bytes);
    this.received.push(data);
    for (const listener of this.listeners) listener({ type: "input", bytes: data });
  }

  end() {
    this.ended = true;
    for (const listener of this.listeners) listener({ type: "end" });
  }

  bytes() {
    return concat(this.received);
  }
}

function concat(parts) {
  const whole = new Uint8Array(parts.reduce((sum, part) => sum + part.byteLength, 0));
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.byteLength;
  }
  return whole;
}

// Compiles the programs: {name: WebAssembly.Module}. `embedded` (the
// one-file page) holds each program's bytes in base64; otherwise they are
// fetched from `base`.
export async function load(names, base, embedded) {
  const modules = await Promise.all(
    names.map(async (name) => {
      if (embedded !== undefined) {
        return WebAssembly.compile(Uint8Array.from(atob(embedded[name]), (c) => c.charCodeAt(0)));
      }
      const url = new URL(`${name}.wasm`, base);
      try {
        // Compiles while the bytes arrive, and lets the browser cache the code.
        return await WebAssembly.compileStreaming(fetch(url));
      } catch (error) {
        if (!(error instanceof TypeError)) throw error;
        // A server that does not say application/wasm, or a failed fetch.
        const response = await fetch(url);
        if (!response.ok) throw new Error(`${name}.wasm: ${response.status} ${response.statusText}`);
        return WebAssembly.compile(await response.arrayBuffer());
      }
    }),
  );
  return Object.fromEntries(names.map((name, i) => [name, modules[i]]));
}

// Workers waiting for a run. One is started ahead, so that a run does not
// wait for a worker to start; more are started when runs overlap.
const idle = [];
const IDLE_KEPT = 2;
let workerSource = null;

// `source`: the worker's code as text (the one-file page makes its worker
// from that), or undefined for worker.js beside this module.
export function prepareWorkers(source) {
  workerSource = source ?? null;
  if (idle.length === 0) idle.push(startWorker());
}

function startWorker() {
  if (workerSource !== null) {
    const url = URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" }));
    const worker = new Worker(url);
    URL.revokeObjectURL(url);
    return worker;
  }
  return new Worker(new URL("./worker.js", import.meta.url), { type: "module" });
}

// Sends the files of a run's working directory to its worker, in parts of
// PART bytes, each copied and moved there, with the page's other work let in
// between: copying a large file at once would hold the page up (some 5 ms a
// MiB), as would letting postMessage copy it. The caller's bytes stay.
// The next task comes through a message to ourselves: a timer set from a
// timer waits at least 4 ms once nested, some 60 ms for 16 MiB.
const PART = 1024 * 1024;
const nextTask = () =>
  new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });

async function sendFiles(worker, files, going) {
  for (const [name, data] of Object.entries(files)) {
    const bytes = typeof data === "string" ? toBytes(data) : ArrayBuffer.isView(data) ? data : new Uint8Array(data);
    worker.postMessage({ type: "file", name, size: bytes.byteLength });
    for (let at = 0; at < bytes.byteLength; at += PART) {
      if (at > 0) await nextTask();
      if (!going()) return;
      const part = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength).slice(at, at + PART);
      worker.postMessage({ type: "part", name, at, bytes: part }, [part.buffer]);
    }
  }
}

// Runs `module` as the program `name` in a worker: `args` (strings), `stdin`
// (an Input, or bytes or a string read to their end), `files` (name to bytes
// or string: the working directory before the run), `onOutput(fd, bytes)`
// for each write to standard output (1) or error (2) as it happens, `suspend`
// (a read of an Input that is still empty waits for its next bytes, after a
// call of `onWaiting()`) and
// `signal`, an AbortSignal that stops the run.
//
// Resolves to {status, stdout, stderr, files}: the exit status (null when
// the program ended by a trap, with `trap` its message), both outputs whole,
// and the working directory after the run. Rejects with NeedInput when the
// program reads an Input that is neither ended nor holds bytes, and the
// browser cannot suspend it until they come; with a DOMException named
// AbortError when `signal` aborts, at once, whatever the program is doing.
// A stopped run gives nothing back: its files are dropped with its worker.
export function run(module, name, { args = [], stdin = "", files = {}, onOutput, onWaiting, suspend = canSuspend, signal } = {}) {
  const stopped = () => new DOMException(`the run of ${name} was stopped`, "AbortError");
  if (signal?.aborted) return Promise.reject(stopped());
  const input = stdin instanceof Input ? stdin : new Input(stdin);
  const worker = idle.pop() ?? startWorker();
  if (idle.length === 0) idle.push(startWorker());

  return new Promise((resolve, reject) => {
    const forward = (message) => worker.postMessage(message);
    let settled = false;
    const settle = (keep) => {
      settled = true;
      input.listeners.delete(forward);
      signal?.removeEventListener("abort", abort);
      worker.onmessage = worker.onerror = worker.onmessageerror = null;
      if (keep && idle.length < IDLE_KEPT) idle.push(worker);
      else worker.terminate();
    };
    const abort = () => {
      settle(false);
      reject(stopped());
    };
    signal?.addEventListener("abort", abort);
    worker.onmessage = ({ data }) => {
      if (data.type === "output") {
        onOutput?.(data.fd, data.bytes);
      } else if (data.type === "waiting") {
        onWaiting?.();
      } else if (data.type === "done") {
        settle(true);
        resolve(data.result);
      } else {
        settle(true);
        reject(data.needInput ? new NeedInput() : new Error(data.message));
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      settle(false);
      reject(new Error(`the worker that runs ${name} failed: ${event.message ?? "no message"}`));
    };
    worker.onmessageerror = () => {
      settle(false);
      reject(new Error(`the worker that runs ${name} sent what the page cannot read`));
    };
    sendFiles(worker, files, () => !settled).then(
      () => {
        if (settled) return;
        worker.postMessage({
          type: "run",
          module,
          name,
          args: args.map(String),
          stdin: input.bytes(),
          live: !input.ended,
          suspend,
          stream: onOutput !== undefined,
        });
        // What is typed from now on follows what the run was given.
        input.listeners.add(forward);
      },
      (error) => {
        settle(false);
        reject(error);
      },
    );
  });
}
