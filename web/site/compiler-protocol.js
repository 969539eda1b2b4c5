// The messages between the page (compiler.js) and the compiler's worker
// (compiler-worker.js). Every message carries the id of its build. The page
// sends one build at a time and queues the others (compiler.js); Stop is the
// page's: it terminates the worker, which holds no other build then.
//
// Page to worker:
//   BUILD {id, main, files, flags, link, compiler, precompiled}  compile
//     `main` (a path) of `files` ({path: text}, laid out from the root of the
//     compiler's file system) with `flags`, and link it with `link`.
//     `compiler` is {bundle, sha256: {url: hex}}: the compiler's module and
//     the SHA-256 of each file it fetches, its key in the worker's cache.
//     `precompiled` is null (the site has none), {why} (the site's does not
//     fit this compiler or these flags: why), or {header, pch, sha256:
//     {header, pch}}: the URLs and hashes of the standard headers'
//     precompiled header, included ahead of the sources
// Worker to page:
//   PROGRESS {id, done, total}  bytes of the compiler, then of the
//     precompiled header, fetched so far (first build)
//   BUILT {id, wasm, stderr, notes, ms}  the compiler ran: `wasm` the
//     program's bytes, or null where it failed; `stderr` its diagnostics;
//     `notes` what the learner should know of the build itself (built
//     without the precompiled header, and why), each a sentence; `ms` its time
//   BUILD_FAILED {id, message}  the compiler could not be run: one sentence
//     saying why, that the next Build tries again
export const BUILD = "build";
export const PROGRESS = "progress";
export const BUILT = "built";
export const BUILD_FAILED = "build-failed";
