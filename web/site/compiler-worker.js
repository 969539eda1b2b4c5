// A Web Worker that compiles a program with Clang and LLD built for
// WebAssembly (npm's @yowasp/clang, in vendor/clang/). The compiler's files
// (105 MB, which the site holds gzip-compressed: 27 MB) and the precompiled
// header are fetched at the first build, with their bytes reported (as
// fetched, compressed), checked against the SHA-256 that the site build
// wrote for each, and kept in the browser's Cache API under that hash, so
// that later builds, in this page or the next, fetch nothing, and a site
// with a new compiler or header is fetched anew. A file whose bytes do not
// match (cut short, damaged, stale) is not kept.
//
// The compiler's WebAssembly modules are kept decompressed (75.6 MB where
// the compressed files take 22.7), under the hash of those bytes, and each
// page compiles them by streaming from the kept response itself, which
// comes through the page's service worker where one serves this worker:
// Chromium keeps the code it compiled for such a response beside the entry
// (docs/performance.md has what each engine does, measured). The resource
// tar and the precompiled header are kept compressed and decompressed once
// per worker. The compiler is loaded once per worker, and may be loaded and
// warmed ahead of the first build (PREPARE). Its messages are
// compiler-protocol.js's.
import { concat } from "./bytes.js";
import * as message from "./compiler-protocol.js";

// The cache of the compiler's files; the other caches of this family, and
// the files the site no longer names, are deleted at the first build.
const FAMILY = "compiler-";
const CACHE = `${FAMILY}v2`;

// The files that this site's compiler and precompiled header are made of:
// URL to {served, sha256, gzip, size, unpacked}: the URL the site holds it
// under (URL.gz for a compiler's file held compressed), the SHA-256 (in
// hex) of its bytes there, whether they are gzip-compressed, their size
// where the site lists it, and for the modules, kept decompressed, the
// SHA-256 of the bytes the compiler reads.
const files = new Map();
const servedKey = (url) => `${url}?sha256=${files.get(url).sha256}`;
const unpackedKey = (url) => `${url}?sha256=${files.get(url).unpacked}`;
const keptUnpacked = (url) => files.get(url).unpacked !== undefined;
const keyOf = (url) => (keptUnpacked(url) ? unpackedKey(url) : servedKey(url));

// The compiler's bytes as fetched from the network (compressed), for its
// progress bar: report(done, total) is told of each part that arrives.
const arrival = { done: 0, total: 0, report: null };
function arrived(bytes) {
  arrival.done += bytes;
  arrival.report?.(arrival.done, Math.max(arrival.total, arrival.done));
}

const hex = (digest) => Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
const sha256 = async (bytes) => hex(await crypto.subtle.digest("SHA-256", bytes));
const megabytes = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
const nameOf = (url) => new URL(url).pathname.split("/").at(-1);

