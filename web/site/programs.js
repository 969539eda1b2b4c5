// The page's side of running a program: the programs are compiled here, once,
// and each run goes to a Web Worker (worker.js) with its arguments, standard
// input and working directory. The page's thread only passes messages, so it
// keeps answering while a program works, and a run can be stopped at any
// moment by terminating its worker. The page and window.playground.run both
// go through here. The messages to and from a worker are protocol.js's.
import { asBytes, fromBase64 } from "./bytes.js";
import { Input, NeedInput, canSuspend } from "./input.js";
import * as message from "./protocol.js";

// Compiles the programs: {name: WebAssembly.Module}. `embedded` (the
// one-file page) holds each program's bytes in base64; otherwise they are
// fetched from `base`.
export async function load(names, base, embedded) {
  const modules = await Promise.all(
    names.map(async (name) => {
      if (embedded !== undefined) {
        return WebAssembly.compile(fromBase64(embedded[name]));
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
// wait for a worker to start, and another whenever none is left but never
// while a program works: when a run ends without giving its worker back
// (stopped, or failed), or when its program waits for typed input (so that
// another run meanwhile finds one ready). A worker's start, its modules
// fetched and compiled (through the service worker, once the site has
// one), takes a core for some 100 ms, which a run beside it waits for on a
// machine of two. Runs that overlap otherwise start one at once.
const idle = [];
const IDLE_WORKERS = 2;
let workerSource = null;
const spareWorker = () => {
  if (idle.length === 0) idle.push(startWorker());
};

// `source`: the worker's code as text (the one-file page makes its worker
// from that), or undefined for worker.js beside this module.
export function prepareWorkers(source) {
  workerSource = source ?? null;
  spareWorker();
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

// Buffers kept for the runs to come, so that their pages stay mapped: on
// this page's hosts a MiB of memory new to the page costs a few
// milliseconds of page faults the first time it is written, much more than
// writing it again. Each run copies its files into parts of PART bytes
// (moved to the worker and back), and the files the program creates are
// written into the larger ones. A file that a run made for a
// WorkingDirectory (below) is held there alone, so its memory comes back
// here once the directory drops it; a file made for a caller's plain
// `files` is the caller's for good. At most KEPT bytes are kept, none of a
// buffer smaller than SMALLEST. Once no run has gone for IDLE_AFTER ms, the
// page keeps at most IDLE_KEPT bytes of them: an idle page holds at most
// 16 MiB for runs to come, where a burst of large runs may hold 128 MiB
// here. A worker keeps nothing between runs.
const KEPT = 128 * 1024 * 1024;
const SMALLEST = 64 * 1024;
const STORES = 4;
const IDLE_KEPT = 16 * 1024 * 1024;
const IDLE_AFTER = 5000;
const kept = [];
const keptBytes = () => kept.reduce((sum, buffer) => sum + buffer.byteLength, 0);
let running = 0;
let trimTimer;

function trimWhenIdle() {
  clearTimeout(trimTimer);
  if (running > 0) return;
  trimTimer = setTimeout(() => {
    if (running > 0) return;
    kept.sort((a, b) => a.byteLength - b.byteLength);
    while (keptBytes() > IDLE_KEPT) kept.pop();
  }, IDLE_AFTER);
}

function keep(buffer) {
  if (buffer.byteLength >= SMALLEST && keptBytes() + buffer.byteLength <= KEPT) kept.push(buffer);
}

// A run's hold on a WorkingDirectory: what it was given, and its end.
const RUN_STARTS = Symbol("a run starts");
const RUN_ENDS = Symbol("a run ends");

// A working directory that stays between runs: run(..., {directory}) gives
// it to the program and puts the run's files in it, in place. Its files'
// memory is its own: what it hands out (read, files, blob) are copies, so
// that the files a run made, which no one else holds, serve the next runs
// once the directory drops them (replaced by a run, written over, deleted).
// Bytes given to it (write, the constructor) stay the caller's: read, never
// written to nor taken back. Tells a "change" event at every change.
export class WorkingDirectory extends EventTarget {
  #files = new Map();
  // The files that runs made for it, and those of them it dropped while a
  // run of it was under way (that run may still be copying them).
  #made = new WeakSet();
  #dropped = [];
  #runs = 0;
  #blobs = new WeakMap();

  // `files`: {name: bytes or string}, as write() takes them.
  constructor(files = {}) {
    super();
    for (const [name, data] of Object.entries(files)) this.#files.set(name, asBytes(data));
  }

  get size() {
    return this.#files.size;
  }

  names() {
    return [...this.#files.keys()];
  }

  has(name) {
    return this.#files.has(name);
  }

  // The file's size in bytes, or undefined where there is none.
  sizeOf(name) {
    return this.#files.get(name)?.byteLength;
  }

  // A copy of bytes `start` to `end` (its end by default) of the file, or
  // undefined where there is none.
  read(name, start = 0, end = undefined) {
    return this.#files.get(name)?.slice(start, end);
  }

  // {name: bytes}, a copy of every file.
  files() {
    return Object.fromEntries([...this.#files].map(([name, bytes]) => [name, bytes.slice()]));
  }

  // The file as a Blob (for a download), the same Blob while the file stays
  // as it is; undefined where there is none.
  blob(name) {
    const bytes = this.#files.get(name);
    if (bytes === undefined) return undefined;
    let blob = this.#blobs.get(bytes);
    if (blob === undefined) {
      blob = new Blob([bytes], { type: "application/octet-stream" });
      this.#blobs.set(bytes, blob);
    }
    return blob;
  }

  // `data`: a string (its UTF-8) or bytes, kept as they are given.
  write(name, data) {
    const bytes = asBytes(data);
    this.#drop(this.#files.get(name));
    this.#files.set(name, bytes);
    this.#changed();
  }

  delete(name) {
    if (!this.#files.has(name)) return;
    this.#drop(this.#files.get(name));
    this.#files.delete(name);
    this.#changed();
  }

  clear() {
    for (const bytes of this.#files.values()) this.#drop(bytes);
    this.#files.clear();
    this.#changed();
  }

  #changed() {
    this.#recycle();
    this.dispatchEvent(new Event("change"));
  }

  #drop(bytes) {
    if (bytes !== undefined && this.#made.has(bytes)) this.#dropped.push(bytes);
  }

  // The memory of the files it made and dropped, to the runs to come; not
  // while a run of it is under way.
  #recycle() {
    if (this.#runs > 0 || this.#dropped.length === 0) return;
    const held = new Set(this.#files.values());
    for (const bytes of this.#dropped.splice(0)) {
      if (held.has(bytes) || bytes.buffer.byteLength === 0) continue;
      this.#made.delete(bytes);
      // The same memory under a new buffer, this one detached. Not by
      // buffer.transfer(): Chromium copies such a buffer into fresh memory
      // when it is moved to a worker.
      keep(structuredClone(bytes.buffer, { transfer: [bytes.buffer] }));
    }
    trimWhenIdle();
  }

  // The files as a run starts: what it is given.
  [RUN_STARTS]() {
    this.#runs++;
    return new Map(this.#files);
  }

  // A run given `given` ended: `after` is its directory ({name: bytes},
  // `made` those of its files it wrote anew), or null where it was stopped
  // or failed and leaves nothing. What changed here while it went (a file
  // written, deleted) stays as it is now.
  [RUN_ENDS](given, after = null, made = []) {
    this.#runs--;
    if (after === null) {
      this.#recycle();
      return;
    }
    const next = new Map(Object.entries(after));
    for (const name of new Set([...given.keys(), ...this.#files.keys()])) {
      if (this.#files.get(name) === given.get(name)) continue;
      if (this.#files.has(name)) next.set(name, this.#files.get(name));
      else next.delete(name);
    }
    for (const bytes of made) this.#made.add(bytes);
    for (const bytes of [...this.#files.values(), ...made]) this.#drop(bytes);
    this.#files = new Map([...next].sort(([a], [b]) => (a < b ? -1 : 1)));
    this.#changed();
  }
}

// The next task comes through a message to ourselves: a timer set from a
// timer waits at least 4 ms once nested, some 60 ms for 16 MiB.
const nextTask = () =>
  new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });

// Copies the files of a run's working directory one after the other into
// parts of PART bytes (kept ones first), with the page's other work let in
// whenever copying has held it for SLICE ms: copying 48 MiB to fresh memory
// at once would hold the page up some 250 ms, while copying to memory
// already mapped takes about a millisecond for 16 MiB. The parts are moved
// to the worker together, read there where they lie, and come back with its
// answer; no buffer larger than a part is made on the page's thread, where
// a large one may set off a long garbage collection. The caller's bytes
// stay. Resolves to {files: [{name, at, size}], size, parts, given} (`at`
// counts from the first part's start; `given`: each file's bytes as a
// Uint8Array), or null once `going()` says no.
const { PART } = message;
const SLICE = 4;

async function stageFiles(files, going) {
  const given = Object.fromEntries(Object.entries(files).map(([name, data]) => [name, asBytes(data)]));
  const placed = [];
  let size = 0;
  for (const [name, bytes] of Object.entries(given)) {
    placed.push({ name, at: size, size: bytes.byteLength });
    size += bytes.byteLength;
  }
  const parts = [];
  let since = performance.now();
  for (const { name, at, size: length } of placed) {
    for (let done = 0; done < length; ) {
      if (performance.now() - since >= SLICE) {
        await nextTask();
        since = performance.now();
      }
      if (!going()) {
        for (const part of parts) keep(part);
        return null;
      }
      const into = at + done - (parts.length - 1) * PART;
      if (parts.length === 0 || into === PART) {
        const i = kept.findIndex((buffer) => buffer.byteLength === PART);
        parts.push(i < 0 ? new ArrayBuffer(PART) : kept.splice(i, 1)[0]);
      }
      const offset = (at + done) % PART;
      const count = Math.min(length - done, PART - offset);
      new Uint8Array(parts.at(-1), offset, count).set(given[name].subarray(done, done + count));
      done += count;
    }
  }
  return { files: placed, size, parts, given };
}

// Runs `module` as the program `name` in a worker: `args` (strings), `stdin`
// (an Input, or bytes or a string read to their end), the working directory
// before the run, either `files` (name to bytes or string) or `directory`
// (a WorkingDirectory), `onOutput(fd, bytes)` for each write to standard
// output (1) or error (2) as it happens, `suspend` (a read of an Input that
// is still empty waits for its next bytes, after a call of `onWaiting()`)
// and `signal`, an AbortSignal that stops the run.
//
// Resolves to {status, stdout, stderr, files}: the exit status (null when
// the program ended by a trap, with `trap` its message), both outputs whole,
// and, for `files`, the working directory after the run, the caller's own
// for good: a file that the run left as it was given is the given bytes
// themselves (as a Uint8Array), any other is new memory that no later run
// writes to. A `directory` gets the run's files in its place instead (and
// the result has no `files`). Rejects with NeedInput when the program reads
// an Input that is neither ended nor holds bytes, and the browser cannot
// suspend it until they come; with a DOMException named AbortError when
// `signal` aborts, at once, whatever the program is doing. A stopped run
// gives nothing back: its files are dropped with its worker, and a
// `directory` stays as it is.
export function run(
  module,
  name,
  { args = [], stdin = "", files, directory, onOutput, onWaiting, suspend = canSuspend, signal } = {},
) {
  const stopped = () => new DOMException(`the run of ${name} was stopped`, "AbortError");
  if (directory !== undefined && !(directory instanceof WorkingDirectory)) {
    return Promise.reject(new TypeError("a run's directory is a WorkingDirectory"));
  }
  if (directory !== undefined && files !== undefined) {
    return Promise.reject(new TypeError("a run takes its files from `files` or from `directory`, not both"));
  }
  if (signal?.aborted) return Promise.reject(stopped());
  const input = stdin instanceof Input ? stdin : new Input(stdin);
  const before = directory?.[RUN_STARTS]();
  const worker = idle.pop() ?? startWorker();
  running++;
  clearTimeout(trimTimer);

  return new Promise((resolve, reject) => {
    let stopForwarding = () => {};
    let settled = false;
    let given = {};
    // `after`, `made`: the directory after the run, and its new files.
    const settle = (reuse, after = null, made = []) => {
      if (settled) return;
      settled = true;
      stopForwarding();
      signal?.removeEventListener("abort", abort);
      worker.onmessage = worker.onerror = worker.onmessageerror = null;
      if (reuse && idle.length < IDLE_WORKERS) idle.push(worker);
      else worker.terminate();
      spareWorker();
      running--;
      trimWhenIdle();
      directory?.[RUN_ENDS](before, after, made);
    };
    const abort = () => {
      settle(false);
      reject(stopped());
    };
    signal?.addEventListener("abort", abort);
    worker.onmessage = ({ data }) => {
      if (data.type === message.OUTPUT) {
        onOutput?.(data.fd, data.bytes);
      } else if (data.type === message.WAITING) {
        spareWorker();
        onWaiting?.();
      } else if (data.type === message.DONE) {
        let result;
        const made = [];
        try {
          for (const buffer of data.kept) keep(buffer);
          result = { ...data.result, files: {} };
          for (const [file, bytes] of Object.entries(data.result.files)) {
            if (bytes instanceof Uint8Array) made.push(bytes);
            result.files[file] = bytes instanceof Uint8Array ? bytes : given[bytes.same];
          }
        } catch (error) {
          settle(true);
          reject(new Error(`the page could not read the end of the run of ${name}: ${error?.message ?? error}`));
          return;
        }
        settle(true, result.files, made);
        if (directory !== undefined) delete result.files;
        resolve(result);
      } else {
        settle(true);
        for (const buffer of data.kept) keep(buffer);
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
    stageFiles(directory === undefined ? (files ?? {}) : Object.fromEntries(before), () => !settled).then(
      (staged) => {
        if (staged === null || settled) return;
        given = staged.given;
        // Each file the program creates gets room for all the bytes given:
        // what a program that rewrites its input needs, and a page never
        // written costs nothing. Kept buffers that hold that much go along.
        const room = staged.size + SMALLEST;
        const stores = kept
          .filter((buffer) => buffer.byteLength >= room && buffer.byteLength !== PART)
          .sort((a, b) => a.byteLength - b.byteLength)
          .slice(0, STORES);
        for (const store of stores) kept.splice(kept.indexOf(store), 1);
        const request = {
          type: message.RUN,
          module,
          name,
          args: args.map(String),
          stdin: input.bytes(),
          live: !input.ended,
          suspend,
          stream: onOutput !== undefined,
          files: staged.files,
          parts: staged.parts,
          stores: stores.map((store) => new Uint8Array(store)),
          room,
        };
        // A run that cannot be handed to its worker (a DataCloneError, say)
        // ends here, said; nothing was moved.
        const hand = (data, transfer = []) => {
          try {
            worker.postMessage(data, transfer);
            return true;
          } catch (error) {
            settle(false);
            reject(new Error(`the page could not hand the run of ${name} to its worker: ${error?.message ?? error}`));
            return false;
          }
        };
        if (!hand(request, [...staged.parts, ...stores])) {
          for (const store of stores) keep(store);
          return;
        }
        // What is typed from now on follows what the run was given.
        stopForwarding = input.listen(({ bytes }) =>
          hand(bytes === undefined ? { type: message.END } : { type: message.INPUT, bytes }),
        );
      },
      (error) => {
        settle(false);
        reject(error);
      },
    );
  });
}
