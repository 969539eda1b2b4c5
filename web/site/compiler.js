// The page's side of building a program from edited sources: the sources and
// the web build's flags (source/programs.json, written when the site is
// built), the compiler's worker (compiler-worker.js), and clang's
// diagnostics read into {file, line, column, severity, message}.
import * as message from "./compiler-protocol.js";
import { siteText } from "./site-files.js";

let manifest = null;

// {flags, link, programs: {name: [path, ...]}}, main.cpp first.
export async function programsManifest() {
  manifest ??= siteText("source/programs.json").then(JSON.parse);
  return manifest;
}

// The precompiled header of the standard headers, where the site has one:
// {header, pch} as URLs, or null.
let precompiled;
async function precompiledHeader() {
  precompiled ??= siteText("pch/std.json").then(
    (text) => {
      const { header, pch } = JSON.parse(text);
      return { header: new URL(header, location.href).href, pch: new URL(pch, location.href).href };
    },
    () => null,
  );
  return precompiled;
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

// clang's "file:line:column: severity: message" lines; a note stays with the
// diagnostic it explains, as a line of its own.
export function diagnostics(stderr) {
  const found = [];
  for (const line of stderr.split("\n")) {
    const match = /^(.+?):(\d+):(\d+): (fatal error|error|warning|note): (.*)$/.exec(line);
    if (match === null) continue;
    const [, file, at, column, severity, text] = match;
    found.push({
      file: repositoryPath(file),
      line: Number(at),
      column: Number(column),
      severity: severity === "fatal error" ? "error" : severity,
      message: text,
    });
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

let worker = null;

// Builds `program` from `files` ({path: text}: the original sources with
// the given ones in their place) with the web build's flags: resolves to
// {ok, wasm, diagnostics, stderr, ms}. `onProgress(done, total)` sees the
// compiler's bytes arrive on its first build; `signal` stops the build (the
// worker is ended, and the compiler loaded again at the next build).
export async function build(program, files, { onProgress, signal } = {}) {
  const why = compilerUnavailable();
  if (why !== null) throw new Error(why);
  const { flags, link, programs } = await programsManifest();
  const pch = await precompiledHeader();
  const [main] = programs[program];
  if (signal?.aborted) throw new DOMException("the build was stopped", "AbortError");
  worker ??= new Worker(new URL("./compiler-worker.js", import.meta.url), { type: "module" });
  const current = worker;
  return new Promise((resolve, reject) => {
    const done = () => {
      signal?.removeEventListener("abort", abort);
      current.onmessage = current.onerror = null;
    };
    const abort = () => {
      done();
      current.terminate();
      if (worker === current) worker = null;
      reject(new DOMException("the build was stopped", "AbortError"));
    };
    signal?.addEventListener("abort", abort);
    current.onmessage = ({ data }) => {
      if (data.type === message.PROGRESS) {
        onProgress?.(data.done, data.total);
        return;
      }
      done();
      if (data.type === message.BUILT) {
        resolve({ ok: data.wasm !== null, wasm: data.wasm, diagnostics: diagnostics(data.stderr), stderr: data.stderr, ms: data.ms });
      } else {
        reject(new Error(`the compiler could not run: ${data.message}`));
      }
    };
    current.onerror = (event) => {
      event.preventDefault();
      done();
      current.terminate();
      if (worker === current) worker = null;
      reject(new Error(`the compiler's worker failed: ${event.message ?? "no message"}`));
    };
    current.postMessage({
      type: message.BUILD,
      main,
      files,
      flags: [...flags, "--target=wasm32-wasip1", "-iquote", "/"],
      link,
      precompiled: pch,
    });
  });
}
