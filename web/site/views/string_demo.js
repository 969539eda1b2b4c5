// string_demo's section: a terminal. The line being typed is edited here, as
// a terminal's line discipline does, and sent to the program on Enter.
import { Terminal } from "../vendor/xterm/xterm.mjs";
import { concat } from "../bytes.js";
import { control, describeEnd, section, showLink } from "./common.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const STOPPED = "what it printed before is still in the terminal.";
// The most output a run draws in the terminal: a program that prints for
// ever must not hold the page; past this the terminal says it stops drawing.
const TERMINAL_MOST = 1024 * 1024;

// One run of string_demo in the terminal, from Run to its end. Where the
// browser can suspend a program, one run reads the lines as they are typed;
// elsewhere each line typed runs the program again on all the lines so far,
// and only what it prints past the runs before is shown.
class TerminalSession {
  #view;
  #controller = new AbortController();
  #input = null; // the running program's Input, where it can wait
  #typed = []; // the lines sent so far, for the runs again
  #shown = 0; // bytes of output shown, for the runs again
  #typeahead;
  line = ""; // being typed, not sent yet
  sent = ""; // every byte sent, for Link
  ended = false; // the input ended (Ctrl-D)
  done = false; // the program ended, or was stopped

  constructor(view, typeahead) {
    this.#view = view;
    this.#typeahead = typeahead;
  }

  get accepting() {
    return !this.done && !this.ended;
  }

  start() {
    const { playground } = this.#view;
    const { signal } = this.#controller;
    if (this.#view.suspend) {
      this.#input = new playground.Input(new Uint8Array(0), false);
      const onOutput = (fd, bytes) => this.#current && this.#view.showOutput(fd, bytes);
      const onWaiting = () => this.#waiting();
      playground.run("string_demo", { stdin: this.#input, onOutput, onWaiting, signal }).then(
        (result) => this.#finish(result),
        (error) => this.#fail(error),
      );
    } else {
      this.#again();
    }
  }

  get #current() {
    return this.#view.session === this;
  }

