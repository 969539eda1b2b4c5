// A Web Worker that compiles a program with Clang and LLD built for
// WebAssembly (npm's @yowasp/clang, in vendor/clang/). The compiler's files
// (105 MB, which the site holds gzip-compressed: 27 MB) and the precompiled
// header are fetched at the first build, with their bytes reported (as
// fetched, compressed), checked against the SHA-256 that the site build
// wrote for each, and kept in the browser's Cache API under that hash (the
// compressed bytes, decompressed with DecompressionStream as they are read), so
// that later builds, in this page or the next, fetch nothing, and a site
// with a new compiler or header is fetched anew. A file whose bytes do not
// match (cut short, damaged, stale) is not kept. Its messages are
// compiler-protocol.js's.
import * as message from "./compiler-protocol.js";

// The cache of the compiler's files; the other caches of this family, and
// the files the site no longer names, are deleted at the first build.
const FAMILY = "compiler-";
const CACHE = `${FAMILY}v2`;

// The files that this site's compiler and precompiled header are made of:
// URL to SHA-256, in hex.
const expected = new Map();
const keyOf = (url) => `${url}?sha256=${expected.get(url)}`;
// Those of them that the site holds gzip-compressed, as URL.gz: URL to the
// compressed size.
const compressed = new Map();

// The compiler's bytes as fetched (compressed), for its progress bar:
// report(done, total) is told of each part that arrives.
const arrival = { done: 0, total: 0, report: null };
function arrived(bytes) {
  arrival.done += bytes;
  arrival.report?.(arrival.done, Math.max(arrival.total, arrival.done));
}

const hex = (digest) => Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
const megabytes = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
const nameOf = (url) => new URL(url).pathname.split("/").at(-1);

// Why the last fetch of a compiler file failed, noted where it failed: the
// compiler that reads the file may report an error of its own, and each
// browser names a broken connection in its own way (Firefox: "The
// operation was aborted."). UNREACHABLE (no answer), BROKE (the answer
// stopped part-way), or a sentence (the bytes failed their check).
const UNREACHABLE = Symbol("no answer");
const BROKE = Symbol("the answer stopped part-way");
let failed = null;

let cache;
function openCache() {
  cache ??= typeof caches === "undefined" ? Promise.resolve(null) : caches.open(CACHE).catch(() => null);
  return cache;
}

// Deletes the compiler's files that the site no longer names, kept under
// another cache name or another hash.
async function forgetOthers() {
  if (typeof caches === "undefined") return;
  const names = await caches.keys();
  await Promise.all(names.filter((name) => name.startsWith(FAMILY) && name !== CACHE).map((name) => caches.delete(name)));
  const kept = await openCache();
  if (kept === null) return;
  const named = new Set([...expected.keys()].map(keyOf));
  await Promise.all((await kept.keys()).filter((request) => !named.has(request.url)).map((request) => kept.delete(request)));
}

// The compiler fetches its files with the fetch found when it is loaded:
// this one answers a file of the site's compiler from the cache, or else
// from the network (past the browser's HTTP cache, which may hold an older
// copy), passing the bytes on as they come; at their end it checks their
// hash, and keeps them only where it matches, else fails the read.
const network = globalThis.fetch.bind(globalThis);
async function checkedFetch(input, init) {
  const url = new URL(input instanceof Request ? input.url : input, self.location.href).href;
  if (!expected.has(url)) return network(input, init);
  const held = await heldFetch(url);
  if (!compressed.has(url)) return held;
  // The bytes the compiler reads, decompressed as they come.
  const counted = held.body.pipeThrough(
    new TransformStream({
      transform(chunk, controller) {
        arrived(chunk.byteLength);
        controller.enqueue(chunk);
      },
    }),
  );
  const type = url.endsWith(".wasm") ? "application/wasm" : "application/octet-stream";
  return new Response(counted.pipeThrough(new DecompressionStream("gzip")), { headers: { "Content-Type": type } });
}

