// The page: one place for each program, and window.playground, through which
// the page itself runs them (and a test can too).
import { Terminal } from "./vendor/xterm/xterm.mjs";
import { Input, NeedInput, canSuspend, load, run } from "./runner.js";

const PROGRAMS = ["array_demo", "oddeven_split", "string_demo"];
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Typed input waits inside the running program where the browser can suspend
// it; `?input=rerun` asks for the way other browsers get (to try it here).
const suspend = canSuspend && new URLSearchParams(location.search).get("input") !== "rerun";

let modules = null;
const loaded = load(PROGRAMS, new URL("programs/", import.meta.url));

window.playground = {
  // Resolves once the three programs are fetched and compiled.
  ready: loaded.then((compiled) => {
    modules = compiled;
    window.playground.readyAt = performance.now();
  }),

  // run(program, {args, stdin, files}) resolves to {status, stdout, stderr,
  // files}; see runner.js. `stdin` may also be a playground.Input that the
  // page fills as the user types, and `onOutput(fd, bytes)` sees each write.
  async run(program, options = {}) {
    await window.playground.ready;
    if (!Object.hasOwn(modules, program)) throw new Error(`no program named ${JSON.stringify(program)}`);
    return run(modules[program], program, { suspend, ...options });
  },

  Input,
  NeedInput,
  suspend,
  readyAt: null,
};

const section = (program) => document.getElementById(program);
const control = (program, action) => section(program).querySelector(`[data-action="${action}"]`);

// "Exit status 0 (12 ms)"; without the time for a run that waited for typing.
function describeEnd(result, milliseconds) {
  let took = "";
  if (milliseconds !== undefined) {
    took = ` (${milliseconds < 10 ? milliseconds.toFixed(1) : Math.round(milliseconds)} ms)`;
  }
  if (result.status === null) return `Ended by a WebAssembly trap: ${result.trap}${took}`;
  return `Exit status ${result.status}${took}`;
}

function showResult(program, result, milliseconds) {
  const place = section(program).querySelector(".result");
  place.hidden = false;
  place.querySelector(".status").textContent = describeEnd(result, milliseconds);
  place.querySelector(".status").classList.toggle("failed", result.status !== 0);
  for (const stream of ["stdout", "stderr"]) {
    const shown = place.querySelector(`.${stream}`);
    shown.textContent = decoder.decode(result[stream]);
    shown.classList.toggle("empty", result[stream].byteLength === 0);
  }
}

function failed(program, error) {
  const place = section(program).querySelector(".result") ?? section(program);
  if (place.hidden !== undefined) place.hidden = false;
  const status = place.querySelector(".status");
  status.textContent = `The page could not run ${program}: ${error.message}`;
  status.classList.add("failed");
  console.error(error);
}

// array_demo: run, read.
control("array_demo", "run").addEventListener("click", async () => {
  const start = performance.now();
  try {
    const result = await window.playground.run("array_demo");
    showResult("array_demo", result, performance.now() - start);
  } catch (error) {
    failed("array_demo", error);
  }
});

// oddeven_split: a working directory that stays between runs, with input.txt
// editable, and every file shown and downloadable.
const directory = new Map();
const inputText = document.getElementById("input-text");
const LARGEST_EDITABLE = 256 * 1024;
const PREVIEW = 4096;
let example = encoder.encode("");
const urls = [];

function showInputText() {
  const input = directory.get("input.txt");
  inputText.readOnly = false;
  inputText.placeholder = "No input.txt in the working directory: type here to create it.";
  if (input === undefined) {
    inputText.value = "";
  } else if (input.byteLength > LARGEST_EDITABLE) {
    inputText.readOnly = true;
    inputText.value = `input.txt holds ${input.byteLength} bytes, too many to edit here; Example or Empty the directory starts afresh.`;
  } else {
    inputText.value = decoder.decode(input);
  }
}

