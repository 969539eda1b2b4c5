// The learner's edits of each program's sources, {path: text} for each
// program, kept in the browser's storage (localStorage) so that they
// outlive the page: one entry for each program, since programs share files
// (common/command_line.hpp) and an edit in one program's editor belongs to
// that program alone. Where the browser refuses to store (storage off,
// full, a private window), the edits live in the page and the page is told
// once (onRefused). Another tab's change of the same program is told
// (onChanged), so that its editor follows.
import { programsManifest } from "./compiler.js";

const KEY = "playground-edits:"; // + a program: JSON {path: text}
const BEFORE_LINK = "playground-edits-before-link:"; // + a program: the edits a link replaced
// The first layout: "playground-edit:" + a path, one text for every program
// that lists the path.
const OLD_KEY = "playground-edit:";

// What this page holds: program to {path: text}. Where storage works it is
// read again at each use, as another tab may have changed it.
const memory = {};
const backups = {};
let refused = false;
const refusedListeners = [];
const changedListeners = [];

function storage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null; // a browser that forbids storage may throw on the very access
  }
}

// {path: text} from an entry's JSON; anything else is no edit.
function parsed(text) {
  if (text === null) return {};
  try {
    const value = JSON.parse(text);
    if (value === null || typeof value !== "object" || Array.isArray(value)) return {};
    return Object.fromEntries(Object.entries(value).filter(([, edit]) => typeof edit === "string"));
  } catch {
    return {};
  }
}

function refuse() {
  if (refused) return;
  refused = true;
  for (const listener of refusedListeners) listener();
}

function read(key, held) {
  if (!refused) {
    try {
      const store = storage();
      if (store === null) refuse();
      else return parsed(store.getItem(key));
    } catch {
      refuse();
    }
  }
  return { ...(held ?? {}) };
}

function write(key, edits) {
  if (refused) return;
  try {
    const store = storage();
    if (store === null) refuse();
    else if (Object.keys(edits).length === 0) store.removeItem(key);
    else store.setItem(key, JSON.stringify(edits));
  } catch {
    refuse();
  }
}

// The stored edits of `program`: {path: text}, the caller's own copy.
export function storedEdits(program) {
  const edits = read(KEY + program, memory[program]);
  memory[program] = edits;
  return { ...edits };
}

// Stores `text` as the edit of `path` in `program`, or drops it (null).
export function storeEdit(program, path, text) {
  const edits = storedEdits(program);
  if (text === null) delete edits[path];
  else edits[path] = text;
  memory[program] = edits;
  write(KEY + program, edits);
}

// Replaces all the stored edits of `program` by `edits` ({path: text}).
export function replaceEdits(program, edits) {
  memory[program] = { ...edits };
  write(KEY + program, memory[program]);
}

// The edits a link replaced, kept to be restored: {path: text}, or null.
export function editsBeforeLink(program) {
  const kept = read(BEFORE_LINK + program, backups[program]);
  return Object.keys(kept).length === 0 ? null : kept;
}

export function keepEditsBeforeLink(program, edits) {
  backups[program] = edits === null ? {} : { ...edits };
  write(BEFORE_LINK + program, backups[program]);
}

// Whether the browser refused to store an edit; `listener()` is called the
// first time it does.
export function storageRefused() {
  return refused;
}
export function onRefused(listener) {
  refusedListeners.push(listener);
}

// `listener(program)` is called when another tab changes the stored edits
// of `program`.
export function onChanged(listener) {
  changedListeners.push(listener);
}
globalThis.addEventListener?.("storage", (event) => {
  if (event.key === null) {
    for (const listener of changedListeners) for (const program of Object.keys(memory)) listener(program);
  } else if (event.key.startsWith(KEY)) {
    for (const listener of changedListeners) listener(event.key.slice(KEY.length));
  }
});

// Moves the edits of the first layout, one for each path, to each program
// that lists the path, where that program has no edit of its own for it;
// then removes them. Resolves to the paths whose edits could be kept
// nowhere (listed by no program now), once, whoever asks.
let moved = null;
export function oldEditsMoved() {
  moved ??= programsManifest().then(({ programs }) => moveOldEdits(programs));
  return moved;
}

function moveOldEdits(programs) {
  const store = storage();
  const dropped = [];
  let keys;
  try {
    keys = store === null ? [] : Object.keys(store).filter((key) => key.startsWith(OLD_KEY));
  } catch {
    keys = [];
  }
  for (const key of keys) {
    const path = key.slice(OLD_KEY.length);
    let text;
    try {
      text = store.getItem(key);
    } catch {
      continue;
    }
    const owners = Object.keys(programs).filter((program) => programs[program].includes(path));
    if (owners.length === 0) dropped.push(path);
    for (const program of owners) {
      const edits = storedEdits(program);
      if (!Object.hasOwn(edits, path)) storeEdit(program, path, text);
    }
    if (!refused) {
      try {
        store.removeItem(key);
      } catch {
        refuse();
      }
    }
  }
  return dropped;
}
