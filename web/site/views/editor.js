// The editor of each program's section: the files the program is built from
// (main.cpp first) in CodeMirror, edits kept for each program in the
// browser's storage until Reset (edits.js), Build with the compiler in the
// page (through window.playground), its diagnostics in the editor (each
// message under its line) and as a list, Check against the original (with
// the learner's own cases and the whole difference), and which program Run
// runs.
import {
  EditorState,
  EditorView,
  HighlightStyle,
  bracketMatching,
  cpp,
  defaultKeymap,
  drawSelection,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightSelectionMatches,
  history,
  historyKeymap,
  indentOnInput,
  keymap,
  lineNumbers,
  Prec,
  lintGutter,
  search,
  searchKeymap,
  setDiagnostics,
  syntaxHighlighting,
  tags,
} from "../vendor/codemirror/codemirror.js";
import {
  editsBeforeLink,
  keepEditsBeforeLink,
  oldEditsMoved,
  onChanged,
  onRefused,
  replaceEdits,
  storageRefused,
  storeEdit,
  storedEdits,
} from "../edits.js";
import { CASE_TIME_LIMIT } from "../check.js";
import { control, storeCases, storedCases } from "./common.js";
import { inlineMessages, setMessages, wrappedIndent } from "./editor-extensions.js";

// Lines of context left above a line that a jump brings into view.
const JUMP_CONTEXT = 4;
const MAC = /Mac|iPhone|iPad/.test(navigator.platform ?? "");

const element = (tag, properties = {}, ...children) => {
  const made = document.createElement(tag);
  Object.assign(made, properties);
  made.append(...children);
  return made;
};

// Colours that keep the contrast WCAG AA asks of text (4.5:1) on white.
const highlighting = HighlightStyle.define([
  { tag: tags.comment, color: "#4f5b66", fontStyle: "italic" },
  { tag: [tags.keyword, tags.controlKeyword, tags.operatorKeyword, tags.modifier], color: "#7b1fa2" },
  { tag: [tags.string, tags.character, tags.special(tags.string)], color: "#1b6e20" },
  { tag: [tags.number, tags.bool, tags.null], color: "#8a4500" },
  { tag: [tags.typeName, tags.standard(tags.typeName)], color: "#005a9e" },
  { tag: [tags.processingInstruction, tags.meta], color: "#7a4100" },
  { tag: tags.definition(tags.variableName), color: "#0b4f8a" },
  { tag: tags.invalid, color: "#b00020" },
]);

// A diff's entries with each run of more than twice CONTEXT equal lines
// folded to {folded: count}, CONTEXT lines kept beside each change.
const CONTEXT = 3;
function foldEqualRuns(entries) {
  const shown = [];
  let run = [];
  const flush = (last) => {
    const before = shown.length === 0 ? 0 : CONTEXT;
    const after = last ? 0 : CONTEXT;
    if (run.length > before + after + 1) {
      shown.push(...run.slice(0, before), { folded: run.length - before - after }, ...run.slice(run.length - after));
    } else {
      shown.push(...run);
    }
    run = [];
  };
  for (const entry of entries) {
    if (entry.kind === " ") {
      run.push(entry);
    } else {
      flush(false);
      shown.push(entry);
    }
  }
  flush(true);
  return shown;
}

// A line of a difference drawn at most this long: a megabyte on one line
// would hold the page's layout.
const LONGEST_DRAWN = 2000;
const clipped = (text) =>
  text.length <= LONGEST_DRAWN ? text : `${text.slice(0, LONGEST_DRAWN)}… (${text.length - LONGEST_DRAWN} more characters)`;

const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;
const clock = (date) => date.toTimeString().slice(0, 5);

// One program's editor, made the first time its <details> opens.
class ProgramEditor {
  constructor(playground, program, details) {
    this.playground = playground;
    this.program = program;
    this.details = details;
    this.originals = {};
    this.states = {};
    this.diagnostics = {};
    this.current = null;
    this.controller = null;
    this.taskCheck = null; // while a task is open: {run(status, table)} (views/tasks.js)
    this.runs = element("p", { className: "runs" });
    control(program, "run").parentElement.after(this.runs);
    this.showRuns();
    // A build kept from the last visit is known once the page is ready, or
    // later where the browser's storage answers late.
    playground.ready.then(() => this.showRuns(), () => {});
    playground.restored.then(() => this.showRuns(), () => {});
  }

