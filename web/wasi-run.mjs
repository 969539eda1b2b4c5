// Runs one of the programs built for WASI as if it were a native program:
//
//   node --no-warnings web/wasi-run.mjs build/web/oddeven_split.wasm [ARGUMENT...]
//
// The program gets the arguments, this process's standard streams, the
// current directory (preopened as ".") and ODDEVEN_SPLIT_KERNEL, and this process exits with the
// program's status. The end-to-end tests put this in front of each program.
import { openSync, readFileSync } from "node:fs";
import { basename } from "node:path";
import { isatty } from "node:tty";
import { WASI } from "node:wasi";

const [file, ...args] = process.argv.slice(2);
if (file === undefined) {
  process.stderr.write("wasi-run.mjs: usage: node wasi-run.mjs PROGRAM.wasm [ARGUMENT...]\n");
  process.exit(2);
}

// Node makes a terminal non-blocking, so that a program's read of a terminal
// would fail with EAGAIN instead of waiting for a line. A terminal opened
// once more is a file description of its own, which blocks as it should.
const descriptor = (fd, flags) => (isatty(fd) ? openSync(`/dev/fd/${fd}`, flags) : fd);

const wasi = new WASI({
  version: "preview1",
  args: [basename(file, ".wasm"), ...args],
  // oddeven_split's choice of kernel, for the tests to meet each.
  env: "ODDEVEN_SPLIT_KERNEL" in process.env ? { ODDEVEN_SPLIT_KERNEL: process.env.ODDEVEN_SPLIT_KERNEL } : {},
  preopens: { ".": process.cwd() },
  stdin: descriptor(0, "r"),
  stdout: descriptor(1, "w"),
  stderr: descriptor(2, "w"),
  returnOnExit: true,
});

const module = await WebAssembly.compile(readFileSync(file));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
