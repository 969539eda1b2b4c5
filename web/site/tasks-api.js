// The tasks of window.playground: tasks(program), checkTask(program, id) and
// taskLink({program, title, text, edits}), and what the page's task view
// needs beside them: the tasks opened from links and each task's state,
// kept in the browser's storage across reloads. The built-in tasks come
// from tasks/tasks.json, which the site build writes (web/tasks.mjs).
import { siteText } from "./site-files.js";
import { checkAgainst, expectedOf, linkedTask, runOptions, taskCases, taskLink } from "./tasks.js";

export const STATES = { notTried: "not tried", notYet: "not yet", solved: "solved" };
const STATE = "playground-task:"; // + program/id: "not yet" or "solved"
const LINKED = "playground-task-links:"; // + program: the tasks opened from links, as JSON

function read(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

// Whether the browser kept it: false where storage is full or off.
function write(key, value) {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

function linkedOf(program) {
  try {
    const list = JSON.parse(read(LINKED + program) ?? "[]");
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

// `known(program)` throws for a name that is no program; `modules(program)`
// resolves to {original, build} (build null where none was made), and
// `built(program)` is the build's {files} or null; `runModule(module,
// program, options)` runs one; `originalSources(program)` resolves to the
// original files.
export function createTaskApi({ known, modules, built, runModule, originalSources }) {
  let builtIn = null;
  const builtInTasks = () => (builtIn ??= siteText("tasks/tasks.json").then(JSON.parse));
  const listeners = new Set();
  const changed = (program) => {
    for (const listener of listeners) listener(program);
  };

  // Every task of the program, with its cases, expected results and starting edits.
  async function all(program) {
    known(program);
    const made = await builtInTasks();
    return [
      ...(made.programs[program] ?? []).map((task) => ({ ...task, edits: {}, fromLink: false })),
      ...linkedOf(program).map((task) => ({ ...task, hint: "", cases: [], fromLink: true })),
    ].map((task) => ({ ...task, state: read(`${STATE}${program}/${task.id}`) ?? STATES.notTried }));
  }

  async function find(program, id) {
    const task = (await all(program)).find((candidate) => candidate.id === id);
    if (task === undefined) throw new Error(`${program} has no task ${JSON.stringify(id)}`);
    return task;
  }

  const api = {
    // tasks(program): the built-in tasks in order, then those opened from
    // links, each {id, title, text, hint, state, fromLink}.
    async tasks(program) {
      return (await all(program)).map(({ id, title, text, hint, state, fromLink }) => ({ id, title, text, hint, state, fromLink }));
    },

    // The whole task, with its cases, expected results and starting edits
    // (edits: {path: text}), for the page's view.
    task: find,

    // checkTask(program, id): runs the program's build (the original where
    // none was made) on the task's cases; resolves to {solved, rows: [{name,
    // asExpected, differences}]}. The task's state is kept: solved once
    // solved, "not yet" otherwise until then.
    async checkTask(program, id) {
      const task = await find(program, id);
      const { original, build } = await modules(program);
      const result = await checkAgainst(taskCases(program, task.cases), task.expected, (options) =>
        runModule(build ?? original, program, options),
      );
      const key = `${STATE}${program}/${id}`;
      if (result.solved || read(key) !== STATES.solved) {
        api.stateKept = write(key, result.solved ? STATES.solved : STATES.notYet);
      }
      changed(program);
      return result;
    },

    // taskLink({program, title, text, edits}): a URL of this page that opens
    // the task, with `edits` ({path: text}) as the student's starting point
    // and the results of the program's current build on its Check cases as
    // what the task expects. Rejects where no build was made, where the
    // original gives the same results, where the starting edits are the
    // build's own sources, and (a RangeError) past a link's size.
    async taskLink({ program, title, text, edits = {} } = {}) {
      known(program);
      if (typeof title !== "string" || title.trim() === "" || typeof text !== "string" || text.trim() === "") {
        throw new Error("A task needs a title and a text.");
      }
      const { original, build } = await modules(program);
      if (build === null) throw new Error(`Build ${program} first: the task expects what your build does.`);
      const sources = await originalSources(program);
      const start = { ...sources, ...edits };
      const { files } = built(program);
      if (Object.keys(files).every((path) => files[path] === start[path])) {
        throw new Error("The starting edits are the sources of your build: the link would give the answer away.");
      }
      const cases = taskCases(program);
      const expected = [];
      for (const one of cases) expected.push(expectedOf(one.name, await runModule(build, program, runOptions(one))));
      const originalCheck = await checkAgainst(cases, expected, (options) => runModule(original, program, options));
      if (originalCheck.solved) {
        throw new Error(`Your build gives what the original ${program} gives on every case: a student would have nothing to change.`);
      }
      const changes = Object.fromEntries(Object.entries(edits).filter(([path, source]) => sources[path] !== source));
      return taskLink(location.href, { program, title: title.trim(), text: text.trim(), edits: changes, expected });
    },

    // The task of a link (#task=...) kept with the program's tasks, or null
    // where the URL holds none; rejects for one the page cannot read.
    async openLinkedTask(url) {
      const task = await linkedTask(url);
      if (task === null) return null;
      known(task.program);
      const kept = linkedOf(task.program).filter((other) => other.id !== task.id);
      const { id, title, text, edits, expected } = task;
      api.stateKept = write(LINKED + task.program, JSON.stringify([...kept, { id, title, text, edits, expected }]));
      changed(task.program);
      return task;
    },

    // onTasksChanged(listener): listener(program) after a check or a task
    // opened from a link.
    onTasksChanged(listener) {
      listeners.add(listener);
    },

    // False once the browser refused to keep a state or a task.
    stateKept: true,
  };
  return api;
}