  async open() {
    this.originals = await this.playground.sources(this.program);
    const dropped = await oldEditsMoved();
    const kept = storedEdits(this.program);
    const place = this.details.querySelector(".workbench");
    this.tabs = element("div", { className: "file-tabs", role: "group" });
    this.tabs.setAttribute("aria-label", `Files of ${this.program}`);
    // On a narrow screen the tabs fold into this list.
    this.fileChoice = element("select", { className: "file-choice" });
    this.fileChoice.addEventListener("change", () => this.show(this.fileChoice.value));
    const fileLabel = element("label", { className: "file-list" }, "File ", this.fileChoice);
    this.editorPlace = element("div", { className: "editor" });
    this.build = element("button", { type: "button", textContent: "Build" });
    this.build.dataset.action = "build";
    this.stop = element("button", { type: "button", textContent: "Stop build", disabled: true });
    this.stop.dataset.action = "stop-build";
    this.resetFile = element("button", { type: "button", textContent: "Reset this file" });
    this.resetFile.dataset.action = "reset-file";
    this.resetAll = element("button", { type: "button", textContent: "Reset all files" });
    this.resetAll.dataset.action = "reset-all";
    this.progress = element("progress", { hidden: true, max: 1, value: 0 });
    this.progress.setAttribute("aria-label", "The compiler's bytes fetched");
    // What the learner should know of their edits: not stored, replaced by
    // a link's, changed in another tab.
    this.note = element("p", { className: "edit-note", hidden: true });
    this.status = element("p", { className: "build-status", role: "status" });
    this.status.setAttribute("aria-live", "polite");
    this.list = element("ul", { className: "diagnostics" });
    this.list.setAttribute("aria-label", `Diagnostics of the last build of ${this.program}`);
    this.checkButton = element("button", { type: "button", textContent: "Check against the original" });
    this.checkButton.dataset.action = "check";
    this.stopCheck = element("button", { type: "button", textContent: "Stop check", disabled: true });
    this.stopCheck.dataset.action = "stop-check";
    this.checkController = null;
    this.own = storedCases(this.program);
    this.ownPlace = this.ownCasesForm();
    this.seed = element("input", { type: "number", min: 1, step: 1, value: 1 + Math.floor(Math.random() * 99999) });
    const seedLabel = element("label", { className: "seed", hidden: this.program !== "oddeven_split" }, "Seed ", this.seed);
    this.seedLabel = seedLabel;
    this.checkStatus = element("p", { className: "check-status", role: "status" });
    this.checkStatus.setAttribute("aria-live", "polite");
    this.table = element("div", { className: "check-table" });
    const keys = element("p", { className: "keys" },
      element("kbd", { textContent: MAC ? "⌘-Enter" : "Ctrl-Enter" }), " builds; ",
      element("kbd", { textContent: "F8" }), " goes to the next diagnostic, ",
      element("kbd", { textContent: "Shift-F8" }), " to the one before.");
    place.replaceChildren(
      this.tabs,
      fileLabel,
      this.editorPlace,
      this.note,
      element("div", { className: "controls build-controls" }, this.build, this.stop, this.resetFile, this.resetAll),
      keys,
      this.progress,
      this.status,
      this.list,
      element("div", { className: "controls" }, this.checkButton, this.stopCheck, seedLabel),
      this.ownPlace,
      this.checkStatus,
      this.table,
    );
    this.checkButton.addEventListener("click", () => this.runCheck());
    this.stopCheck.addEventListener("click", () => this.checkController?.abort());
    // The keys work anywhere in the workbench, not only in the editor.
    place.addEventListener("keydown", (event) => this.onKey(event));
    for (const [path, original] of Object.entries(this.originals)) {
      this.states[path] = this.newState(path, kept[path] ?? original);
      const tab = element("button", { type: "button" }, element("code", { textContent: path }));
      tab.dataset.path = path;
      tab.addEventListener("click", () => this.show(path));
      this.tabs.append(tab);
      this.fileChoice.append(element("option", { value: path, textContent: path }));
    }
    this.view = new EditorView({ parent: this.editorPlace, state: this.states[Object.keys(this.originals)[0]] });
    this.editorPlace.editorView = this.view; // for a test to read the text shown
    this.show(Object.keys(this.originals)[0]);
    this.build.addEventListener("click", () => this.runBuild());
    this.stop.addEventListener("click", () => this.controller?.abort());
    this.resetFile.addEventListener("click", () => this.reset([this.current]));
    this.resetAll.addEventListener("click", () => {
      this.reset(Object.keys(this.originals));
      this.playground.reset(this.program);
      this.showRuns();
    });
    this.markChanged();
    const why = this.playground.whyNoBuild();
    if (why !== null) this.say(why, true);
    if (dropped.length > 0) {
      this.tell(`Edits kept by an older version of this page, of ${dropped.join(", ")}, which no program is built from now, were dropped.`);
    }
    if (editsBeforeLink(this.program) !== null) this.offerRestore();
    if (storageRefused()) this.sayRefused();
    onRefused(() => this.sayRefused());
    onChanged((program) => {
      if (program === this.program) this.follow();
    });
  }

