// The page's side of building a program from edited sources: the sources and
// the web build's flags (source/programs.json, written when the site is
// built), the compiler's files and their hashes (vendor/clang/files.json),
// the precompiled header (pch/std.json), the compiler's worker
// (compiler-worker.js) with one build at a time, and clang's diagnostics
// read into {file, line, column, severity, message}.
import * as message from "./compiler-protocol.js";
import { siteText } from "./site-files.js";

let manifest = null;

// {flags, link, programs: {name: [path, ...]}}, main.cpp first.
export async function programsManifest() {
  manifest ??= siteText("source/programs.json").then(JSON.parse);
  manifest.catch(() => {
    manifest = null;
  });
  return manifest;
}

// The compiler as this site holds it: {id, bundle, sha256: {url: hex},
// gzip: {url: bytes}, unpacked: {url: hex}}, the URL of its module (named
// by its hash, so that a new compiler is a new module), the hash of each of
// its files as served, by which its worker checks and keeps them, the size
// of each file that the site holds gzip-compressed, as URL.gz, and the hash
// of each of those decompressed.
let compilerFiles = null;
async function compilerManifest() {
  compilerFiles ??= siteText("vendor/clang/files.json").then((text) => {
    const { compiler, files, gzip = {}, unpacked = {} } = JSON.parse(text);
    const url = (file) => new URL(`vendor/clang/${file}`, location.href).href;
    return {
      id: compiler,
      bundle: `${url("bundle.js")}?sha256=${files["bundle.js"]}`,
      sha256: Object.fromEntries(Object.entries(files).map(([file, hash]) => [url(file), hash])),
      gzip: Object.fromEntries(Object.entries(gzip).map(([file, size]) => [url(file), size])),
      unpacked: Object.fromEntries(Object.entries(unpacked).map(([file, hash]) => [url(file), hash])),
    };
  });
  compilerFiles.catch(() => {
    compilerFiles = null;
  });
  return compilerFiles;
}

// The precompiled header of the standard headers, where the site has one
// made by this compiler with these flags: {header, pch, gzip, size,
// sha256: {header, pch}}, URLs, whether the header is compressed, its size
// as served, and hashes; {why} where it was made for another; null where
// the site has none.
async function precompiledHeader(compiler, flags) {
  let made;
  try {
    made = JSON.parse(await siteText("pch/std.json"));
  } catch {
    return null;
  }
  if (made.compiler !== compiler.id || JSON.stringify(made.flags) !== JSON.stringify(flags)) {
    return {
      why: "The site's precompiled standard headers were made for another compiler or other flags, so this build " +
        "compiled the headers itself, which takes longer.",
    };
  }
  return {
    header: new URL(made.header, location.href).href,
    pch: new URL(made.pch, location.href).href,
    gzip: made.gzip === true,
    size: made.size,
    sha256: made.sha256,
  };
}

// The original sources of `program`: {path: text}, in the manifest's order.
export async function originalSources(program) {
  const { programs } = await programsManifest();
  if (!Object.hasOwn(programs, program)) throw new Error(`no program named ${JSON.stringify(program)}`);
  const texts = await Promise.all(programs[program].map((path) => siteText(`source/${path}`)));
  return Object.fromEntries(programs[program].map((path, i) => [path, texts[i]]));
}

