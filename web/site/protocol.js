// The messages between the page (programs.js) and a worker that runs the
// programs (worker.js). One run at a time per worker; stopping a run is the
// page's: it terminates the worker.
//
// Page to worker:
//   RUN {module, name, args, stdin, live, suspend, stream, files, parts, stores, room}
//     `module` is the compiled WebAssembly.Module; `stdin` the bytes typed so
//     far, and `live` whether more may follow (INPUT, END); `files` lists each
//     file of the working directory as {name, at, size}, its bytes at `at`
//     of the bytes that `parts` (ArrayBuffers of PART bytes, moved to the
//     worker) hold one after the other, which the program reads where they
//     lie; `stores` are buffers moved there for the files the program
//     creates, and `room` the size of a new one.
//   INPUT {bytes}   more typed input for the running program
//   END {}          the end of typed input
// Worker to page:
//   OUTPUT {fd, bytes}  a write to standard output (1) or error (2), when asked to stream
//   WAITING {}          the program waits for typed input
//   DONE {result, kept} the run ended: `result` is {status, stdout, stderr,
//     files[, trap]}, where a file that still holds the bytes given for a
//     file is {same: name}, and any other its bytes in a buffer of its own,
//     moved to the page; `kept` are the buffers the page gave that hold
//     nothing of the result, moved back for its next runs.
//   FAILED {needInput, message, kept}  the run could not finish
//
// A worker keeps nothing between runs: every buffer it was given goes back
// to the page or to the caller with the run's end.
export const PART = 1024 * 1024;
export const RUN = "run";
export const INPUT = "input";
export const END = "end";
export const OUTPUT = "output";
export const WAITING = "waiting";
export const DONE = "done";
export const FAILED = "failed";
