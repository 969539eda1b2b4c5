// The page: one place for each program, and window.playground, through which
// the page itself runs them (and a test can too). The programs run in Web
// Workers (programs.js), so the page keeps answering, and a run can be
// stopped. The one-file page (playground.html) sets window.playgroundEmbedded
// first: the worker's code, the programs and the files the page shows.
import { Terminal } from "./vendor/xterm/xterm.mjs";
import { caseLink, linkedCase } from "./link.js";
import { Input, NeedInput, canSuspend, load, prepareWorkers, release, run } from "./programs.js";

const PROGRAMS = ["array_demo", "oddeven_split", "string_demo"];
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const embedded = window.playgroundEmbedded;

// Typed input waits inside the running program where the browser can suspend
// it; `?input=rerun` asks for the way other browsers get (to try it here).
const suspend = canSuspend && new URLSearchParams(location.search).get("input") !== "rerun";

// A file of the site as text: from the one-file page itself, or fetched.
async function siteText(path) {
  if (embedded !== undefined) {
    if (!Object.hasOwn(embedded.files, path)) throw new Error("not in this page");
    return embedded.files[path];
  }
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
  return response.text();
}

let modules = null;
prepareWorkers(embedded?.worker);
const loaded = load(PROGRAMS, new URL("programs/", import.meta.url), embedded?.programs);

window.playground = {
  // Resolves once the three programs are fetched and compiled.
  ready: loaded.then((compiled) => {
    modules = compiled;
    window.playground.readyAt = performance.now();
  }),

  // run(program, {args, stdin, files, signal}) resolves to {status, stdout,
  // stderr, files}; see programs.js. `stdin` may also be a playground.Input
  // that the page fills as the user types, `onOutput(fd, bytes)` sees each
  // write, and `signal` (an AbortSignal) stops the run: it then rejects with
  // an AbortError.
  async run(program, options = {}) {
    await window.playground.ready;
    if (!Object.hasOwn(modules, program)) throw new Error(`no program named ${JSON.stringify(program)}`);
    return run(modules[program], program, { suspend, ...options });
  },

  // release(...results): the caller gives back the files of results it no
  // longer reads, whose memory then serves the next runs (each such array
  // is left empty); see programs.js.
  release,

  // link({program, files, stdin}): the URL of this page that reopens that
  // case; throws a RangeError for a case too large for a URL.
  link(held) {
    if (!PROGRAMS.includes(held?.program)) throw new Error(`no program named ${JSON.stringify(held?.program)}`);
    return caseLink(location.href, held);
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

// What a stopped run of each program leaves, said on the page.
const STOPPED = {
  array_demo: "nothing of it is shown.",
  oddeven_split: "its files are dropped, and the working directory is as it was before the run.",
  string_demo: "what it printed before is still in the terminal.",
};

// A run started by a Run button: while it goes, the page says so, Run is
// disabled and Stop ends it. `work(signal)` does the run; a stopped run
// rejects with an AbortError and shows only that it was stopped.
async function runFromButton(program, work) {
  const controller = new AbortController();
  const runButton = control(program, "run");
  const stopButton = control(program, "stop");
  const place = section(program).querySelector(".result");
  const status = place.querySelector(".status");
  place.hidden = false;
  place.classList.add("running");
  status.classList.remove("failed");
  status.textContent = `Running ${program}…`;
  runButton.disabled = true;
  stopButton.disabled = false;
  const stop = () => controller.abort();
  stopButton.addEventListener("click", stop);
  const start = performance.now();
  try {
    await work(controller.signal, start);
  } catch (error) {
    if (error?.name !== "AbortError") {
      failed(program, error);
    } else {
      for (const shown of place.querySelectorAll("pre")) {
        shown.textContent = "";
        shown.classList.add("empty");
      }
      status.textContent = `Stopped after ${Math.round(performance.now() - start)} ms: ${STOPPED[program]}`;
    }
  } finally {
    place.classList.remove("running");
    stopButton.removeEventListener("click", stop);
    stopButton.disabled = true;
    runButton.disabled = false;
  }
}

// array_demo: run, read.
control("array_demo", "run").addEventListener("click", () =>
  runFromButton("array_demo", async (signal, start) => {
    const result = await window.playground.run("array_demo", { signal });
    showResult("array_demo", result, performance.now() - start);
  }),
);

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
      content.setAttribute("role", "region");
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

control("oddeven_split", "run").addEventListener("click", () =>
  runFromButton("oddeven_split", async (signal, start) => {
    const result = await window.playground.run("oddeven_split", { files: Object.fromEntries(directory), signal });
    const milliseconds = performance.now() - start;
    const before = Object.fromEntries(directory);
    directory.clear();
    for (const [name, data] of Object.entries(result.files)) directory.set(name, data);
    // The files the run replaced serve the next runs.
    const still = new Set([...directory.values()].map((data) => data.buffer));
    release({ files: Object.fromEntries(Object.entries(before).filter(([, data]) => !still.has(data.buffer))) });
    showResult("oddeven_split", result, milliseconds);
    showInputText();
    showFiles();
  }),
);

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

// Runs string_demo in the terminal; `typeahead` is typed in once the
// program first waits for input (a link's lines).
function startSession(typeahead = "") {
  session?.controller.abort();
  const controller = new AbortController();
  const current = { line: "", sent: "", typed: [], ended: false, done: false, shown: 0, input: null, controller };
  const { signal } = controller;
  session = current;
  terminal.reset();
  stringStatus.textContent = "Running: type a line at the prompt and press Enter.";
  stringStatus.classList.remove("failed");
  control("string_demo", "eof").disabled = false;
  control("string_demo", "stop").disabled = false;
  terminal.focus();

  // Stop: ends the run, or, between two runs on the lines typed so far,
  // the session.
  current.stop = () => {
    controller.abort();
    fail(new DOMException("stopped", "AbortError"));
  };
  const over = () => {
    current.done = true;
    terminal.write("\x1b[?25l"); // no cursor where nothing more is read
    control("string_demo", "eof").disabled = true;
    control("string_demo", "stop").disabled = true;
  };
  const finish = (result) => {
    if (session !== current || current.done) return;
    over();
    stringStatus.textContent = describeEnd(result);
    stringStatus.classList.toggle("failed", result.status !== 0);
  };
  const waiting = () => {
    if (session !== current || typeahead === "") return;
    const typed = typeahead;
    typeahead = "";
    typeIn(typed);
  };
  const fail = (error) => {
    if (session !== current || current.done) return;
    if (error instanceof NeedInput) {
      waiting();
      return;
    }
    over();
    if (error?.name === "AbortError") {
      stringStatus.textContent = `Stopped: ${STOPPED.string_demo}`;
      return;
    }
    stringStatus.textContent = `The page could not run string_demo: ${error.message}`;
    stringStatus.classList.add("failed");
    console.error(error);
  };

  if (suspend) {
    current.input = new Input(new Uint8Array(0), false);
    const onOutput = (fd, bytes) => session === current && showOutput(fd, bytes);
    window.playground.run("string_demo", { stdin: current.input, onOutput, onWaiting: waiting, signal }).then(finish, fail);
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
      window.playground.run("string_demo", { stdin, onOutput, signal }).then(finish, fail);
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
    session.sent += session.line;
    session.send(encoder.encode(session.line));
    session.line = "";
    return;
  }
  session.ended = true;
  session.end();
}

// What is typed at the terminal, or given by a link as if typed.
function typeIn(data) {
  if (session === null || session.done || session.ended) return;
  if (data.startsWith("\x1b")) return; // arrow keys and other escape sequences
  for (const character of data) {
    if (character === "\r" || character === "\n") {
      terminal.write("\r\n");
      session.sent += `${session.line}\n`;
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
}
terminal.onData(typeIn);

control("string_demo", "run").addEventListener("click", () => startSession());
control("string_demo", "stop").addEventListener("click", () => session?.stop());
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
      code.textContent = await siteText(details.dataset.source);
    } catch (error) {
      code.textContent = `Could not load ${details.dataset.source}: ${error.message}`;
    }
  });
}

