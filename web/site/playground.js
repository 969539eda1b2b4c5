// The page: window.playground (api.js), then the view of each program of
// the list (program-views.js, written by the site build), each given the
// playground, and the case of a link opened in the view of its program. The
// one-file page (playground.html) sets window.playgroundEmbedded first: the
// worker's code, the programs and the files the page shows.
import { PROGRAMS, createPlayground } from "./api.js";
import { linkedCase } from "./link.js";
import { VIEWS } from "./program-views.js";
import { createEditorViews } from "./views/editor.js";
import { createTaskViews } from "./views/tasks.js";

const playground = createPlayground({ embedded: window.playgroundEmbedded });
window.playground = playground;

// Served, the site keeps itself for the next visits with the network off
// (service-worker.js). A browser that refuses (a private window, say) goes
// on without it.
if (window.playgroundEmbedded === undefined && location.protocol !== "file:" && "serviceWorker" in navigator) {
  navigator.serviceWorker.register("service-worker.js").catch(() => {});
}

const editors = createEditorViews({ playground });
const editsOf = (program) => editors.editsOf(program);
// Every program of the build's list has its section on this page and its
// view (the site build puts views/NAME.html into index.html and imports
// views/NAME.js, which exports createView); one without either is named,
// and the page does not start.
const lacking = (program) =>
  document.getElementById(program) === null ? "section" : typeof VIEWS[program] !== "function" ? "view" : null;
const incomplete = PROGRAMS.find((program) => lacking(program) !== null);
const views = incomplete === undefined ? PROGRAMS.map((program) => VIEWS[program]({ playground, editsOf })) : [];
const tasks = createTaskViews({ playground, editors });
const loading = document.getElementById("loading");
const complete = incomplete === undefined
  ? Promise.resolve()
  : Promise.reject(new Error(`this page has no ${lacking(incomplete)} for the program ${JSON.stringify(incomplete)}`));

// A page opened by a link shows its case in its program's view, and its
// edited sources in the editor, marked, not built; or a teacher's task,
// open, with its starting edits. Resolves to null, or to what to say of a
// link the page does not open: one sentence for every damaged link, the
// limit for one too large.
const DAMAGED = "This link holds no case that the page can read.";
async function openLinkedCase() {
  const task = await tasks.openLinkedTask(location.href);
  if (task !== null) return task ? null : DAMAGED;
  let held;
  try {
    held = await linkedCase(location.href);
  } catch (error) {
    return error instanceof RangeError ? error.message : DAMAGED;
  }
  if (held === null) return null;
  const view = views.find((candidate) => candidate.program === held?.program);
  if (!PROGRAMS.includes(held.program) || view === undefined) return DAMAGED;
  if (Object.keys(held.edits).length > 0 || held.cases.length > 0) await editors.openEdits(held.program, held.edits, held.cases);
  view.openCase?.(held);
  document.getElementById(held.program).scrollIntoView();
  return null;
}

const sayLink = (said) => {
  if (said === null) return;
  loading.textContent += ` ${said}`;
  loading.classList.add("failed");
};

// Ready: the programs compiled, each view's own loading done, a link's case
// open, every Run button enabled.
Promise.all([complete, playground.ready, tasks.ready, ...views.map((view) => view.ready)]).then(
  async () => {
    for (const button of document.querySelectorAll('[data-action="run"]')) button.disabled = false;
    const said = await openLinkedCase();
    loading.textContent = `Ready${playground.suspend ? "" : " (string_demo runs again after each typed line in this browser)"}.`;
    sayLink(said);
    // A link pasted into the address bar of this page changes only its #.
    window.addEventListener("hashchange", () => openLinkedCase().then(sayLink));
  },
  (error) => {
    loading.textContent = location.protocol === "file:"
      ? `Opened from a file, this page could not load its programs (${error.message}). Open playground.html instead, ` +
        "the whole playground in one file that works from disk, or serve this folder over HTTP (see the README)."
      : `The programs could not be loaded: ${error.message}. Serve this folder over HTTP (see the README).`;
    loading.classList.add("failed");
    console.error(error);
  },
);