  // One sentence beside the editor, and what goes with it.
  tell(text, ...more) {
    this.note.hidden = false;
    this.note.replaceChildren(text, ...more);
  }

  sayRefused() {
    if (this.refusedSaid) return;
    this.refusedSaid = true;
    this.tell("This browser does not let the page store your edits: they will not outlive this page.");
  }

  // Another tab changed this program's stored edits: the editor shows them.
  follow() {
    const kept = storedEdits(this.program);
    const changed = [];
    for (const [path, original] of Object.entries(this.originals)) {
      const text = kept[path] ?? original;
      if (text === this.text(path)) continue;
      changed.push(path);
      this.states[path] = this.newState(path, text);
      if (path === this.current) this.view.setState(this.states[path]);
    }
    if (changed.length === 0) return;
    this.markChanged();
    this.tell(`Changed in another tab of this page, and shown here as it is now: ${changed.join(", ")}.`);
  }

  // The learner's own edits that a link replaced, restored by a click.
  offerRestore() {
    const restore = element("button", { type: "button", textContent: "Restore my edits" });
    restore.dataset.action = "restore-edits";
    restore.addEventListener("click", () => {
      const before = editsBeforeLink(this.program) ?? {};
      keepEditsBeforeLink(this.program, null);
      this.showEdits(before);
      this.tell("Your edits from before the link are back.");
    });
    this.tell("The link's edits replaced yours, which are kept: ", restore);
  }