// Ready: the example input in place and every Run button enabled.
const loading = document.getElementById("loading");
const exampleLoaded = siteText("examples/oddeven_split/input.txt")
  .then((text) => encoder.encode(text), () => new Uint8Array(0))
  .then((bytes) => {
    example = bytes;
    directory.set("input.txt", example);
    showInputText();
    showFiles();
  });

// Link: the URL of this page with the program's case, shown to be copied.
function showLink(program, held) {
  const place = section(program).querySelector(".link");
  place.hidden = false;
  place.replaceChildren();
  try {
    const url = window.playground.link(held);
    const label = document.createElement("label");
    label.textContent = "Link to this case (copy it): ";
    const field = document.createElement("input");
    field.readOnly = true;
    field.value = url;
    label.append(field);
    place.append(label);
    field.select();
    place.classList.remove("failed");
  } catch (error) {
    place.textContent = error.message;
    place.classList.add("failed");
  }
}

control("oddeven_split", "link").addEventListener("click", () =>
  showLink("oddeven_split", { program: "oddeven_split", files: Object.fromEntries(directory) }),
);
control("string_demo", "link").addEventListener("click", () =>
  showLink("string_demo", { program: "string_demo", stdin: session === null ? "" : session.sent }),
);

// A page opened by a link shows its case: oddeven_split's files in its
// working directory, string_demo run with the lines typed for it.
function openLinkedCase() {
  let held;
  try {
    held = linkedCase(location.href);
  } catch {
    held = undefined;
  }
  if (held === null) return;
  if (held === undefined || !PROGRAMS.includes(held.program)) {
    loading.textContent += " This link holds no case that the page can read.";
    loading.classList.add("failed");
    return;
  }
  if (held.program === "oddeven_split") {
    directory.clear();
    for (const [name, data] of Object.entries(held.files)) directory.set(name, data);
    showInputText();
    showFiles();
  } else if (held.program === "string_demo") {
    startSession(decoder.decode(held.stdin).replace(/\n/g, "\r"));
  }
  section(held.program).scrollIntoView();
}

Promise.all([window.playground.ready, exampleLoaded]).then(
  () => {
    loading.textContent = `Ready${suspend ? "" : " (string_demo runs again after each typed line in this browser)"}.`;
    for (const button of document.querySelectorAll('[data-action="run"]')) button.disabled = false;
    openLinkedCase();
    // A link pasted into the address bar of this page changes only its #.
    window.addEventListener("hashchange", openLinkedCase);
  },
  (error) => {
    loading.textContent = `The programs could not be loaded: ${error.message}. Serve this folder over HTTP (see the README).`;
    loading.classList.add("failed");
    console.error(error);
  },
);