// The bytes that gzip-compressed `bytes` holds.
async function gunzip(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// Why the last fetch of a compiler file failed, noted where it failed: the
// compiler that reads the file may report an error of its own, and each
// browser names a broken connection in its own way (Firefox: "The
// operation was aborted."). UNREACHABLE (no answer), BROKE (the answer
// stopped part-way), or a sentence (the bytes failed their check).
const UNREACHABLE = Symbol("no answer");
const BROKE = Symbol("the answer stopped part-way");
let failed = null;

// A file that failed its check, said.
function refuse(url, length) {
  const damaged = `${nameOf(url)} arrived damaged or cut short (${megabytes(length)}), so it was not kept`;
  failed ??= damaged;
  throw new Error(damaged);
}

// Where the time of the build under way goes, in milliseconds, measured
// here and sent with its result (BUILT's `spent`).
let spent = null;
function add(name, ms) {
  if (spent !== null) spent[name] = (spent[name] ?? 0) + ms;
}
async function timed(name, work) {
  const start = performance.now();
  try {
    return await work();
  } finally {
    add(name, performance.now() - start);
  }
}

let cache;
function openCache() {
  cache ??= typeof caches === "undefined" ? Promise.resolve(null) : caches.open(CACHE).catch(() => null);
  return cache;
}
async function keptResponse(key) {
  return (await (await openCache())?.match(key).catch(() => undefined)) ?? null;
}

// Deletes the compiler's files that the site no longer names, kept under
// another cache name or another hash (a module kept compressed by an older
// page, say).
async function forgetOthers() {
  if (typeof caches === "undefined") return;
  const names = await caches.keys();
  await Promise.all(names.filter((name) => name.startsWith(FAMILY) && name !== CACHE).map((name) => caches.delete(name)));
  const kept = await openCache();
  if (kept === null) return;
  const named = new Set([...files.keys()].map(keyOf));
  await Promise.all((await kept.keys()).filter((request) => !named.has(request.url)).map((request) => kept.delete(request)));
}

// A file as the site holds it (URL.gz where compressed), checked against
// its hash: from the cache, or else from the network (past the browser's
// HTTP cache, which may hold an older copy), its bytes counted as they
// arrive, and kept where `keep` says so. A file that fails its check is
// refused, not kept.
async function servedBytes(url, { keep }) {
  const { served, sha256: expected, size } = files.get(url);
  const hit = await keptResponse(servedKey(url));
  if (hit !== null) return new Uint8Array(await hit.arrayBuffer());
  let response;
  try {
    response = await network(served, { cache: "no-store" });
  } catch (error) {
    failed ??= UNREACHABLE;
    throw error;
  }
  if (!response.ok) throw new Error(`the server answered ${response.status} ${response.statusText} for ${nameOf(url)}`);
  // A file whose size the site does not list counts from its answer.
  if (size === undefined) arrival.total += Number(response.headers.get("Content-Length")) || 0;
  const parts = [];
  for (const reader = response.body.getReader(); ; ) {
    let read;
    try {
      read = await reader.read();
    } catch (error) {
      failed ??= BROKE;
      throw error;
    }
    const { value, done } = read;
    if (done) break;
    parts.push(value);
    arrived(value.byteLength);
  }
  const bytes = concat(parts);
  if ((await sha256(bytes)) !== expected) refuse(url, bytes.byteLength);
  // Storage refused (full, say): the file serves this page alone.
  if (keep) await (await openCache())?.put(servedKey(url), new Response(bytes)).catch(() => {});
  return bytes;
}

// The bytes the compiler reads of a file kept compressed: decompressed
// once per worker.
async function readBytes(url) {
  const bytes = await servedBytes(url, { keep: true });
  return files.get(url).gzip ? gunzip(bytes) : bytes;
}

// A module of the compiler, compiled. A kept one is compiled by streaming
// from the kept response itself (Cache Storage's, not one made here), which
// is what lets an engine keep the compiled code with the entry: Chromium
// does, for a response that comes through a fetch, which the page's service
// worker answers from the cache (not for one read here with caches.match).
// At the first build its compressed bytes are fetched and decompressed, and
// compiled at once while they are checked against the hash of the module
// and kept whole (where storage refuses, they serve this page alone): the
// Cache API adds an entry only once its body is written, so a cut download
// or a write that never ended leaves nothing to use, and the next build
// fetches it again.
async function compiledModule(url) {
  let kept = await keptResponse(unpackedKey(url));
  if (kept === null) {
    const compressed = await servedBytes(url, { keep: false });
    const bytes = await gunzip(compressed);
    const keeping = (async () => {
      if ((await sha256(bytes)) !== files.get(url).unpacked) refuse(url, compressed.byteLength);
      const stored = new Response(bytes, { headers: { "Content-Type": "application/wasm" } });
      await (await openCache())?.put(unpackedKey(url), stored).catch(() => {});
    })();
    const [module] = await Promise.all([WebAssembly.compile(bytes), keeping]);
    return module;
  }
  // Through the page's service worker, where one serves this worker (one
  // of an older site answers 404, and the response read here serves).
  if (viaServiceWorker) {
    const served = await network(unpackedKey(url)).catch(() => null);
    if (served?.ok && served.headers.get("Content-Type") === "application/wasm") kept = served;
  }
  try {
    return await (streaming ? streaming(kept) : WebAssembly.compile(await kept.arrayBuffer()));
  } catch (error) {
    // An entry the engine cannot read or compile is dropped: the next
    // build fetches the module again.
    await (await openCache())?.delete(unpackedKey(url)).catch(() => {});
    throw error;
  }
}

// The compiler (@yowasp/clang) fetches its files with the fetch found when
// it is loaded, and compiles each module with WebAssembly.compileStreaming
// from a response of its own making: no engine keeps compiled code for
// such a response. So a module is compiled here (compiledModule), and the
// compiler is handed a stand-in response that names it, which its
// compileStreaming (replaced below) turns into the module compiled here.
const STAND_IN = "X-Compiled-Module";
const compiling = new Map();
const network = globalThis.fetch.bind(globalThis);
globalThis.fetch = async (input, init) => {
  const url = new URL(input instanceof Request ? input.url : input, self.location.href).href;
  if (!files.has(url)) return network(input, init);
  if (keptUnpacked(url) && url.endsWith(".wasm")) {
    const module = timed("module", () => compiledModule(url));
    module.catch(() => {});
    compiling.set(url, module);
    return new Response(new Uint8Array(0), { headers: { "Content-Type": "application/wasm", [STAND_IN]: url } });
  }
  return new Response(await timed("resources", () => readBytes(url)));
};
const streaming = WebAssembly.compileStreaming?.bind(WebAssembly);
WebAssembly.compileStreaming = async (source) => {
  const response = await source;
  const url = response.headers.get(STAND_IN);
  if (url !== null && compiling.has(url)) {
    const module = compiling.get(url);
    compiling.delete(url);
    return module;
  }
  return streaming ? streaming(response) : WebAssembly.compile(await response.arrayBuffer());
};
// The instances the compiler makes for each command it runs, timed.
const instantiate = WebAssembly.instantiate.bind(WebAssembly);
WebAssembly.instantiate = (...args) => timed("instantiate", () => instantiate(...args));

// The compiler's module (@yowasp/clang's bundle), once loaded.
let compiler = null;
// Whether the page's service worker answers this worker's requests.
let viaServiceWorker = false;
// Why the builds of this worker go without the precompiled header, where
// its compiler refused it.
let withoutPch = null;
const decoder = new TextDecoder();

// {path: text} to the compiler's tree of folders.
function tree(sources) {
  const root = {};
  for (const [path, text] of Object.entries(sources)) {
    const parts = path.split("/");
    let folder = root;
    for (const part of parts.slice(0, -1)) folder = folder[part] ??= {};
    folder[parts.at(-1)] = text;
  }
  return root;
}

// clang++ run as @yowasp/clang's runClang runs it (WebAssembly cannot start
// a process): the driver lists its commands (-###), then each runs in turn,
// each in an instance of its own (a command runs its C++ start-up and exit
// once, so an instance serves one), on the files the one before left: the
// compiler proper, then the linker. The driver's list depends only on the
// arguments (the files it looks for, the precompiled header's, come with
// the same arguments), so it is made once for each set of them.
const plans = new Map();
async function runClang(args, sources, options, stop = () => false) {
  if (stop()) return sources;
  const key = JSON.stringify(args);
  if (!plans.has(key)) {
    const said = [];
    const capture = (bytes) => {
      if (bytes !== null) said.push(bytes.slice());
    };
    const tell = () => {
      options.stderr(concat(said));
      options.stderr(null);
    };
    try {
      await timed("driver", () => compiler.runLLVM([args[0], "-###", ...args.slice(1)], sources, { stdout: capture, stderr: capture }));
    } catch (error) {
      tell();
      throw error;
    }
    const commands = plan(new TextDecoder().decode(concat(said)));
    if (commands === null) {
      tell();
      return sources;
    }
    plans.set(key, commands);
  }
  let out = sources;
  for (const command of plans.get(key)) {
    if (stop()) break;
    const step = command.includes("-cc1") ? "compile" : /(^|\/)wasm-ld$/.test(command[0]) ? "link" : command[0];
    try {
      out = await timed(step, () => compiler.runLLVM(command, out, options));
    } catch (error) {
      if (error instanceof compiler.Exit) delete error.files?.tmp;
      throw error;
    }
  }
  delete out.tmp;
  return out;
}

// The commands of the driver's -### output, as runClang reads them, or null
// where it said something else (an error, which it prints).
function plan(output) {
  const commands = [];
  let listing = false;
  for (const line of output.split("\n")) {
    if (!listing) {
      if (/^(clang|Target:|Thread model:|InstalledDir:|Build config:)/.test(line)) continue;
      listing = true;
    }
    if (line === " (in-process)") continue;
    if (line === "") return commands;
    if (!line.startsWith(' "')) return null;
    const command = Array.from(line.matchAll(/ (?:([^ "]+)|"((?:[^"\\$]|\\["\\$])+)")/g), (match) =>
      match[1] ?? match[2].replaceAll(/\\["$\\]/g, (escaped) => escaped[1]));
    if (command[0] === "") command.shift();
    commands.push(command);
  }
  return null;
}

// Why a fetch failed, as a learner can read it (the compressed bytes that
// had arrived counted in `arrival`).
function fetchFailure(error) {
  const why = failed;
  failed = null;
  if (typeof why === "string") return why;
  if (typeof navigator !== "undefined" && navigator.onLine === false) return "the browser is offline";
  const { done, total } = arrival;
  const broke = total > 0 ? `the connection broke after ${megabytes(done)} of ${megabytes(total)}` : "the connection broke";
  if (why === BROKE) return broke;
  if (why === UNREACHABLE) return "the server could not be reached";
  if (error instanceof TypeError) return done === 0 ? "the server could not be reached" : broke;
  return String(error?.message ?? error);
}

// Whether `url` is kept, as the compiler reads it or as the site holds it.
const kept = async (url) => (await keptResponse(keyOf(url))) !== null || (await keptResponse(servedKey(url))) !== null;

// The compiler, loading or loaded: its modules compiled and its resource
// tar unpacked, once per worker (a promise, null before the first build or
// after a load that failed).
let loading = null;
function loadCompiler(bundle) {
  loading ??= (async () => {
    try {
      const loaded = await import(bundle);
      await loaded.runLLVM(null, {}, { fetchProgress: () => {} });
      // Once loaded: an older page's entries (a module kept compressed,
      // say) may have served the load.
      await forgetOthers().catch(() => {});
      return loaded;
    } catch (error) {
      loading = null;
      throw new Error(`the compiler could not be fetched: ${fetchFailure(error)}; the next Build fetches it again.`);
    }
  })();
  return loading;
}

// The standard headers' precompiled header, loading or loaded, once per
// worker: a promise of {header, bytes}, or of {why} where it could not be
// fetched (the next build tries again).
let header = null;
function loadHeader(precompiled) {
  header ??= (async () => {
    try {
      return { header: decoder.decode(await readBytes(precompiled.header)), bytes: await readBytes(precompiled.pch) };
    } catch (error) {
      header = null;
      return {
        why:
          `The precompiled standard headers could not be fetched (${fetchFailure(error)}), so this build ` +
          "compiled the headers itself, which takes longer; the next Build fetches them again.",
      };
    }
  })();
  return header;
}

// The header a build includes, or null with a note saying why not.
async function precompiledHeader(precompiled, notes) {
  if (precompiled === null) return null;
  const why = precompiled.why ?? withoutPch ?? (await loadHeader(precompiled)).why;
  if (why !== undefined && why !== null) {
    notes.push(why);
    return null;
  }
  return loadHeader(precompiled);
}

// The files this worker's compiler and header are made of, from the page's
// message (compiler-protocol.js).
function learn({ compiler: given, precompiled, serviceWorker }) {
  // The bundle is imported, as a module, not fetched.
  const bundle = new URL(given.bundle);
  bundle.search = "";
  for (const [url, hash] of Object.entries(given.sha256)) {
    if (url === bundle.href) continue;
    const size = given.gzip?.[url];
    const unpacked = url.endsWith(".wasm") ? given.unpacked?.[url] : undefined;
    files.set(url, { served: size === undefined ? url : `${url}.gz`, sha256: hash, gzip: size !== undefined, size, unpacked });
  }
  if (precompiled?.sha256 !== undefined) {
    files.set(precompiled.header, { served: precompiled.header, sha256: precompiled.sha256.header, gzip: false });
    files.set(precompiled.pch, { served: precompiled.pch, sha256: precompiled.sha256.pch, gzip: precompiled.gzip, size: precompiled.size });
  }
  viaServiceWorker = serviceWorker === true;
}

// PREPARE: where every file of the compiler and the header is kept, they
// are loaded from the browser's storage (never the network) and the
// program's sources built with them, unseen (warmUp); PREPARED says how it
// went.
async function prepare(data) {
  const start = performance.now();
  let ready = false;
  if (warming === null) {
    learn(data);
    ready = true;
    for (const url of files.keys()) ready &&= await kept(url);
    if (ready && warming === null && loading === null) {
      warming = warmUp(data);
      warming.catch(() => {});
    }
  }
  ready = warming !== null && (await warming.then(() => true, () => false));
  self.postMessage({ type: message.PREPARED, id: data.id, ready, ms: performance.now() - start });
}

// A build waits for the warm-up, which runs one command of the compiler at
// a time and stops before its next once a build is there.
let warming = null;
let buildWaits = false;

// A page's first build runs much of the compiler's code for the first time,
// and an engine that compiles a function when it is first called, and
// again, optimised, once it is hot (Chromium, WebKit), takes two to ten
// times as long for it as for a later one (docs/performance.md). Built
// once ahead with the program's own sources, which run that code where a
// smaller program leaves much of it cold, the compiler meets the learner's
// first build warm.
async function warmUp(data) {
  compiler = await loadCompiler(data.compiler.bundle);
  const { args, sources } = clangCommand(data, await precompiledHeader(data.precompiled, []));
  const quiet = () => {};
  await runClang(args, sources, { stdout: quiet, stderr: quiet }, () => buildWaits).catch((error) => {
    if (!(error instanceof compiler.Exit)) throw error;
  });
}

// The clang++ command of a build or a warm-up ({main, files, flags, link}
// of BUILD or PREPARE) and the tree of sources it reads; `pch`, where not
// null, the standard headers, precompiled when the site was built with this
// compiler and these flags, included ahead of the sources.
function clangCommand({ main, files, flags, link }, pch) {
  const sources = tree(files);
  const using = [];
  if (pch !== null) {
    sources[".pch"] = { "std.hpp": pch.header, "std.hpp.pch": pch.bytes };
    using.push("-include", "/.pch/std.hpp");
  }
  return { args: ["clang++", ...flags, ...using, main, "-o", "program.wasm", ...link], sources };
}

async function build(data) {
  const { id, precompiled } = data;
  let stderr = "";
  const onError = (bytes) => {
    if (bytes !== null) stderr += decoder.decode(bytes, { stream: true });
  };
  const start = performance.now();
  spent = {};
  buildWaits = true;
  if (warming !== null) await timed("warm-up", () => warming.catch(() => {}));
  buildWaits = false;
  try {
    learn(data);
    // The bytes that cross the network, compressed, counted for the bar.
    arrival.done = 0;
    arrival.total = 0;
    failed = null;
    for (const url of files.keys()) {
      if (!(await kept(url))) arrival.total += files.get(url).size ?? 0;
    }
    arrival.report = (done, total) => self.postMessage({ type: message.PROGRESS, id, done, total });
    const notes = [];
    // The header is fetched while the compiler loads.
    const including = timed("pch", () => precompiledHeader(precompiled, notes));
    compiler = await timed("load", () => loadCompiler(data.compiler.bundle));
    const compile = async (pch) => {
      const { args, sources } = clangCommand(data, pch);
      stderr = "";
      try {
        const out = await runClang(args, sources, {
          stdout: onError,
          stderr: onError,
        });
        return out["program.wasm"] instanceof Uint8Array ? out["program.wasm"] : null;
      } catch (error) {
        if (!(error instanceof compiler.Exit)) throw error;
        return null;
      }
    };
    const pch = await including;
    arrival.report = null;
    let wasm = await compile(pch);
    // A precompiled header that its compiler refuses (made by another, or
    // with other options) never fails a build: it is built again without.
    const refused = /precompiled (file|header)|PCH file/i.exec(stderr);
    if (wasm === null && pch !== null && refused !== null) {
      const said = stderr.split("\n").find((line) => /precompiled|PCH/i.test(line)) ?? refused[0];
      withoutPch =
        `The site's precompiled standard headers do not fit this compiler (it said: ${said.trim()}), so the builds ` +
        "of this page compile the headers themselves, which takes longer.";
      header = null;
      notes.push(withoutPch);
      wasm = await compile(null);
    }
    const ms = performance.now() - start;
    self.postMessage({ type: message.BUILT, id, wasm, stderr, notes, ms, spent }, wasm === null ? [] : [wasm.buffer]);
  } catch (error) {
    self.postMessage({ type: message.BUILD_FAILED, id, message: String(error?.message ?? error) });
  } finally {
    arrival.report = null;
    spent = null;
  }
}

self.onmessage = ({ data }) => {
  if (data?.type === message.BUILD) build(data);
  else if (data?.type === message.PREPARE) prepare(data).catch(() => {});
};
