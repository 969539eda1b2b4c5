// The built-in tasks under Node's WASI: each reference solution, as the web
// build made it, solves its task through the page's own check of a task
// (site/tasks.js), and the original program does not; the site's
// tasks/tasks.json holds every task and none of the solutions' sources; the
// site build refuses a task that the original solves; task.md is read as
// documented; a teacher's link keeps its task and refuses one too long.
//
// Environment: SITE (the built site) and TASK_PROGRAMS (the solutions'
// .wasm), as the web preset's ctest gives them.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { describe, test } from "node:test";
import { PROGRAMS, checkInNode, readTasks, solutionEdits } from "../tasks.mjs";
import { linkedTask, parseTaskText, taskCases, taskLink } from "../site/tasks.js";

const ROOT = new URL("../..", import.meta.url).pathname;
const SITE = resolve(process.env.SITE ?? join(ROOT, "build/web/site"));
const TASK_PROGRAMS = resolve(process.env.TASK_PROGRAMS ?? join(ROOT, "build/web/web/task-programs"));
const TASKS = readTasks(ROOT);
const MADE = JSON.parse(readFileSync(join(SITE, "tasks", "tasks.json"), "utf8"));
const compile = (path) => WebAssembly.compile(readFileSync(path));

describe("every built-in task", () => {
  for (const program of PROGRAMS) {
    test(`${program}: at least three tasks, each solved by its solution and not by the original`, async () => {
      assert.ok(TASKS[program].length >= 3, `${program} has ${TASKS[program].length} tasks`);
      assert.deepEqual(MADE.programs[program].map((task) => task.id), TASKS[program].map((task) => task.id));
      const original = await compile(join(SITE, "programs", `${program}.wasm`));
      for (const [index, task] of TASKS[program].entries()) {
        const made = MADE.programs[program][index];
        const cases = taskCases(program, task.cases);
        assert.deepEqual({ title: made.title, text: made.text, hint: made.hint }, { title: task.title, text: task.text, hint: task.hint });
        const solution = await compile(join(TASK_PROGRAMS, `${program}.${task.id}.wasm`));
        const solved = await checkInNode(solution, program, cases, made.expected);
        assert.ok(solved.solved, `${program}/${task.id}: its solution does not solve it: ${JSON.stringify(solved.rows.filter((row) => !row.asExpected))}`);
        const unsolved = await checkInNode(original, program, cases, made.expected);
        assert.ok(!unsolved.solved, `${program}/${task.id}: the original solves it`);
        assert.ok(unsolved.rows.some((row) => Object.keys(row.differences).length > 0));
      }
    });
  }

  // A hint may quote a line of the answer; the rest of what the site
  // carries (the cases and the expected results) must not.
  test("the site's tasks.json holds none of the solutions' changed lines beyond the texts (its size printed)", () => {
    const whole = readFileSync(join(SITE, "tasks", "tasks.json"), "utf8");
    const site = JSON.stringify(Object.values(MADE.programs).flat().map(({ title, text, hint, ...rest }) => rest));
    for (const program of PROGRAMS) {
      for (const task of TASKS[program]) {
        for (const [path, text] of Object.entries(solutionEdits(task))) {
          const original = new Set(readFileSync(join(ROOT, path), "utf8").split("\n"));
          const own = text.split("\n").filter((line) => line.trim().length > 12 && !original.has(line));
          assert.ok(own.length > 0, `${program}/${task.id}: ${path} changes no line of some length`);
          for (const line of own) assert.ok(!site.includes(JSON.stringify(line.trim()).slice(1, -1)), `${program}/${task.id}: ${line}`);
        }
      }
    }
    console.log(`tasks.json: ${whole.length} bytes`);
  });
});

// The site build (web/tasks.mjs) on a fixture: a task whose "solution" is
// the original array_demo fails the build, naming the task.
test("the site build refuses a task that the original program solves", () => {
  const root = mkdtempSync(join(tmpdir(), "tasks-fixture-"));
  try {
    for (const program of PROGRAMS) {
      mkdirSync(join(root, "tasks", program), { recursive: true });
      writeFileSync(join(root, "tasks", program, "order"), program === "array_demo" ? "no-change\n" : "");
    }
    mkdirSync(join(root, "tasks/array_demo/no-change/array_demo"), { recursive: true });
    writeFileSync(join(root, "tasks/array_demo/no-change/task.md"), "# Nothing\n\nChange nothing.\n\n## Hint\n\nNone.\n");
    const site = join(root, "site");
    mkdirSync(site);
    symlinkSync(join(SITE, "programs"), join(site, "programs"));
    mkdirSync(join(root, "wasm"));
    copyFileSync(join(SITE, "programs", "array_demo.wasm"), join(root, "wasm", "array_demo.no-change.wasm"));
    const made = spawnSync(process.execPath, ["--no-warnings", join(ROOT, "web/tasks.mjs"), root, site, join(root, "wasm")], { encoding: "utf8" });
    assert.equal(made.status, 1);
    assert.equal(made.stderr, "tasks.mjs: tasks/array_demo/no-change: the original array_demo already solves this task: its solution changes nothing that the cases show\n");
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});

test("task.md: the title, the text and the hint, and what is refused", () => {
  assert.deepEqual(parseTaskText("# Stop early\n\nThe sort\nstops `here`.\n\nAnd more.\n\n## Hint\n\nA `bool`.\n"), {
    title: "Stop early",
    text: "The sort stops `here`.\n\nAnd more.",
    hint: "A `bool`.",
  });
  for (const [markdown, error] of [
    ["Stop early\n\nText.\n\n## Hint\n\nHint.\n", /no title/],
    ["# Stop early\n\nText.\n", /no '## Hint'/],
    ["# Stop early\n\n## Hint\n\nHint.\n", /empty text or hint/],
    ["# Stop early\n\nText.\n\n## Hint\n", /empty text or hint/],
  ]) {
    assert.throws(() => parseTaskText(markdown), error, markdown);
  }
});

test("a teacher's link: the task back, and one too long refused", async () => {
  const expected = [{ name: "its run", stdout: "1\n", stderr: "", status: "0", files: {} }];
  const link = await taskLink("https://example.org/play/#case=old", {
    program: "array_demo", title: "T", text: "Do `this`.", edits: { "array_demo/main.cpp": "// start\n" }, expected,
  });
  assert.match(link, /^https:\/\/example\.org\/play\/#task=v1\.[A-Za-z0-9_-]+$/);
  const opened = await linkedTask(link);
  assert.deepEqual({ ...opened, id: undefined }, {
    id: undefined, program: "array_demo", title: "T", text: "Do `this`.", hint: "",
    edits: { "array_demo/main.cpp": "// start\n" }, expected, fromLink: true,
  });
  assert.match(opened.id, /^link-[0-9a-f]{8}$/);
  assert.equal(await linkedTask("https://example.org/play/#case=v2.AAAA"), null);
  await assert.rejects(linkedTask(link.replace("#task=v1.", "#task=v9.")), /format v9/);
  // Random text does not compress: past the limit, never cut.
  let state = 2463534242;
  const noise = Array.from({ length: 20000 }, () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return String.fromCharCode(48 + ((state >>> 0) % 64));
  }).join("");
  await assert.rejects(taskLink("https://example.org/", { program: "array_demo", title: "T", text: noise, expected }), RangeError);
});
