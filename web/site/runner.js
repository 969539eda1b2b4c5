// Runs a program built for WASI: its arguments, its standard input, its
// standard output and error, and a working directory of files held in
// memory. It runs in a Web Worker (worker.js), off the page's thread.
import {
  Fd,
  File,
  OpenFile,
  PreopenDirectory,
  WASI,
  WASIProcExit,
  wasi as defs,
} from "./vendor/browser_wasi_shim/index.js";

// A run that needed more of standard input than has been typed so far, in a
// browser that cannot suspend a program while it waits (see Input).
export class NeedInput extends Error {
  constructor() {
    super("the program waits for more input");
  }
}

// True where a program can wait for typed input in the middle of a run:
// WebAssembly JavaScript Promise Integration.
export const canSuspend =
  typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";

const toBytes = (data) =>
  typeof data === "string" ? new TextEncoder().encode(data) : new Uint8Array(data);

// The same bytes without a copy where they are bytes already.
const asBytes = (data) =>
  ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : toBytes(data);

// A file whose storage grows geometrically. The shim's own file copies all of
// its bytes on each write that makes it longer, which turns a split of 16 MiB
// into some ten seconds of copying. Bytes are copied only where they must
// be: every fresh buffer costs its pages, a few milliseconds a MiB.
class GrowingFile extends File {
  // A file that holds `bytes` themselves, not a copy of them, until it is
  // changed: `origin` names the given file whose bytes it holds. Its first
  // change moves its bytes into `storage(length)`, storage of the run's own.
  static holding(bytes, origin, storage) {
    const file = new GrowingFile(new Uint8Array(0));
    file.store = bytes;
    file.length = bytes.byteLength;
    file.origin = origin;
    file.storage = storage;
    return file;
  }

  // Before a change: the bytes held as given move to storage of their own.
  own() {
    if (this.storage == null) return;
    const store = this.storage(this.length);
    store.set(this.data);
    this.store = store;
    this.storage = null;
    this.origin = null;
  }

  // An empty file whose bytes will be written into `store`.
  static within(store) {
    const file = new GrowingFile(new Uint8Array(0));
    file.store = store;
    return file;
  }

  get data() {
    return this.store.subarray(0, this.length);
  }

  // The shim sets the data only to change the file. Emptied (opened with
  // O_TRUNC), the file keeps its storage for the bytes written next.
  set data(bytes) {
    if (bytes.byteLength === 0 && this.store !== undefined) {
      this.length = 0;
      this.own();
    } else {
      this.store = bytes;
      this.length = bytes.byteLength;
      this.storage = null;
    }
    this.origin = null;
  }

  // A new length: bytes past the old end read as zeros.
  resize(size) {
    this.own();
    if (size > this.length) {
      this.reserve(size);
      this.store.fill(0, this.length, size);
    }
    this.length = size;
    this.origin = null;
  }

  // Four times the room at each growth: a page of room never written costs
  // nothing, while each growth copies every byte so far.
  reserve(size) {
    if (size <= this.store.byteLength) return;
    const grown = new Uint8Array(Math.max(size, 4 * this.store.byteLength, 65536));
    grown.set(this.data);
    this.store = grown;
  }

  path_open(oflags, rights, fdflags) {
    const opened = super.path_open(oflags, rights, fdflags);
    if (opened.fd_obj !== null) {
      opened.fd_obj = new GrowingOpenFile(this);
      if (fdflags & defs.FDFLAGS_APPEND) opened.fd_obj.fd_seek(0n, defs.WHENCE_END);
    }
    return opened;
  }
}

class GrowingOpenFile extends OpenFile {
  // The shim's own would copy the file's whole buffer, not its bytes alone.
  fd_filestat_set_size(size) {
    if (this.file.readonly) return defs.ERRNO_BADF;
    this.file.resize(Number(size));
    return defs.ERRNO_SUCCESS;
  }

  fd_allocate(offset, length) {
    if (this.file.readonly) return defs.ERRNO_BADF;
    const end = Number(offset + length);
    if (end > this.file.length) this.file.resize(end);
    return defs.ERRNO_SUCCESS;
  }

  // Reads hand out a view of the file, which the shim copies into the
  // program's memory: no copy of their own.
  fd_read(size) {
    const read = this.fd_pread(size, this.file_pos);
    this.file_pos += BigInt(read.data.byteLength);
    return read;
  }

  fd_pread(size, offset) {
    const from = Math.min(Number(offset), this.file.length);
    return { ret: defs.ERRNO_SUCCESS, data: this.file.data.subarray(from, from + size) };
  }

  fd_write(data) {
    const written = this.fd_pwrite(data, this.file_pos);
    this.file_pos += BigInt(written.nwritten);
    return written;
  }

  fd_pwrite(data, offset) {
    if (this.file.readonly) return { ret: defs.ERRNO_BADF, nwritten: 0 };
    this.file.own();
    const end = Number(offset) + data.byteLength;
    // Past the end, the gap reads as zeros: the storage may hold a file of
    // an earlier run.
    if (Number(offset) > this.file.length) this.file.resize(Number(offset));
    this.file.reserve(end);
    this.file.store.set(data, Number(offset));
    this.file.origin = null;
    this.file.length = Math.max(this.file.length, end);
    return { ret: defs.ERRNO_SUCCESS, nwritten: data.byteLength };
  }
}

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