function showFiles() {
  for (const url of urls.splice(0)) URL.revokeObjectURL(url);
  const list = section("oddeven_split").querySelector(".files");
  list.replaceChildren();
  if (directory.size === 0) {
    const nothing = document.createElement("li");
    nothing.textContent = "(empty)";
    list.append(nothing);
  }
  for (const name of [...directory.keys()].sort()) {
    const data = directory.get(name);
    const item = document.createElement("li");
    const heading = document.createElement("div");
    heading.className = "file-heading";
    const title = document.createElement("code");
    title.textContent = name;
    const size = document.createElement("span");
    size.className = "size";
    size.textContent = `${data.byteLength} ${data.byteLength === 1 ? "byte" : "bytes"}`;
    const download = document.createElement("a");
    const url = URL.createObjectURL(new Blob([data], { type: "application/octet-stream" }));
    urls.push(url);
    download.href = url;
    download.download = name;
    download.textContent = "Download";
    download.setAttribute("aria-label", `Download ${name}`);
    const remove = document.createElement("button");
    remove.type = "button";
    remove.textContent = "Delete";
    remove.setAttribute("aria-label", `Delete ${name}`);
    remove.addEventListener("click", () => {
      directory.delete(name);
      showFiles();
      if (name === "input.txt") showInputText();
    });
    heading.append(title, size, download, remove);
    item.append(heading);
    if (name !== "input.txt") {
      const content = document.createElement("pre");
      content.className = "file-content";
      content.tabIndex = 0;
      content.setAttribute("aria-label", `Contents of ${name}`);
      content.dataset.file = name;
      content.textContent = decoder.decode(data.subarray(0, PREVIEW));
      if (data.byteLength > PREVIEW) content.textContent += `… (${data.byteLength - PREVIEW} more bytes)`;
      if (data.byteLength === 0) content.classList.add("empty");
      item.append(content);
    }
    list.append(item);
  }
}

inputText.addEventListener("input", () => {
  directory.set("input.txt", encoder.encode(inputText.value));
  showFiles();
});

document.getElementById("input-upload").addEventListener("change", async (event) => {
  const [file] = event.target.files;
  if (file === undefined) return;
  directory.set("input.txt", new Uint8Array(await file.arrayBuffer()));
  event.target.value = "";
  showInputText();
  showFiles();
});

control("oddeven_split", "example").addEventListener("click", () => {
  directory.set("input.txt", example);
  showInputText();
  showFiles();
});

control("oddeven_split", "clear").addEventListener("click", () => {
  directory.clear();
  showInputText();
  showFiles();
});

control("oddeven_split", "run").addEventListener("click", async () => {
  const start = performance.now();
  try {
    const result = await window.playground.run("oddeven_split", { files: Object.fromEntries(directory) });
    const milliseconds = performance.now() - start;
    directory.clear();
    for (const [name, data] of Object.entries(result.files)) directory.set(name, data);
    showResult("oddeven_split", result, milliseconds);
    showInputText();
    showFiles();
  } catch (error) {
    failed("oddeven_split", error);
  }
});

// string_demo: a terminal. The line being typed is edited here, as a
// terminal's line discipline does, and sent to the program on Enter.
const terminalPlace = section("string_demo").querySelector(".terminal");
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
terminal.open(terminalPlace);
terminal.textarea?.setAttribute("aria-label", "Input to string_demo: type a line and press Enter");
const stringStatus = section("string_demo").querySelector(".status");
section("string_demo").querySelector(".mode").textContent = suspend
  ? "This browser lets a program wait for your typing (WebAssembly JavaScript Promise Integration)."
  : "This browser cannot pause a WebAssembly program to wait for typing, so after each Enter the page " +
    "runs string_demo again on all the lines typed so far and shows what follows; the output is the same.";

