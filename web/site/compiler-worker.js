// A Web Worker that compiles a program with Clang and LLD built for
// WebAssembly (npm's @yowasp/clang, in vendor/clang/). The compiler's files
// (105 MB) are fetched at its first build, with their bytes reported, and
// kept in the browser's Cache API, so that later builds, in this page or the
// next, fetch nothing. Its messages are compiler-protocol.js's.
import * as message from "./compiler-protocol.js";

const COMPILER = new URL("./vendor/clang/bundle.js", import.meta.url);
const CACHE = "compiler-v1";

// The compiler fetches its files with the fetch found when it is loaded:
// this one answers from the cache, and keeps what it fetches there.
const network = globalThis.fetch.bind(globalThis);
async function keptFetch(input, init) {
  const cache = await caches?.open(CACHE).catch(() => null);
  const hit = await cache?.match(input);
  if (hit !== undefined) return hit;
  const response = await network(input, init);
  if (cache != null && response.ok) await cache.put(input, response.clone());
  return response;
}
if (typeof caches !== "undefined") globalThis.fetch = keptFetch;

let compiler = null;
let pch = null; // {header, bytes} of the precompiled header, once fetched
const decoder = new TextDecoder();

// A file's bytes, with their arrival reported.
async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  const total = Number(response.headers.get("Content-Length")) || 0;
  const parts = [];
  let done = 0;
  for (const reader = response.body.getReader(); ; ) {
    const { value, done: ended } = await reader.read();
    if (ended) break;
    parts.push(value);
    done += value.byteLength;
    self.postMessage({ type: message.PROGRESS, done, total: Math.max(total, done) });
  }
  const bytes = new Uint8Array(done);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.byteLength;
  }
  return bytes;
}

// {path: text} to the compiler's tree of folders.
function tree(files) {
  const root = {};
  for (const [path, text] of Object.entries(files)) {
    const parts = path.split("/");
    let folder = root;
    for (const part of parts.slice(0, -1)) folder = folder[part] ??= {};
    folder[parts.at(-1)] = text;
  }
  return root;
}

self.onmessage = async ({ data }) => {
  if (data.type !== message.BUILD) return;
  const { main, files, flags, link, precompiled } = data;
  let stderr = "";
  const onError = (bytes) => {
    if (bytes !== null) stderr += decoder.decode(bytes, { stream: true });
  };
  try {
    const start = performance.now();
    if (compiler === null) {
      const loaded = await import(COMPILER.href);
      // Its files first, with their bytes reported (a run fetches them
      // unasked otherwise, and logs its progress).
      await loaded.runClang(null, {}, {
        fetchProgress: ({ totalLength, doneLength }) =>
          self.postMessage({ type: message.PROGRESS, done: doneLength, total: totalLength }),
      });
      compiler = loaded;
    }
    const sources = tree(files);
    const using = [];
    if (precompiled !== null) {
      // The standard headers, precompiled when the site was built with these
      // flags, included ahead of the sources.
      pch ??= {
        header: decoder.decode(await fetchBytes(precompiled.header)),
        bytes: await fetchBytes(precompiled.pch),
      };
      sources[".pch"] = { "std.hpp": pch.header, "std.hpp.pch": pch.bytes };
      using.push("-include", "/.pch/std.hpp");
    }
    const options = { stdout: onError, stderr: onError };
    let output = null;
    try {
      const out = await compiler.runClang(["clang++", ...flags, ...using, main, "-o", "program.wasm", ...link], sources, options);
      output = out["program.wasm"];
    } catch (error) {
      if (!(error instanceof compiler.Exit)) throw error;
    }
    const wasm = output instanceof Uint8Array ? output : null;
    self.postMessage(
      { type: message.BUILT, wasm, stderr, ms: performance.now() - start },
      wasm === null ? [] : [wasm.buffer],
    );
  } catch (error) {
    self.postMessage({ type: message.BUILD_FAILED, message: String(error?.message ?? error), stderr });
  }
};
