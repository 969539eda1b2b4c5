// The built-in tasks (tasks/<program>/<id>/) for the site: each task's
// title, text and hint from its task.md, its own cases from cases.json, and
// the results of its reference solution, built for WebAssembly by the web
// build, on the task's cases (the program's Check cases with the task seed,
// then its own), run under Node's WASI as the page runs a program. Written to
// SITE/tasks/tasks.json: {seed, programs: {program: [task, ...]}}, each task
// {id, title, text, hint, cases, expected}, in the order of
// tasks/<program>/order. The solutions' sources stay out of the site.
//
//   node web/tasks.mjs ROOT SITE TASK_PROGRAMS
// TASK_PROGRAMS: the folder of the solutions' .wasm, each named
// <program>.<id>.wasm. Fails, naming the task, where a solution is missing,
// or the original program (SITE/programs/) already solves the task.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync, openSync, closeSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { TASK_SEED, checkAgainst, expectedOf, parseTaskText, runOptions, taskCases } from "./site/tasks.js";

export const PROGRAMS = ["array_demo", "oddeven_split", "string_demo"];

// The tasks of the repository at `root`: {program: [{id, title, text, hint,
// cases, folder}]}, in the order of each program's tasks/<program>/order.
// Throws, naming the task, where a folder and the order disagree or a
// task.md or cases.json cannot be read.
export function readTasks(root) {
  const found = {};
  for (const program of PROGRAMS) {
    const base = join(root, "tasks", program);
    const order = readFileSync(join(base, "order"), "utf8").split("\n").map((line) => line.trim()).filter(Boolean);
    const folders = readdirSync(base, { withFileTypes: true }).filter((entry) => entry.isDirectory()).map((entry) => entry.name);
    for (const id of folders) if (!order.includes(id)) throw new Error(`tasks/${program}/${id}: not in tasks/${program}/order`);
    found[program] = order.map((id) => {
      const folder = join(base, id);
      const where = `tasks/${program}/${id}`;
      if (!existsSync(join(folder, "task.md"))) throw new Error(`${where}: no task.md (the order names it)`);
      try {
        const text = parseTaskText(readFileSync(join(folder, "task.md"), "utf8"));
        const casesFile = join(folder, "cases.json");
        const cases = existsSync(casesFile) ? JSON.parse(readFileSync(casesFile, "utf8")) : [];
        for (const one of cases) {
          if (typeof one.name !== "string" || (one.stdin === undefined && one.files === undefined)) {
            throw new Error("cases.json: each case has a name and a stdin or files");
          }
        }
        return { id, ...text, cases, folder };
      } catch (error) {
        throw new Error(`${where}: ${error.message}`);
      }
    });
  }
  return found;
}

// The solution's changed files of a task: {path: text}, each path as in
// the repository (tasks/array_demo/stop-early/array_demo/main.cpp gives
// array_demo/main.cpp).
export function solutionEdits(task) {
  const edits = {};
  const walk = (folder, prefix) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = `${prefix}${entry.name}`;
      if (entry.isDirectory()) walk(join(folder, entry.name), `${path}/`);
      else if (prefix !== "") edits[path] = readFileSync(join(folder, entry.name), "utf8");
    }
  };
  walk(task.folder, "");
  return edits;
}

// Runs `module` (a compiled WASI program) as `program` on one case's
// options under Node's WASI, in a working directory of its own that holds
// the case's files: resolves to {status, stdout, stderr, files}, as the
// page's run() does.
export async function runInNode(module, program, { stdin, files }) {
  // Imported here: node:wasi warns that it is experimental when loaded,
  // and the browser test takes only the task files from this module.
  const { WASI } = await import("node:wasi");
  const directory = mkdtempSync(join(tmpdir(), "task-run-"));
  try {
    const work = join(directory, "work");
    mkdirSync(work);
    for (const [name, data] of Object.entries(files)) writeFileSync(join(work, name), data);
    writeFileSync(join(directory, "stdin"), stdin);
    const descriptors = [openSync(join(directory, "stdin"), "r"), openSync(join(directory, "stdout"), "w"), openSync(join(directory, "stderr"), "w")];
    let status;
    let trap;
    try {
      const wasi = new WASI({
        version: "preview1",
        args: [program],
        env: {},
        preopens: { ".": work },
        stdin: descriptors[0],
        stdout: descriptors[1],
        stderr: descriptors[2],
        returnOnExit: true,
      });
      const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
      try {
        status = wasi.start(instance);
      } catch (error) {
        if (!(error instanceof WebAssembly.RuntimeError)) throw error;
        status = null;
        trap = error.message;
      }
    } finally {
      for (const fd of descriptors) closeSync(fd);
    }
    const left = Object.fromEntries(readdirSync(work).map((name) => [name, new Uint8Array(readFileSync(join(work, name)))]));
    return {
      status,
      trap,
      stdout: new Uint8Array(readFileSync(join(directory, "stdout"))),
      stderr: new Uint8Array(readFileSync(join(directory, "stderr"))),
      files: left,
    };
  } finally {
    rmSync(directory, { recursive: true, force: true });
  }
}

const compile = (path) => WebAssembly.compile(readFileSync(path));

// The results of `module` on every case of the task.
export async function expectedResults(module, program, cases) {
  const results = [];
  for (const one of cases) results.push(expectedOf(one.name, await runInNode(module, program, runOptions(one))));
  return results;
}

// Whether `module` solves the task whose results are `expected`:
// {solved, rows}, as the page's check of a task gives it.
export const checkInNode = (module, program, cases, expected) =>
  checkAgainst(cases, expected, (options) => runInNode(module, program, options));

async function main() {
  const [root, site, taskPrograms] = process.argv.slice(2);
  if (taskPrograms === undefined) {
    console.error("usage: node web/tasks.mjs ROOT SITE TASK_PROGRAMS");
    process.exit(2);
  }
  const made = { seed: TASK_SEED, programs: {} };
  for (const [program, tasks] of Object.entries(readTasks(root))) {
    const original = await compile(join(site, "programs", `${program}.wasm`));
    made.programs[program] = [];
    for (const task of tasks) {
      const where = `tasks/${program}/${task.id}`;
      const solution = join(taskPrograms, `${program}.${task.id}.wasm`);
      if (!existsSync(solution)) throw new Error(`${where}: its solution was not built (${solution})`);
      const cases = taskCases(program, task.cases);
      const expected = await expectedResults(await compile(solution), program, cases);
      if ((await checkInNode(original, program, cases, expected)).solved) {
        throw new Error(`${where}: the original ${program} already solves this task: its solution changes nothing that the cases show`);
      }
      made.programs[program].push({ id: task.id, title: task.title, text: task.text, hint: task.hint, cases: task.cases, expected });
    }
  }
  mkdirSync(join(site, "tasks"), { recursive: true });
  writeFileSync(join(site, "tasks", "tasks.json"), JSON.stringify(made));
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  main().catch((error) => {
    console.error(`tasks.mjs: ${error.message}`);
    process.exit(1);
  });
}
