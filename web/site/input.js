// Standard input that the page fills as the user types, and the error of a
// run that read past what was typed. The page holds one Input per typed run;
// the worker keeps its own copy, fed by the page's messages (protocol.js),
// which the runner reads (runner.js).
import { concat, toBytes } from "./bytes.js";

// A run that needed more of standard input than has been typed so far, in a
// browser that cannot suspend a program while it waits (see Input).
export class NeedInput extends Error {
  constructor() {
    super("the program waits for more input");
    this.name = "NeedInput";
  }
}

// True where a program can wait for typed input in the middle of a run:
// WebAssembly JavaScript Promise Integration.
export const canSuspend =
  typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";

// Bytes given in advance, more by push(), until end(). A running program's
// read that finds nothing waits for the next push where the browser can
// suspend it, and elsewhere ends the run with NeedInput, to be run again on
// more input. Each listener hears {bytes} for a push and {end: true} for the
// end.
export class Input {
  #received;
  #listeners = new Set();

  constructor(bytes = new Uint8Array(0), ended = true) {
    this.#received = [toBytes(bytes)];
    this.ended = ended;
  }

  push(bytes) {
    const data = toBytes(bytes);
    this.#received.push(data);
    for (const listener of this.#listeners) listener({ bytes: data });
  }

  end() {
    this.ended = true;
    for (const listener of this.#listeners) listener({ end: true });
  }

  // Everything received so far.
  bytes() {
    return concat(this.#received);
  }

  // Calls `listener` for what comes from now on; returns what stops that.
  listen(listener) {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }
}