// A file of the compiler as the site holds it (URL.gz where compressed),
// from the cache or the network, checked and kept as it arrives.
async function heldFetch(url) {
  const kept = await openCache();
  const hit = await kept?.match(keyOf(url)).catch(() => undefined);
  if (hit !== undefined) return hit;
  let response;
  try {
    response = await network(compressed.has(url) ? `${url}.gz` : url, { cache: "no-store" });
  } catch (error) {
    failed ??= UNREACHABLE;
    throw error;
  }
  if (!response.ok) throw new Error(`the server answered ${response.status} ${response.statusText} for ${nameOf(url)}`);
  // The bytes as they arrive, a failure to read them noted.
  const source = response.body.getReader();
  const arriving = new ReadableStream({
    async pull(controller) {
      let read;
      try {
        read = await source.read();
      } catch (error) {
        failed ??= BROKE;
        throw error;
      }
      if (read.done) controller.close();
      else controller.enqueue(read.value);
    },
    cancel: (reason) => source.cancel(reason),
  });
  const parts = [];
  let length = 0;
  const checked = arriving.pipeThrough(
    new TransformStream({
      transform(chunk, controller) {
        parts.push(chunk);
        length += chunk.byteLength;
        controller.enqueue(chunk);
      },
      async flush() {
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const part of parts) {
          bytes.set(part, at);
          at += part.byteLength;
        }
        parts.length = 0;
        if (hex(await crypto.subtle.digest("SHA-256", bytes)) !== expected.get(url)) {
          const damaged = `${nameOf(url)} arrived damaged or cut short (${megabytes(length)}), so it was not kept`;
          failed ??= damaged;
          throw new Error(damaged);
        }
        // Storage refused (full, say): the file serves this page alone.
        await kept?.put(keyOf(url), new Response(bytes, { headers: response.headers })).catch(() => {});
      },
    }),
  );
  return new Response(checked, { headers: response.headers });
}
globalThis.fetch = checkedFetch;

let compiler = null;
// The precompiled header once fetched, {header, bytes}, or a sentence
// saying why the builds of this worker go without it.
let pch = null;
let withoutPch = null;
const decoder = new TextDecoder();

// A file's bytes, with their arrival reported.
async function fetchBytes(url, report) {
  const response = await fetch(url);
  const total = Number(response.headers.get("Content-Length")) || 0;
  const parts = [];
  let done = 0;
  for (const reader = response.body.getReader(); ; ) {
    const { value, done: ended } = await reader.read();
    if (ended) break;
    parts.push(value);
    done += value.byteLength;
    report(done, Math.max(total, done));
  }
  const bytes = new Uint8Array(done);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.byteLength;
  }
  return bytes;
}

