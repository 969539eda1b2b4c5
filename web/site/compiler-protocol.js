// The messages between the page (compiler.js) and the compiler's worker
// (compiler-worker.js). Every message of a build carries its id. The page
// sends one build at a time and queues the others (compiler.js); Stop is the
// page's: it terminates the worker, which holds no other build then.
//
// Page to worker:
//   BUILD {id, main, files, flags, link, compiler, precompiled, serviceWorker}
//     compile `main` (a path) of `files` ({path: text}, laid out from the
//     root of the compiler's file system) with `flags`, and link it with
//     `link`. `compiler` is {bundle, sha256: {url: hex}, gzip: {url: bytes},
//     unpacked: {url: hex}}: the compiler's module, the SHA-256 of each file
//     it fetches as the site holds it (its key in the worker's cache), the
//     size of those held gzip-compressed (as URL.gz), and the SHA-256 of
//     those decompressed. `precompiled` is null (the site has none), {why}
//     (the site's does not fit this compiler or these flags: why), or
//     {header, pch, gzip, size, sha256: {header, pch}}: the URLs, and
//     hashes, of the standard headers' precompiled header, included ahead
//     of the sources. `serviceWorker`: whether the page's service worker
//     answers the worker's requests
//   PREPARE {id, main, files, flags, link, compiler, precompiled,
//     serviceWorker}  as BUILD's, with `files` a program's original
//     sources: where every file of the compiler and the precompiled header
//     is kept in the browser's storage, load them now (never fetching) and
//     build `main` with them, unseen, so that the next build finds the
//     compiler loaded and its code compiled by the engine. A BUILD that
//     comes meanwhile waits for it (for the command it runs).
// Worker to page:
//   PROGRESS {id, done, total}  bytes of the compiler and the precompiled
//     header fetched so far, as the site holds them (first build)
//   BUILT {id, wasm, stderr, notes, ms, spent}  the compiler ran: `wasm` the
//     program's bytes, or null where it failed; `stderr` its diagnostics;
//     `notes` what the learner should know of the build itself (built
//     without the precompiled header, and why), each a sentence; `ms` its
//     time; `spent` where that time went, in ms: `load` (the compiler
//     loaded, or waited for: in it `module`, its modules fetched or read and
//     compiled, and `resources`, its tar fetched or read and decompressed),
//     `pch` (the header, fetched or read while the compiler loads),
//     `driver` (clang's driver listing its commands, once per page),
//     `compile` and `link` (clang and the linker run), `instantiate` (the
//     instances those made, within them), `warm-up` (waiting for PREPARE's
//     work to end)
//   PREPARED {id, ready, ms}  PREPARE's end: `ready` whether the compiler
//     was loaded and built with (not where a file was not kept), in `ms`
//   BUILD_FAILED {id, message}  the compiler could not be run: one sentence
//     saying why, that the next Build tries again
export const BUILD = "build";
export const PREPARE = "prepare";
export const PREPARED = "prepared";
export const PROGRESS = "progress";
export const BUILT = "built";
export const BUILD_FAILED = "build-failed";