// Tab types a tab into the line; Escape, then Tab, leaves the terminal, as
// does Tab when no program runs, so that the keyboard is never trapped.
let escaped = false;
terminal.attachCustomKeyEventHandler((event) => {
  if (event.type !== "keydown") return true;
  const running = session !== null && !session.done && !session.ended;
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
  const cols = Math.max(20, Math.min(100, Math.floor((terminalPlace.clientWidth - 16) / width)));
  if (cols !== terminal.cols) terminal.resize(cols, terminal.rows);
}
new ResizeObserver(fitTerminal).observe(terminalPlace);

function showOutput(fd, bytes) {
  if (fd === 2) terminal.write("\x1b[31m");
  terminal.write(bytes);
  if (fd === 2) terminal.write("\x1b[0m");
}

let session = null;

function startSession() {
  const current = { line: "", typed: [], ended: false, done: false, shown: 0, input: null };
  session = current;
  terminal.reset();
  stringStatus.textContent = "Running: type a line at the prompt and press Enter.";
  stringStatus.classList.remove("failed");
  control("string_demo", "eof").disabled = false;
  terminal.focus();

  const finish = (result) => {
    if (session !== current) return;
    current.done = true;
    terminal.write("\x1b[?25l"); // no cursor where nothing more is read
    stringStatus.textContent = describeEnd(result);
    stringStatus.classList.toggle("failed", result.status !== 0);
    control("string_demo", "eof").disabled = true;
  };
  const fail = (error) => {
    if (session !== current || error instanceof NeedInput) return;
    current.done = true;
    stringStatus.textContent = `The page could not run string_demo: ${error.message}`;
    stringStatus.classList.add("failed");
    control("string_demo", "eof").disabled = true;
    console.error(error);
  };

  if (suspend) {
    current.input = new Input(new Uint8Array(0), false);
    const onOutput = (fd, bytes) => session === current && showOutput(fd, bytes);
    window.playground.run("string_demo", { stdin: current.input, onOutput }).then(finish, fail);
    current.send = (bytes) => current.input.push(bytes);
    current.end = () => current.input.end();
  } else {
    // Run the program on everything typed so far, showing only what it
    // prints past what the runs before have shown.
    const attempt = () => {
      let seen = 0;
      const onOutput = (fd, bytes) => {
        const skip = Math.min(bytes.byteLength, Math.max(0, current.shown - seen));
        seen += bytes.byteLength;
        if (session === current && skip < bytes.byteLength) {
          showOutput(fd, bytes.subarray(skip));
          current.shown = seen;
        }
      };
      const stdin = new Input(new Uint8Array(current.typed.flatMap((bytes) => [...bytes])), current.ended);
      window.playground.run("string_demo", { stdin, onOutput }).then(finish, fail);
    };
    current.send = (bytes) => {
      current.typed.push(bytes);
      attempt();
    };
    current.end = () => {
      current.ended = true;
      attempt();
    };
    attempt();
  }
}

function endInput() {
  if (session === null || session.done || session.ended) return;
  if (session.line !== "") {
    // As at a terminal: Ctrl-D after some text sends that text, unended.
    session.send(encoder.encode(session.line));
    session.line = "";
    return;
  }
  session.ended = true;
  session.end();
}

terminal.onData((data) => {
  if (session === null || session.done || session.ended) return;
  if (data.startsWith("\x1b")) return; // arrow keys and other escape sequences
  for (const character of data) {
    if (character === "\r" || character === "\n") {
      terminal.write("\r\n");
      session.send(encoder.encode(`${session.line}\n`));
      session.line = "";
    } else if (character === "\x7f" || character === "\b") {
      if (session.line !== "") {
        session.line = [...session.line].slice(0, -1).join("");
        terminal.write("\b \b");
      }
    } else if (character === "\x04") {
      endInput();
    } else if (character >= " " || character === "\t") {
      session.line += character;
      terminal.write(character);
    }
  }
});

control("string_demo", "run").addEventListener("click", startSession);
control("string_demo", "eof").addEventListener("click", () => {
  endInput();
  terminal.focus();
});

// The source of each program, fetched the first time it is opened.
for (const details of document.querySelectorAll("details.source")) {
  details.addEventListener("toggle", async () => {
    if (!details.open || details.dataset.loaded) return;
    details.dataset.loaded = "yes";
    const code = details.querySelector("code:not(summary code)");
    try {
      const response = await fetch(details.dataset.source);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      code.textContent = await response.text();
    } catch (error) {
      code.textContent = `Could not load ${details.dataset.source}: ${error.message}`;
    }
  });
}

// Ready: the example input in place and every Run button enabled.
const loading = document.getElementById("loading");
const exampleLoaded = fetch("examples/oddeven_split/input.txt")
  .then((response) => (response.ok ? response.arrayBuffer() : new ArrayBuffer(0)))
  .then((bytes) => {
    example = new Uint8Array(bytes);
    directory.set("input.txt", example);
    showInputText();
    showFiles();
  });

Promise.all([window.playground.ready, exampleLoaded]).then(
  () => {
    loading.textContent = `Ready${suspend ? "" : " (string_demo runs again after each typed line in this browser)"}.`;
    for (const button of document.querySelectorAll('[data-action="run"]')) button.disabled = false;
  },
  (error) => {
    loading.textContent = `The programs could not be loaded: ${error.message}. Serve this folder over HTTP (see the README).`;
    loading.classList.add("failed");
    console.error(error);
  },
);
