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

// The transactions under way, and those stopped as the page went into the
// browser's back/forward cache. A page kept there with a transaction open
// holds the store for as long as it is kept, and WebKit's other pages then
// wait for it for good: the next visit's read of the kept builds never
// answers. So a page that goes there stops its transactions, and does each
// again if it is shown once more; its callers see only the second outcome.
const underWay = new Set();
const stopped = [];

function transaction(mode, work) {
  return new Promise((resolve, reject) => {
    const attempt = async () => {
      try {
        const done = (await connection()).transaction(STORE, mode);
        const request = work(done.objectStore(STORE));
        const entry = { done, attempt };
        underWay.add(entry);
        done.oncomplete = () => {
          underWay.delete(entry);
          resolve(request?.result);
        };
        done.onabort = () => {
          underWay.delete(entry);
          if (!entry.stopped) reject(done.error);
        };
      } catch (error) {
        reject(error);
      }
    };
    attempt();
  });
}

addEventListener("pagehide", (event) => {
  if (!event.persisted) return;
  for (const entry of underWay) {
    try {
      entry.done.abort();
    } catch {
      continue; // finishing already
    }
    entry.stopped = true;
    stopped.push(entry.attempt);
  }
  underWay.clear();
});
addEventListener("pageshow", (event) => {
  if (event.persisted) for (const attempt of stopped.splice(0)) attempt();
});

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
