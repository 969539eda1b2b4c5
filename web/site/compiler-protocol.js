// The messages between the page (compiler.js) and the compiler's worker
// (compiler-worker.js). One build at a time; Stop is the page's: it
// terminates the worker.
//
// Page to worker:
//   BUILD {main, files, flags, link, precompiled}  compile `main` (a path) of
//     `files` ({path: text}, laid out from the root of the compiler's file
//     system) with `flags`, and link it with `link`; `precompiled` is null or
//     {header, pch}, the URLs of the standard headers' precompiled header
//     (made with the same flags), included ahead of the sources
// Worker to page:
//   PROGRESS {done, total}  bytes of the compiler, then of the precompiled
//     header, fetched so far (first build)
//   BUILT {wasm, stderr, ms}  the compiler ran: `wasm` the program's bytes,
//     or null where it failed; `stderr` its diagnostics; `ms` its time
//   BUILD_FAILED {message, stderr}  the compiler could not be run
export const BUILD = "build";
export const PROGRESS = "progress";
export const BUILT = "built";
export const BUILD_FAILED = "build-failed";