  // Ctrl-Enter (Cmd-Enter on a Mac) builds; F8 and Shift-F8 go through the
  // diagnostics.
  onKey(event) {
    // Done already where the editor's own keymap took it.
    if (event.defaultPrevented) return;
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && !event.altKey) {
      event.preventDefault();
      if (!this.build.disabled) this.runBuild();
    } else if (event.key === "F8" && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      this.nextDiagnostic(event.shiftKey ? -1 : 1);
    }
  }

  // Moves to the diagnostic after (or before) the cursor, across files in
  // the order of the list, round to the first.
  nextDiagnostic(direction) {
    const found = this.found ?? [];
    const here = this.view.state.doc.lineAt(this.view.state.selection.main.head);
    const column = this.view.state.selection.main.head - here.from + 1;
    const order = Object.keys(this.originals);
    const key = ({ file, line, column: at }) => [order.indexOf(file), line, at];
    const cursor = [order.indexOf(this.current), here.number, column];
    const compare = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
    const located = found.filter((d) => Object.hasOwn(this.originals, d.file)).sort((a, b) => compare(key(a), key(b)));
    if (located.length === 0) return;
    const next =
      direction > 0
        ? (located.find((d) => compare(key(d), cursor) > 0) ?? located[0])
        : (located.findLast((d) => compare(key(d), cursor) < 0) ?? located.at(-1));
    this.jumpTo(next);
  }

  // Shows the file and line of a diagnostic, the cursor at its column and
  // a few lines of context above it.
  jumpTo({ file, line, column }) {
    this.show(file);
    const doc = this.view.state.doc;
    const at = doc.line(Math.min(Math.max(line, 1), doc.lines));
    const anchor = Math.min(at.from + Math.max(column - 1, 0), at.to);
    const margin = JUMP_CONTEXT * this.view.defaultLineHeight;
    this.view.dispatch({ selection: { anchor }, effects: EditorView.scrollIntoView(anchor, { y: "start", yMargin: margin }) });
    this.view.focus();
  }
  newState(path, text) {
    return EditorState.create({
      doc: text,
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        history(),
        drawSelection(),
        indentOnInput(),
        syntaxHighlighting(highlighting),
        EditorView.lineWrapping,
        bracketMatching(),
        highlightActiveLine(),
        highlightSelectionMatches(),
        search({ top: true }),
        lintGutter(),
        inlineMessages,
        wrappedIndent,
        cpp(),
        Prec.highest(
          keymap.of([
            { key: "Mod-Enter", run: () => (this.build.disabled || this.runBuild(), true) },
            { key: "F8", run: () => (this.nextDiagnostic(1), true) },
            { key: "Shift-F8", run: () => (this.nextDiagnostic(-1), true) },
          ]),
        ),
        keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap]),
        // In the tab order said outright: the editor scrolls within a height of
        // its own, and a scrolling region must be reachable from the keyboard.
        EditorView.contentAttributes.of({ "aria-label": `Source of ${path}`, tabindex: "0" }),
        EditorView.updateListener.of((update) => {
          if (!update.docChanged) return;
          const text = update.state.doc.toString();
          storeEdit(this.program, path, text === this.originals[path] ? null : text);
          this.markChanged();
        }),
      ],
    });
  }

  text(path) {
    return (path === this.current ? this.view.state : this.states[path]).doc.toString();
  }

  // The edited files: {path: text}.
  edits() {
    const changed = {};
    for (const path of Object.keys(this.originals)) {
      if (this.text(path) !== this.originals[path]) changed[path] = this.text(path);
    }
    return changed;
  }

  show(path) {
    if (this.current !== null) this.states[this.current] = this.view.state;
    this.current = path;
    this.view.setState(this.states[path]);
    this.applyDiagnostics(path);
    for (const tab of this.tabs.children) {
      if (tab.dataset.path === path) tab.setAttribute("aria-current", "true");
      else tab.removeAttribute("aria-current");
    }
    this.fileChoice.value = path;
  }

  markChanged() {
    const changed = this.edits();
    for (const tab of this.tabs.children) {
      const edited = Object.hasOwn(changed, tab.dataset.path);
      tab.classList.toggle("changed", edited);
      tab.title = edited ? "changed" : "";
      tab.setAttribute("aria-label", `${tab.dataset.path}${edited ? " (changed)" : ""}`);
    }
    for (const option of this.fileChoice.options) {
      option.textContent = `${option.value}${Object.hasOwn(changed, option.value) ? " (changed)" : ""}`;
    }
  }

  reset(paths) {
    for (const path of paths) {
      storeEdit(this.program, path, null);
      const state = this.newState(path, this.originals[path]);
      if (path === this.current) this.view.setState(state);
      this.states[path] = state;
    }
    this.markChanged();
  }

  // Shows `edits` ({path: text}) as this program's files, the others as
  // they were first, and stores them so.
  showEdits(edits) {
    const kept = {};
    for (const path of Object.keys(this.originals)) {
      const text = Object.hasOwn(edits, path) ? edits[path] : this.originals[path];
      if (text !== this.originals[path]) kept[path] = text;
      this.states[path] = this.newState(path, text);
      if (path === this.current) this.view.setState(this.states[path]);
    }
    replaceEdits(this.program, kept);
    this.markChanged();
  }

  // Opens a link's edits ({path: text}) as this program's, as if typed; the
  // learner's own, where they differ, are kept to be restored.
  openLinkEdits(files) {
    const mine = storedEdits(this.program);
    const linked = Object.fromEntries(Object.entries(files).filter(([path]) => Object.hasOwn(this.originals, path)));
    const same = (a, b) => Object.keys(a).length === Object.keys(b).length && Object.keys(a).every((path) => a[path] === b[path]);
    const theirs = Object.fromEntries(Object.entries(linked).filter(([path, text]) => text !== this.originals[path]));
    if (same(mine, theirs)) return;
    this.showEdits(theirs);
    if (Object.keys(mine).length > 0) {
      keepEditsBeforeLink(this.program, mine);
      this.offerRestore();
    }
  }

  applyDiagnostics(path) {
    const doc = this.view.state.doc;
    const marks = (this.diagnostics[path] ?? []).map(({ line, column, severity, message }) => {
      const at = doc.line(Math.min(Math.max(line, 1), doc.lines));
      const from = Math.min(at.from + Math.max(column - 1, 0), at.to);
      return { from, to: Math.min(from + 1, at.to), severity: severity === "note" ? "info" : severity, message };
    });
    this.view.dispatch(setDiagnostics(this.view.state, marks));
    this.view.dispatch({ effects: setMessages.of(this.diagnostics[path] ?? []) });
  }

  say(text, failed = false) {
    this.status.textContent = text;
    this.status.classList.toggle("failed", failed);
  }

  showRuns() {
    const at = this.playground.builtAt(this.program);
    this.runs.replaceChildren(at === null ? "Run runs the original program." : `Run runs your build of ${clock(at)}. `);
    if (at !== null) {
      const back = element("button", { type: "button", textContent: "Back to the original" });
      back.dataset.action = "original";
      back.addEventListener("click", () => {
        this.playground.reset(this.program);
        this.showRuns();
      });
      this.runs.append(back);
    }
  }

  async runBuild() {
    const why = this.playground.whyNoBuild();
    if (why !== null) {
      this.say(why, true);
      return;
    }
    this.controller = new AbortController();
    this.build.disabled = true;
    this.stop.disabled = false;
    this.say(`Building ${this.program}…`);
    let start = performance.now();
    try {
      const built = await this.playground.build(this.program, {
        files: this.edits(),
        signal: this.controller.signal,
        // One build at a time: this one waits for another program's.
        onWaiting: () => {
          this.build.textContent = "Waiting…";
          this.say(`Waiting for another build to end: ${this.program} builds next.`);
        },
        onStart: () => {
          this.build.textContent = "Build";
          this.say(`Building ${this.program}…`);
          start = performance.now();
        },
        onProgress: (done, total) => {
          this.progress.hidden = done >= total;
          this.progress.max = total;
          this.progress.value = done;
          this.say(`Fetching the compiler: ${(done / 1e6).toFixed(1)} of ${(total / 1e6).toFixed(1)} MB…`);
        },
      });
      this.progress.hidden = true;
      this.showDiagnostics(built.diagnostics);
      const errors = built.diagnostics.filter((d) => d.severity === "error").length;
      const warnings = built.diagnostics.filter((d) => d.severity === "warning").length;
      const counted = `${errors} ${errors === 1 ? "error" : "errors"}, ${warnings} ${warnings === 1 ? "warning" : "warnings"}`;
      const notes = built.notes.map((note) => ` ${note}`).join("");
      if (built.ok) this.say(`Built in ${seconds(built.ms)} (${counted}); Run runs this build.${notes}`);
      else this.say(`The build failed in ${seconds(built.ms)} (${counted}); Run runs the program it ran before.${notes}`, true);
    } catch (error) {
      this.progress.hidden = true;
      if (error?.name === "AbortError") this.say(`Build stopped after ${seconds(performance.now() - start)}.`);
      else this.say(`The page could not build ${this.program}: ${error.message}`, true);
    } finally {
      this.build.textContent = "Build";
      this.build.disabled = false;
      this.stop.disabled = true;
      this.controller = null;
      this.showRuns();
    }
  }

  // While a task is open, Check checks the task: `task` is {run(status,
  // table)}, which says the outcome in those two elements; null gives Check
  // back to the comparison with the original.
  useTaskCheck(task) {
    this.taskCheck = task;
    this.checkButton.textContent = task === null ? "Check against the original" : "Check the task";
    this.seedLabel.hidden = task !== null || this.program !== "oddeven_split";
    this.checkStatus.textContent = "";
    this.table.replaceChildren();
  }

  // The form that adds a case of the learner's own to Check's table, and
  // the list of those cases, each with its Remove; array_demo reads
  // nothing, so it has none.
  ownCasesForm() {
    const box = element("div", { className: "own-cases" });
    if (this.program === "array_demo") return box;
    const string = this.program === "string_demo";
    const field = string
      ? element("input", { type: "text", spellcheck: false, autocomplete: "off" })
      : element("textarea", { rows: 3, spellcheck: false, autocomplete: "off" });
    const label = element("label", {}, string ? "A line to type " : "An input.txt ", field);
    const add = element("button", { type: "button", textContent: "Add this case to Check" });
    add.dataset.action = "add-case";
    this.ownList = element("ul", { className: "own-case-list" });
    this.ownList.setAttribute("aria-label", `Your cases of ${this.program}`);
    add.addEventListener("click", () => {
      // A typed line ends with Enter, as at the terminal.
      this.own.push(string ? { stdin: `${field.value}\n` } : { files: { "input.txt": field.value } });
      field.value = "";
      this.ownChanged();
    });
    box.append(element("h4", { textContent: "Your own cases" }), element("div", { className: "controls" }, label, add), this.ownList);
    this.showOwn();
    return box;
  }

  ownChanged() {
    storeCases(this.program, this.own);
    this.showOwn();
  }

  showOwn() {
    if (this.ownList === undefined) return;
    this.ownList.replaceChildren(
      ...this.own.map((held, i) => {
        const text = held.stdin ?? held.files?.["input.txt"] ?? "";
        const remove = element("button", { type: "button", textContent: "Remove" });
        remove.setAttribute("aria-label", `Remove your case ${i + 1}`);
        remove.addEventListener("click", () => {
          this.own.splice(i, 1);
          this.ownChanged();
        });
        return element("li", {}, `your case ${i + 1}: `, element("code", { textContent: JSON.stringify(text) }), " ", remove);
      }),
    );
  }

  // A link's cases: the learner's own, in place of those kept.
  setCases(cases) {
    this.own = cases.filter((held) => typeof held?.stdin === "string" || typeof held?.files?.["input.txt"] === "string");
    this.ownChanged();
  }

  async runCheck() {
    if (this.taskCheck !== null) {
      this.checkButton.disabled = true;
      try {
        await this.taskCheck.run(this.checkStatus, this.table);
      } finally {
        this.checkButton.disabled = false;
      }
      return;
    }
    const seed = Math.max(1, Math.floor(Number(this.seed.value) || 1));
    this.seed.value = seed;
    const at = this.playground.builtAt(this.program);
    this.checkController = new AbortController();
    this.checkButton.disabled = true;
    this.stopCheck.disabled = false;
    this.checkStatus.textContent = "Checking…";
    this.table.replaceChildren();
    const start = performance.now();
    try {
      const rows = await this.playground.check(this.program, { seed, signal: this.checkController.signal, cases: this.own });
      const same = rows.filter((row) => row.same).length;
      const against = at === null ? "no build of yours yet: the original against itself" : `your build of ${clock(at)} against the original`;
      this.checkStatus.textContent =
        `${same} of ${rows.length} cases the same (${against}${this.program === "oddeven_split" ? `, seed ${seed}` : ""}; ` +
        `${seconds(performance.now() - start)}).`;
      this.table.replaceChildren(this.checkTable(rows));
    } catch (error) {
      if (error?.name === "AbortError") this.checkStatus.textContent = `Check stopped after ${seconds(performance.now() - start)}.`;
      else this.checkStatus.textContent = `The check could not run: ${error.message}`;
    } finally {
      this.checkButton.disabled = false;
      this.stopCheck.disabled = true;
      this.checkController = null;
    }
  }

  checkTable(rows) {
    const table = element("table");
    table.append(element("caption", { textContent: `Check of ${this.program}` }));
    table.append(element("tr", {}, ...["Case", "Same?", "Differences (original / your build)"].map((text) =>
      element("th", { scope: "col", textContent: text }))));
    for (const row of rows) {
      const notes = (row.timedOut ?? []).map((who) =>
        element("p", { className: "timed-out", textContent: `${who === "build" ? "Your build" : "The original"} was stopped at the time limit of ${seconds(CASE_TIME_LIMIT)}.` }));
      const differences = Object.entries(row.differences).map(([what, difference]) => this.differenceView(what, difference));
      table.append(element("tr", { className: row.same ? "same" : "different" },
        element("td", { textContent: row.name }),
        element("td", { textContent: row.same ? "same" : "different" }),
        element("td", {}, ...notes, ...differences)));
    }
    return table;
  }

  // One output's difference: its first differing line, then the whole diff
  // of the differing part, every line of one side only marked.
  differenceView(what, { line, original, build, diff = [], cut = false }) {
    const view = element("details", { className: "difference", open: true });
    view.append(element("summary", {}, element("strong", { textContent: `${what}, line ${line}: ` }),
      element("code", { textContent: clipped(JSON.stringify(original)) }), " / ", element("code", { textContent: clipped(JSON.stringify(build)) })));
    const lines = element("div", { className: "diff", role: "group" });
    lines.setAttribute("aria-label", `The difference of ${what}: lines marked − are the original's only, + your build's only`);
    // A last line that is empty on both sides is the end of the output.
    const entries = diff.at(-1)?.kind === " " && diff.at(-1).text === "" ? diff.slice(0, -1) : diff;
    const number = (value) => element("span", { className: "number", textContent: value === null ? "" : String(value) });
    const kinds = { " ": ["both", " "], "-": ["original", "−"], "+": ["build", "+"] };
    for (const entry of foldEqualRuns(entries)) {
      if (entry.folded !== undefined) {
        lines.append(element("div", { className: "diff-line folded", textContent: `… ${entry.folded} equal lines …` }));
        continue;
      }
      const [side, mark] = kinds[entry.kind];
      lines.append(element("div", { className: `diff-line ${side}` }, number(entry.original), number(entry.build),
        element("span", { className: "mark", textContent: mark }), element("code", { textContent: clipped(entry.text) })));
    }
    view.append(lines);
    if (cut) view.append(element("p", { textContent: "The difference goes on past what is shown here." }));
    return view;
  }

  showDiagnostics(found) {
    this.diagnostics = {};
    this.found = found;
    for (const diagnostic of found) {
      if (diagnostic.file !== null) (this.diagnostics[diagnostic.file] ??= []).push(diagnostic);
    }
    this.applyDiagnostics(this.current);
    this.list.replaceChildren();
    for (const diagnostic of found) {
      const { file, line, column, severity, message } = diagnostic;
      if (file === null) {
        // The linker's and the like: no place to go to, the line as it stands.
        this.list.append(element("li", {}, element("span", { className: `diagnostic ${severity}`, textContent: message })));
        continue;
      }
      const go = element("button", { type: "button", className: `diagnostic ${severity}` });
      go.textContent = `${file}:${line}:${column}: ${severity}: ${message}`;
      go.addEventListener("click", () => {
        if (Object.hasOwn(this.originals, file)) this.jumpTo({ file, line, column });
      });
      this.list.append(element("li", {}, go));
    }
  }
}

