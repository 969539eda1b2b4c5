// The learner's last good build of each program, kept in the browser's
// IndexedDB with the sources it was made from, so that after a reload Run
// still runs it. Where the browser keeps nothing (a private window, storage
// off, a page opened from disk in some browsers), a build lives as long as
// the page, as before.
const DATABASE = "playground-builds";
const STORE = "builds";

function opened() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

let database = null;
const connection = () => (database ??= opened());

async function transaction(mode, work) {
  const db = await connection();
  return new Promise((resolve, reject) => {
    const done = db.transaction(STORE, mode);
    const request = work(done.objectStore(STORE));
    done.oncomplete = () => resolve(request?.result);
    done.onerror = () => reject(done.error);
    done.onabort = () => reject(done.error);
  });
}

// Keeps `program`'s build: its WebAssembly bytes, when it was made (a
// Date) and its sources ({path: text}).
export async function keepBuild(program, wasm, at, files) {
  const bytes = wasm.slice().buffer;
  await transaction("readwrite", (store) => store.put({ wasm: bytes, at: at.getTime(), files }, program));
}

export async function forgetBuild(program) {
  await transaction("readwrite", (store) => store.delete(program));
}

// The builds kept: {program: {wasm (bytes), at (a Date), files}}.
export async function keptBuilds(programs) {
  if (typeof indexedDB === "undefined") return {};
  const found = {};
  for (const program of programs) {
    const held = await transaction("readonly", (store) => store.get(program));
    if (held?.wasm instanceof ArrayBuffer) {
      found[program] = { wasm: new Uint8Array(held.wasm), at: new Date(held.at), files: held.files ?? {} };
    }
  }
  return found;
}