// The bytes that gzip-compressed `bytes` holds.
async function gunzip(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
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

// Why a fetch failed, as a learner can read it: `done` of `total` bytes
// had arrived (both 0 where not counted).
function fetchFailure(error, done, total) {
  const why = failed;
  failed = null;
  if (typeof why === "string") return why;
  if (typeof navigator !== "undefined" && navigator.onLine === false) return "the browser is offline";
  const broke = total > 0 ? `the connection broke after ${megabytes(done)} of ${megabytes(total)}` : "the connection broke";
  if (why === BROKE) return broke;
  if (why === UNREACHABLE) return "the server could not be reached";
  if (error instanceof TypeError) return done === 0 ? "the server could not be reached" : broke;
  return String(error?.message ?? error);
}

// Loads the compiler, its files first, with their bytes reported (a run
// fetches them unasked otherwise, and logs its progress).
async function loadCompiler(bundle, report) {
  // The bytes that cross the network are the compressed ones: the bar
  // counts those, from checkedFetch (the compiler's own count is of the
  // bytes it reads, decompressed).
  arrival.done = 0;
  arrival.total = [...compressed.values()].reduce((sum, size) => sum + size, 0);
  arrival.report = compressed.size > 0 ? report : null;
  failed = null;
  try {
    const loaded = await import(bundle);
    await loaded.runClang(null, {}, {
      fetchProgress: ({ totalLength, doneLength }) => {
        if (compressed.size === 0) report(doneLength, totalLength);
      },
    });
    return loaded;
  } catch (error) {
    throw new Error(`the compiler could not be fetched: ${fetchFailure(error, arrival.done, arrival.total)}; the next Build fetches it again.`);
  } finally {
    arrival.report = null;
  }
}

// The standard headers' precompiled header, or null with a note saying why not.
async function precompiledHeader(precompiled, report, notes) {
  if (precompiled === null) return null;
  if (precompiled.why !== undefined) {
    notes.push(precompiled.why);
    return null;
  }
  if (withoutPch !== null) {
    notes.push(withoutPch);
    return null;
  }
  if (pch === null) {
    expected.set(precompiled.header, precompiled.sha256.header);
    expected.set(precompiled.pch, precompiled.sha256.pch);
    failed = null;
    try {
      const header = decoder.decode(await fetchBytes(precompiled.header, report));
      // The bar counts the bytes fetched, compressed where the site holds them so.
      const fetched = await fetchBytes(precompiled.pch, report);
      pch = { header, bytes: precompiled.gzip ? await gunzip(fetched) : fetched };
    } catch (error) {
      notes.push(
        `The precompiled standard headers could not be fetched (${fetchFailure(error, 0, 0)}), so this build ` +
          "compiled the headers itself, which takes longer; the next Build fetches them again.",
      );
      return null;
    }
  }
  return pch;
}

self.onmessage = async ({ data }) => {
  if (data?.type !== message.BUILD) return;
  const { id, main, files, flags, link, precompiled } = data;
  const report = (done, total) => self.postMessage({ type: message.PROGRESS, id, done, total });
  let stderr = "";
  const onError = (bytes) => {
    if (bytes !== null) stderr += decoder.decode(bytes, { stream: true });
  };
  try {
    const start = performance.now();
    if (compiler === null) {
      for (const [url, hash] of Object.entries(data.compiler.sha256)) expected.set(url, hash);
      for (const [url, size] of Object.entries(data.compiler.gzip ?? {})) compressed.set(url, size);
      if (precompiled?.sha256 !== undefined) {
        expected.set(precompiled.header, precompiled.sha256.header);
        expected.set(precompiled.pch, precompiled.sha256.pch);
      }
      await forgetOthers().catch(() => {});
      compiler = await loadCompiler(data.compiler.bundle, report);
    }
    const notes = [];
    const compile = async (header) => {
      const sources = tree(files);
      const using = [];
      if (header !== null) {
        // The standard headers, precompiled when the site was built with
        // this compiler and these flags, included ahead of the sources.
        sources[".pch"] = { "std.hpp": header.header, "std.hpp.pch": header.bytes };
        using.push("-include", "/.pch/std.hpp");
      }
      stderr = "";
      try {
        const out = await compiler.runClang(["clang++", ...flags, ...using, main, "-o", "program.wasm", ...link], sources, {
          stdout: onError,
          stderr: onError,
        });
        return out["program.wasm"] instanceof Uint8Array ? out["program.wasm"] : null;
      } catch (error) {
        if (!(error instanceof compiler.Exit)) throw error;
        return null;
      }
    };
    const header = await precompiledHeader(precompiled, report, notes);
    let wasm = await compile(header);
    // A precompiled header that its compiler refuses (made by another, or
    // with other options) never fails a build: it is built again without.
    const refused = /precompiled (file|header)|PCH file/i.exec(stderr);
    if (wasm === null && header !== null && refused !== null) {
      const said = stderr.split("\n").find((line) => /precompiled|PCH/i.test(line)) ?? refused[0];
      withoutPch =
        `The site's precompiled standard headers do not fit this compiler (it said: ${said.trim()}), so the builds ` +
        "of this page compile the headers themselves, which takes longer.";
      pch = null;
      notes.push(withoutPch);
      wasm = await compile(null);
    }
    self.postMessage({ type: message.BUILT, id, wasm, stderr, notes, ms: performance.now() - start }, wasm === null ? [] : [wasm.buffer]);
  } catch (error) {
    self.postMessage({ type: message.BUILD_FAILED, id, message: String(error?.message ?? error) });
  }
};