// Standard input: bytes given in advance, then more as the user types them,
// until end() is called. A read finds what has arrived; with nothing there
// it waits (waitable() says so) where the browser can suspend the program,
// and elsewhere ends the run with NeedInput, to be run again on more input.
export class Input extends Device {
  constructor(bytes = new Uint8Array(0), ended = true) {
    super(defs.RIGHTS_FD_READ);
    this.pending = toBytes(bytes);
    this.ended = ended;
    this.wake = null;
  }

  push(bytes) {
    this.pending = concat([this.pending, toBytes(bytes)]);
    this.wake?.();
  }

  end() {
    this.ended = true;
    this.wake?.();
  }

  waitable() {
    return this.pending.byteLength === 0 && !this.ended;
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

function concat(parts) {
  const whole = new Uint8Array(parts.reduce((sum, part) => sum + part.byteLength, 0));
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.byteLength;
  }
  return whole;
}

// Makes each file that the program creates in `dir` a GrowingFile too, its
// bytes written into the storage that `store()` gives.
function growNewFiles(dir, store) {
  const create = dir.create_entry_for_path.bind(dir);
  dir.create_entry_for_path = (path, isDirectory) => {
    const created = create(path, isDirectory);
    const parts = path.split("/").filter((part) => part !== "" && part !== ".");
    if (created.entry instanceof File && !parts.includes("..")) {
      let parent = dir;
      for (const part of parts.slice(0, -1)) parent = parent.contents.get(part);
      created.entry = GrowingFile.within(store());
      parent.contents.set(parts.at(-1), created.entry);
    }
    return created;
  };
}

// The shim's fd_write, with the writes to a file taken straight from the
// program's memory, where the shim would copy each of them first.
function writingInPlace(wasi) {
  const fdWrite = wasi.wasiImport.fd_write;
  return (fd, iovecs, count, writtenAt) => {
    const file = wasi.fds[fd];
    if (!(file instanceof GrowingOpenFile)) return fdWrite(fd, iovecs, count, writtenAt);
    const { buffer } = wasi.inst.exports.memory;
    const memory = new DataView(buffer);
    let written = 0;
    for (let i = 0; i < count; i++) {
      const at = memory.getUint32(iovecs + 8 * i, true);
      const length = memory.getUint32(iovecs + 8 * i + 4, true);
      const { ret, nwritten } = file.fd_write(new Uint8Array(buffer, at, length));
      written += nwritten;
      if (ret !== defs.ERRNO_SUCCESS) {
        memory.setUint32(writtenAt, written, true);
        return ret;
      }
    }
    memory.setUint32(writtenAt, written, true);
    return defs.ERRNO_SUCCESS;
  };
}

// Runs `module` as the program `name` to its end: `args` (strings), `stdin`
// (an Input, or bytes or a string read to their end), `files` (name to bytes
// or string: the working directory before the run, bytes taken as they are,
// not copied, and written to by the run) and `onOutput(fd, bytes)`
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
// were, which stay views of the given bytes) and, for each file that still holds the bytes
// given for a file, unchanged, the name it was given under. Rejects with NeedInput when the
// program reads an Input that is neither ended nor holds bytes, and the
// browser cannot suspend it until they come.
export async function run(
  module,
  name,
  { args = [], stdin = "", files = {}, onOutput, onWaiting, suspend = canSuspend, stores = [], room = 65536 } = {},
) {
  const input = stdin instanceof Input ? stdin : new Input(stdin);
  const stdout = new Output(1, onOutput);
  const stderr = new Output(2, onOutput);
  const spare = [...stores].sort((a, b) => a.byteLength - b.byteLength);
  const storage = (length = 0) => {
    const size = Math.max(room, length);
    return spare.at(-1)?.byteLength >= size ? spare.pop() : new Uint8Array(size);
  };
  const directory = new PreopenDirectory(
    ".",
    new Map(Object.entries(files).map(([file, data]) => [file, GrowingFile.holding(asBytes(data), file, storage)])),
  );
  growNewFiles(directory.dir, storage);
  // The shim logs every system call unless told not to.
  const wasi = new WASI([name, ...args.map(String)], [], [input, stdout, stderr, directory], { debug: false });
  const imports = { wasi_snapshot_preview1: { ...wasi.wasiImport, fd_write: writingInPlace(wasi) } };

  const waits = suspend && !input.ended;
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
  }

  const after = {};
  const unchanged = {};
  for (const [file, entry] of directory.dir.contents) {
    if (!(entry instanceof File)) continue;
    after[file] = entry instanceof GrowingFile ? entry.data : entry.data.slice();
    if (entry.origin != null) unchanged[file] = entry.origin;
  }
  const result = { status, stdout: stdout.bytes(), stderr: stderr.bytes(), files: after, unchanged };
  if (trap !== undefined) result.trap = trap;
  return result;
}