// A path as clang says it (from the root of its file system, where the tree
// lies: "/../common/x.hpp" through -iquote /) as a path of the repository.
function repositoryPath(said) {
  const parts = [];
  for (const part of said.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  return parts.join("/");
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// clang counts a column in bytes of UTF-8, JavaScript (and the editor) in
// UTF-16 units: the column of line `line` of `text` that clang calls `column`.
export function characterColumn(text, line, column) {
  const lineText = text?.split("\n")[line - 1];
  if (lineText === undefined || column < 1) return column;
  return decoder.decode(encoder.encode(lineText).subarray(0, column - 1)).length + 1;
}

// clang's diagnostics: each "file:line:column: severity: message" line,
// its column in characters of `files` ({path: text}, the sources built);
// a note stays with the diagnostic it explains, as a line of its own. A
// message without a position (the linker's, the driver's, a precompiled
// header's) comes as it stands, with file, line and column null.
export function diagnostics(stderr, files = {}) {
  const found = [];
  for (const line of stderr.split("\n")) {
    const placed = /^(.+?):(\d+):(\d+): (fatal error|error|warning|note): (.*)$/.exec(line);
    if (placed !== null) {
      const [, said, at, column, severity, text] = placed;
      const file = repositoryPath(said);
      found.push({
        file,
        line: Number(at),
        column: characterColumn(files[file], Number(at), Number(column)),
        severity: severity === "fatal error" ? "error" : severity,
        message: text,
      });
      continue;
    }
    const unplaced = /^(?:[\w.+-]+: )?(fatal error|error|warning|note): ./.exec(line);
    if (unplaced !== null) {
      const severity = unplaced[1] === "fatal error" ? "error" : unplaced[1];
      found.push({ file: null, line: null, column: null, severity, message: line });
    }
  }
  return found;
}

// Where the compiler can come from here: a page opened from disk cannot
// fetch it, and the one-file page does not hold it.
export function compilerUnavailable() {
  if (window.playgroundEmbedded !== undefined) {
    return "This one-file page holds the editor but not the compiler (105 MB). To build, open the served site: " +
      "cmake --workflow --preset web, then python3 -m http.server --bind 127.0.0.1 --directory build/web/site.";
  }
  if (location.protocol === "file:") {
    return "Opened from a file, this page cannot fetch the compiler. Serve the site instead: " +
      "python3 -m http.server --bind 127.0.0.1 --directory site (in the folder that holds site/).";
  }
  if (typeof Worker === "undefined" || typeof WebAssembly === "undefined") {
    return "This browser has no Web Workers or WebAssembly, which the compiler needs.";
  }
  return null;
}

const stopped = () => new DOMException("the build was stopped", "AbortError");

// The compiler's worker, made at the first build and kept for the next,
// and the build it holds: {id, settle(data), fail(error)}, or null.
let worker = null;
let inWorker = null;
// The worker's PREPARE, while it runs: {id, settle(data), end()}.
let inPrepare = null;
let nextId = 1;

function compilerWorker() {
  if (worker !== null) return worker;
  worker = new Worker(new URL("./compiler-worker.js", import.meta.url), { type: "module" });
  worker.onmessage = ({ data }) => {
    if (inWorker !== null && data?.id === inWorker.id) inWorker.settle(data);
    if (inPrepare !== null && data?.id === inPrepare.id && data.type === message.PREPARED) {
      inPrepare.settle(data);
      inPrepare = null;
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    endWorker(new Error(`the compiler's worker failed (${event.message || "no message"}); the next Build starts it again`));
  };
  worker.onmessageerror = () => endWorker(new Error("a message of the compiler's worker could not be read; the next Build starts it again"));
  return worker;
}

// Ends the worker, and with it the build it holds, which rejects with `error`.
function endWorker(error) {
  worker?.terminate();
  worker = null;
  inPrepare?.end();
  inPrepare = null;
  const held = inWorker;
  inWorker = null;
  held?.fail(error);
}

// The builds in turn: whether one runs, and those that wait, first first.
let running = false;
const waiting = [];

// Resolves when it is the caller's turn to build; rejects with an
// AbortError where `signal` stops it before.
async function takeTurn(signal, onWaiting) {
  if (!running) {
    running = true;
    return;
  }
  onWaiting?.();
  await new Promise((resolve, reject) => {
    const abort = () => {
      waiting.splice(waiting.indexOf(entry), 1);
      reject(stopped());
    };
    const entry = () => {
      signal?.removeEventListener("abort", abort);
      resolve();
    };
    signal?.addEventListener("abort", abort, { once: true });
    waiting.push(entry);
  });
}

function passTurn() {
  const next = waiting.shift();
  if (next === undefined) running = false;
  else next();
}

// Builds `program` from `files` ({path: text}: the original sources with
// the given ones in their place, or a promise of them, awaited in its turn,
// so that the turns follow the calls) with the web build's flags: resolves
// to {ok, wasm, diagnostics, notes, stderr, ms}. One build runs at a time,
// whoever asks: another waits its turn, and `onWaiting()` is called when
// this one must, `onStart()` when it starts. `onProgress(done, total)` sees
// the compiler's bytes arrive on its first build; `signal` stops the build,
// waiting or running (a running one ends the worker, which holds no other
// build, and the compiler is loaded again, from the browser's cache, at the
// next build).
export async function build(program, files, { onProgress, onWaiting, onStart, signal } = {}) {
  const why = compilerUnavailable();
  if (why !== null) throw new Error(why);
  if (signal?.aborted) throw stopped();
  await takeTurn(signal, onWaiting);
  try {
    onStart?.();
    return await buildNow(program, await files, { onProgress, signal });
  } finally {
    passTurn();
  }
}

async function buildNow(program, files, { onProgress, signal }) {
  const { flags, link, programs } = await programsManifest();
  const compiler = await compilerManifest();
  const precompiled = await precompiledHeader(compiler, flags);
  const [main] = programs[program];
  if (signal?.aborted) throw stopped();
  const id = nextId++;
  const current = compilerWorker();
  return new Promise((resolve, reject) => {
    const abort = () => {
      if (inWorker?.id === id) endWorker(stopped());
    };
    const finish = () => {
      signal?.removeEventListener("abort", abort);
      if (inWorker?.id === id) inWorker = null;
    };
    inWorker = {
      id,
      settle(data) {
        if (data.type === message.PROGRESS) {
          onProgress?.(data.done, data.total);
          return;
        }
        finish();
        if (data.type === message.BUILT) {
          resolve({
            ok: data.wasm !== null,
            wasm: data.wasm,
            diagnostics: diagnostics(data.stderr, files),
            notes: data.notes,
            stderr: data.stderr,
            ms: data.ms,
            spent: data.spent,
          });
        } else {
          // The worker may hold a module that failed to load: the next
          // build starts a new one.
          if (worker === current) endWorker(null);
          reject(new Error(data.message));
        }
      },
      fail(error) {
        finish();
        reject(error);
      },
    };
    signal?.addEventListener("abort", abort);
    current.postMessage({ type: message.BUILD, id, main, files, flags: [...flags, ...WASI_FLAGS], link, ...compilerGiven(compiler, precompiled) });
  });
}

const WASI_FLAGS = ["--target=wasm32-wasip1", "-iquote", "/"];
const compilerGiven = (compiler, precompiled) => ({
  compiler: { bundle: compiler.bundle, sha256: compiler.sha256, gzip: compiler.gzip, unpacked: compiler.unpacked },
  precompiled,
  serviceWorker: globalThis.navigator?.serviceWorker?.controller != null,
});

// Loads the compiler in its worker ahead of the first build, where the
// browser keeps its files from an earlier visit (the worker fetches
// nothing for this), and builds `program`'s original sources with it,
// unseen: a learner who opens the sources builds soon, and finds the
// compiler loaded and warm. Asked of a page without a worker yet: later
// calls get the first one's answer. Resolves to {ready, ms}: whether it was
// done (not where a file is not kept, or a build or Stop ended it first),
// and in how long.
let preparing = null;
export function prepare(program) {
  preparing ??= prepareNow(program).catch(() => ({ ready: false, ms: 0 }));
  return preparing;
}

async function prepareNow(program) {
  const nothing = { ready: false, ms: 0 };
  if (compilerUnavailable() !== null || worker !== null) return nothing;
  const { flags, link, programs } = await programsManifest();
  const compiler = await compilerManifest();
  const precompiled = await precompiledHeader(compiler, flags);
  const files = await originalSources(program);
  if (worker !== null) return nothing;
  const id = nextId++;
  const current = compilerWorker();
  return new Promise((resolve) => {
    inPrepare = { id, settle: ({ ready, ms }) => resolve({ ready, ms }), end: () => resolve(nothing) };
    current.postMessage({ type: message.PREPARE, id, main: programs[program][0], files, flags: [...flags, ...WASI_FLAGS], link,
      ...compilerGiven(compiler, precompiled) });
  });
}