export function createEditorViews({ playground }) {
  const editors = {};
  for (const details of document.querySelectorAll("details.source")) {
    const program = details.closest("section.program").id;
    const editor = new ProgramEditor(playground, program, details);
    editors[program] = editor;
    let opened = null;
    editor.opened = () => {
      opened ??= editor.open().catch((error) => {
        details.querySelector(".workbench").textContent = `Could not load the sources of ${program}: ${error.message}`;
      });
      return opened;
    };
    details.addEventListener("toggle", () => {
      if (!details.open) return;
      editor.opened();
      // A learner who opens the sources builds soon.
      playground.prepareBuild(program);
    });
  }
  return {
    editors,
    // The edited sources of `program`, {path: text}: the editor's, or those
    // stored where it was never opened.
    async editsOf(program) {
      const editor = editors[program];
      if (editor.view !== undefined) return editor.edits();
      return playground.edits(program);
    },
    // Check of `program` checks `task` ({run(status, table)}) until it is
    // given null (views/tasks.js); a task opens the editor.
    async useTaskCheck(program, task) {
      const editor = editors[program];
      if (task === null && editor.view === undefined) return;
      editor.details.open = true;
      await editor.opened();
      editor.useTaskCheck(task);
    },
    // A link's edits: opened in the editor, marked changed, not built; and
    // its own cases of Check, in place of those kept.
    async openEdits(program, files, cases = []) {
      const editor = editors[program];
      editor.details.open = true;
      await editor.opened();
      editor.openLinkEdits(files);
      if (cases.length > 0) editor.setCases(cases);
    },
  };
}
