// Runs a program built for WASI: its arguments, its standard input, its
// standard output and error, and a working directory of files held in
// memory (files.js). It runs in a Web Worker (worker.js), off the page's
// thread.
import { Fd, File, PreopenDirectory, WASI, WASIProcExit, wasi as defs } from "./vendor/browser_wasi_shim/index.js";
import { asBytes, concat } from "./bytes.js";
import { GrowingFile, growNewFiles, writingInPlace } from "./files.js";
import { Input, NeedInput, canSuspend } from "./input.js";

// A terminal-like device (character device, not seekable) for the standard streams.
class Device extends Fd {
  constructor(rights) {
    super();
    this.rights = rights;
  }

  fd_fdstat_get() {
    const fdstat = new defs.Fdstat(defs.FILETYPE_CHARACTER_DEVICE, 0);
    fdstat.fs_rights_base = BigInt(this.rights);
    return { ret: defs.ERRNO_SUCCESS, fdstat };
  }

  fd_filestat_get() {
    return { ret: defs.ERRNO_SUCCESS, filestat: new defs.Filestat(0n, defs.FILETYPE_CHARACTER_DEVICE, 0n) };
  }
}

// Standard output or error: every write is kept, and handed to `listener`.
class Output extends Device {
  constructor(fd, listener) {
    super(defs.RIGHTS_FD_WRITE);
    this.fd = fd;
    this.listener = listener;
    this.chunks = [];
  }

  fd_write(data) {
    const copy = data.slice();
    this.chunks.push(copy);
    this.listener?.(this.fd, copy);
    return { ret: defs.ERRNO_SUCCESS, nwritten: data.byteLength };
  }

  bytes() {
    return concat(this.chunks);
  }
}

// Standard input, read from an Input: what has arrived so far; with nothing
// there, a read waits (waitable() says so) where the browser can suspend
// the program, and elsewhere ends the run with NeedInput.
class InputDevice extends Device {
  constructor(input) {
    super(defs.RIGHTS_FD_READ);
    this.input = input;
    this.pending = input.bytes();
    this.wake = null;
    this.stopListening = input.listen(({ bytes }) => {
      if (bytes !== undefined) this.pending = concat([this.pending, bytes]);
      this.wake?.();
    });
  }

  waitable() {
    return this.pending.byteLength === 0 && !this.input.ended;
  }

  arrival() {
    return new Promise((resolve) => {
      this.wake = () => {
        this.wake = null;
        resolve();
      };
    });
  }

  fd_read(size) {
    if (this.waitable()) throw new NeedInput();
    const data = this.pending.slice(0, size);
    this.pending = this.pending.subarray(data.byteLength);
    return { ret: defs.ERRNO_SUCCESS, data };
  }
}

// Runs `module` as the program `name` to its end: `args` (strings), `stdin`
// (an Input, or bytes or a string read to their end), `files` (name to bytes,
// an array of Uint8Arrays that hold a file's bytes one after the other, or a
// string: the working directory before the run, bytes read where they lie,
// never copied nor written to) and `onOutput(fd, bytes)`
// for each write to standard output (1) or error (2) as it happens. With
// `suspend` (where the browser can), a read of an Input that is still empty
// waits for its next bytes, after calling `onWaiting()`. Each file that the
// program creates, or changes of those given, is written into one of
// `stores` (Uint8Arrays whose pages may be mapped already, taken largest
// first while one holds `room` bytes), or else into a new buffer of `room`
// bytes, 64 KiB by default: a page that is never written costs nothing, and
// a file that outgrows its buffer is copied into a larger one.
//
// Resolves to {status, stdout, stderr, files, unchanged}: the exit status
// (null when the program ended by a trap, with `trap` its message), both
// outputs whole, the working directory after the run (views of the files'
// storage, each a buffer of its own, but for the given files left as they
// were, which are what was given) and, for each file that still holds the
// bytes given for a file, unchanged, the name it was given under. Rejects
// with NeedInput when the program reads an Input that is neither ended nor
// holds bytes, and the browser cannot suspend it until they come.
export async function run(
  module,
  name,
  { args = [], stdin = "", files = {}, onOutput, onWaiting, suspend = canSuspend, stores = [], room = 65536 } = {},
) {
  const input = new InputDevice(stdin instanceof Input ? stdin : new Input(stdin));
  const stdout = new Output(1, onOutput);
  const stderr = new Output(2, onOutput);
  const spare = [...stores].sort((a, b) => a.byteLength - b.byteLength);
  const storage = (length = 0) => {
    const size = Math.max(room, length);
    return spare.at(-1)?.byteLength >= size ? spare.pop() : new Uint8Array(size);
  };
  const directory = new PreopenDirectory(
    ".",
    new Map(
      Object.entries(files).map(([file, data]) => [
        file,
        GrowingFile.holding(Array.isArray(data) ? data : asBytes(data), file, storage),
      ]),
    ),
  );
  growNewFiles(directory.dir, storage);
  // The shim logs every system call unless told not to.
  const wasi = new WASI([name, ...args.map(String)], [], [input, stdout, stderr, directory], { debug: false });
  const imports = { wasi_snapshot_preview1: { ...wasi.wasiImport, fd_write: writingInPlace(wasi) } };

  const waits = suspend && !input.input.ended;
  if (waits) {
    const read = wasi.wasiImport.fd_read;
    imports.wasi_snapshot_preview1.fd_read = new WebAssembly.Suspending(async (fd, ...rest) => {
      if (fd === 0 && input.waitable()) {
        onWaiting?.();
        while (input.waitable()) await input.arrival();
      }
      return read(fd, ...rest);
    });
  }
  const instance = await WebAssembly.instantiate(module, imports);
  wasi.inst = instance;
  const start = waits ? WebAssembly.promising(instance.exports._start) : instance.exports._start;

  let status = 0;
  let trap;
  try {
    await start();
  } catch (error) {
    if (error instanceof WASIProcExit) {
      status = error.code;
    } else if (error instanceof NeedInput) {
      throw error;
    } else if (error instanceof WebAssembly.RuntimeError) {
      status = null;
      trap = error.message;
    } else {
      throw error;
    }
  } finally {
    input.stopListening();
  }

  const after = {};
  const unchanged = {};
  for (const [file, entry] of directory.dir.contents) {
    if (!(entry instanceof File)) continue;
    if (entry.origin != null) {
      unchanged[file] = entry.origin;
      after[file] = files[entry.origin];
    } else {
      after[file] = entry instanceof GrowingFile ? entry.data : entry.data.slice();
    }
  }
  const result = { status, stdout: stdout.bytes(), stderr: stderr.bytes(), files: after, unchanged };
  if (trap !== undefined) result.trap = trap;
  return result;
}