  // The program on everything typed so far, showing only what it prints
  // past what the runs before have shown.
  #again() {
    let seen = 0;
    const onOutput = (fd, bytes) => {
      const skip = Math.min(bytes.byteLength, Math.max(0, this.#shown - seen));
      seen += bytes.byteLength;
      if (this.#current && skip < bytes.byteLength) {
        this.#view.showOutput(fd, bytes.subarray(skip));
        this.#shown = seen;
      }
    };
    const stdin = new this.#view.playground.Input(concat(this.#typed), this.ended);
    this.#view.playground
      .run("string_demo", { stdin, onOutput, signal: this.#controller.signal })
      .then((result) => this.#finish(result), (error) => this.#fail(error));
  }

  #send(bytes) {
    if (this.#input !== null) {
      this.#input.push(bytes);
    } else {
      this.#typed.push(bytes);
      this.#again();
    }
  }

  // Enter: the line and its newline go to the program.
  sendLine() {
    this.#send(encoder.encode(`${this.line}\n`));
    this.sent += `${this.line}\n`;
    this.line = "";
  }

  // Ctrl-D: as at a terminal, the text typed goes unended; on an empty line,
  // the input ends.
  endInput() {
    if (!this.accepting) return;
    if (this.line !== "") {
      this.sent += this.line;
      this.#send(encoder.encode(this.line));
      this.line = "";
      return;
    }
    this.ended = true;
    if (this.#input !== null) this.#input.end();
    else this.#again();
  }

  // Stop: ends the run, or, between two runs on the lines typed so far, the
  // session.
  stop() {
    this.#controller.abort();
    this.#fail(new DOMException("stopped", "AbortError"));
  }

  // Ended by another session.
  abandon() {
    this.#controller.abort();
  }

  #waiting() {
    if (!this.#current || this.#typeahead === "") return;
    const typed = this.#typeahead;
    this.#typeahead = "";
    this.#view.typeIn(typed);
  }

  #over() {
    this.done = true;
    this.#view.over();
  }

  #finish(result) {
    if (!this.#current || this.done) return;
    this.#over();
    this.#view.say(describeEnd(result), result.status !== 0);
  }

  #fail(error) {
    if (!this.#current || this.done) return;
    if (error instanceof this.#view.playground.NeedInput) {
      this.#waiting();
      return;
    }
    this.#over();
    if (error?.name === "AbortError") {
      this.#view.say(`Stopped: ${STOPPED}`, false);
      return;
    }
    this.#view.say(`The page could not run string_demo: ${error.message}`, true);
    console.error(error);
  }
}

export function createView({ playground, editsOf }) {
  const place = section("string_demo").querySelector(".terminal");
  const status = section("string_demo").querySelector(".status");
  const terminal = new Terminal({
    convertEol: true,
    rows: 12,
    cols: 60,
    fontSize: 15,
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace',
    cursorBlink: true,
    screenReaderMode: true,
    theme: { background: "#16181b", foreground: "#e8e8e8", cursor: "#e8e8e8" },
  });
  terminal.open(place);
  terminal.textarea?.setAttribute("aria-label", "Input to string_demo: type a line and press Enter");
  section("string_demo").querySelector(".mode").textContent = playground.suspend
    ? "This browser lets a program wait for your typing (WebAssembly JavaScript Promise Integration)."
    : "This browser cannot pause a WebAssembly program to wait for typing, so after each Enter the page " +
      "runs string_demo again on all the lines typed so far and shows what follows; the output is the same.";

  const view = {
    playground,
    suspend: playground.suspend,
    session: null,
    drawn: 0,
    showOutput(fd, bytes) {
      if (view.drawn >= TERMINAL_MOST) return;
      const room = TERMINAL_MOST - view.drawn;
      view.drawn += bytes.byteLength;
      if (fd === 2) terminal.write("\x1b[31m");
      terminal.write(bytes.byteLength > room ? bytes.subarray(0, room) : bytes);
      if (fd === 2) terminal.write("\x1b[0m");
      if (view.drawn >= TERMINAL_MOST) {
        terminal.write(`\r\n\x1b[7m[the terminal shows the first ${TERMINAL_MOST / 1024 / 1024} MiB of a run's output: the rest is not drawn]\x1b[0m\r\n`);
      }
    },
    say(text, failed) {
      status.textContent = text;
      status.classList.toggle("failed", failed);
    },
    // The program ended: no cursor where nothing more is read.
    over() {
      terminal.write("\x1b[?25l");
      control("string_demo", "eof").disabled = true;
      control("string_demo", "stop").disabled = true;
    },
    typeIn,
  };

  // Tab types a tab into the line; Escape, then Tab, leaves the terminal, as
  // does Tab when no program runs, so that the keyboard is never trapped.
  let escaped = false;
  terminal.attachCustomKeyEventHandler((event) => {
    if (event.type !== "keydown") return true;
    const running = view.session !== null && view.session.accepting;
    if (event.key === "Tab" && (escaped || !running)) {
      escaped = false;
      return false;
    }
    escaped = event.key === "Escape";
    return true;
  });

  function fitTerminal() {
    const probe = document.createElement("span");
    probe.textContent = "0".repeat(10);
    probe.style.cssText = `position:absolute;visibility:hidden;font-family:${terminal.options.fontFamily};font-size:${terminal.options.fontSize}px`;
    document.body.append(probe);
    const width = probe.getBoundingClientRect().width / 10;
    probe.remove();
    const cols = Math.max(20, Math.min(100, Math.floor((place.clientWidth - 16) / width)));
    if (cols !== terminal.cols) terminal.resize(cols, terminal.rows);
  }
  new ResizeObserver(fitTerminal).observe(place);

  // Runs string_demo in the terminal; `typeahead` is typed in once the
  // program first waits for input (a link's lines).
  function startSession(typeahead = "") {
    view.session?.abandon();
    const session = new TerminalSession(view, typeahead);
    view.session = session;
    view.drawn = 0;
    terminal.reset();
    view.say("Running: type a line at the prompt and press Enter.", false);
    control("string_demo", "eof").disabled = false;
    control("string_demo", "stop").disabled = false;
    terminal.focus();
    session.start();
  }

  // What is typed at the terminal, or given by a link as if typed.
  function typeIn(data) {
    const session = view.session;
    if (session === null || !session.accepting) return;
    if (data.startsWith("\x1b")) return; // arrow keys and other escape sequences
    for (const character of data) {
      if (character === "\r" || character === "\n") {
        terminal.write("\r\n");
        session.sendLine();
      } else if (character === "\x7f" || character === "\b") {
        if (session.line !== "") {
          session.line = [...session.line].slice(0, -1).join("");
          terminal.write("\b \b");
        }
      } else if (character === "\x04") {
        session.endInput();
      } else if (character >= " " || character === "\t") {
        session.line += character;
        terminal.write(character);
      }
    }
  }
  terminal.onData(typeIn);

  control("string_demo", "run").addEventListener("click", () => startSession());
  control("string_demo", "stop").addEventListener("click", () => view.session?.stop());
  control("string_demo", "eof").addEventListener("click", () => {
    view.session?.endInput();
    terminal.focus();
  });
  control("string_demo", "link").addEventListener("click", () =>
    showLink(playground, editsOf, "string_demo", { program: "string_demo", stdin: view.session?.sent ?? "" }),
  );

  return {
    program: "string_demo",
    // A link's case: string_demo run with its lines typed in.
    openCase(held) {
      startSession(decoder.decode(held.stdin).replace(/\n/g, "\r"));
    },
  };
}
