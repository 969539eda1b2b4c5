// The working directory of a run, in memory: files whose storage grows
// geometrically and can be given from outside (a kept buffer whose pages are
// mapped already), and the program's writes taken straight from its memory.
import { File, OpenFile, wasi as defs } from "./vendor/browser_wasi_shim/index.js";
import { concat } from "./bytes.js";

// A file whose storage grows geometrically. The shim's own file copies all of
// its bytes on each write that makes it longer, which turns a split of 16 MiB
// into some ten seconds of copying. Bytes are copied only where they must
// be: every fresh buffer costs its pages, a few milliseconds a MiB.
export class GrowingFile extends File {
  // A file that holds `bytes` themselves, not a copy of them, until it is
  // changed: a Uint8Array, or an array of them holding the file's bytes one
  // after the other (the parts a run's files arrive in), read where they
  // lie. `origin` names the given file whose bytes it holds. Its first
  // change moves its bytes into `storage(length)`, storage of the run's own.
  static holding(bytes, origin, storage) {
    const file = new GrowingFile(new Uint8Array(0));
    const pieces = Array.isArray(bytes) ? bytes : [bytes];
    if (pieces.length === 1) file.store = pieces[0];
    else file.pieces = pieces;
    file.length = pieces.reduce((sum, piece) => sum + piece.byteLength, 0);
    file.origin = origin;
    file.storage = storage;
    return file;
  }

  // Before a change: the bytes held as given move to storage of their own.
  own() {
    if (this.storage == null) return;
    const store = this.storage(this.length);
    let at = 0;
    for (const piece of this.pieces ?? [this.store]) {
      if (at >= this.length) break;
      const count = Math.min(piece.byteLength, this.length - at);
      store.set(piece.subarray(0, count), at);
      at += count;
    }
    this.pieces = undefined;
    this.store = store;
    this.storage = null;
    this.origin = null;
  }

  // The bytes from `from` to `to`: a view of the storage, or of the piece
  // that holds them all; a copy only where they span two pieces, in a
  // buffer that the next such read reuses (the shim copies what a read
  // gives into the program's memory at once; fresh memory would cost its
  // pages at every read).
  bytes(from, to) {
    if (this.pieces === undefined) return this.store.subarray(from, to);
    const length = Math.max(to - from, 0);
    if (!(this.spanned?.byteLength >= length)) this.spanned = new Uint8Array(length);
    const copy = this.spanned.subarray(0, length);
    let start = 0;
    for (const piece of this.pieces) {
      const end = start + piece.byteLength;
      if (from < end && start < to) {
        if (from >= start && to <= end) return piece.subarray(from - start, to - start);
        const first = Math.max(from, start);
        copy.set(piece.subarray(first - start, Math.min(to, end) - start), first - from);
      }
      start = end;
    }
    return copy;
  }

  // An empty file whose bytes will be written into `store`.
  static within(store) {
    const file = new GrowingFile(new Uint8Array(0));
    file.store = store;
    return file;
  }

  // The bytes in one array: pieces are joined first, into memory of the
  // file's own, which still holds the given bytes (their origin stays).
  get data() {
    if (this.pieces !== undefined) {
      this.store = concat(this.pieces);
      this.pieces = undefined;
    }
    return this.store.subarray(0, this.length);
  }

  get size() {
    return BigInt(this.length);
  }

  // The shim sets the data only to change the file. Emptied (opened with
  // O_TRUNC), the file keeps its storage for the bytes written next.
  set data(bytes) {
    if (bytes.byteLength === 0 && this.length !== undefined) {
      this.length = 0;
      this.own();
    } else {
      this.store = bytes;
      this.pieces = undefined;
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

export class GrowingOpenFile extends OpenFile {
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
    return { ret: defs.ERRNO_SUCCESS, data: this.file.bytes(from, Math.min(from + size, this.file.length)) };
  }

  // The shim's own would join a file held in pieces to learn its length.
  fd_seek(offset, whence) {
    if (whence !== defs.WHENCE_END) return super.fd_seek(offset, whence);
    const at = BigInt(this.file.length) + offset;
    if (at < 0n) return { ret: defs.ERRNO_INVAL, offset: 0n };
    this.file_pos = at;
    return { ret: defs.ERRNO_SUCCESS, offset: at };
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

// Makes each file that the program creates in `dir` a GrowingFile too, its
// bytes written into the storage that `store()` gives.
export function growNewFiles(dir, store) {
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
export function writingInPlace(wasi) {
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
