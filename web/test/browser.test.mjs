// The playground in real browsers: one table of checks, run by each engine of
// engines.mjs (Chromium, Firefox ESR, WebKitGTK), on the site served from a
// subpath of a local server, as a static host would serve it, and on the
// one-file playground.html opened from disk.
//
// Environment: SITE (the built site folder), ONE_FILE (playground.html),
// SCREENSHOTS (where the screenshots go), GOLDEN (tests/golden), EXAMPLE
// (the example input.txt), ENGINES (a comma-separated choice of chromium,
// firefox, webkit; all three by default), and the browsers' paths
// (engines.mjs), and NATIVE_ODDEVEN_SPLIT, a native build of oddeven_split
// (optional). Prints, per engine, the page's ready time, the time of a
// 16 MiB split (a fresh page's first run, then the median of the five after
// it, in a working directory whose outputs are deleted before each run) and
// both beside the native program's on the same input, the longest wait of a
// 10 ms timer during a 48 MiB split and how long a 256 MiB split takes to
// stop once aborted, and for one task a program, the build of its solution
// and the check of the task.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { availableParallelism, loadavg, tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import { ENGINES } from "./engines.mjs";
import { TYPES } from "./static-server.mjs";
import { readTasks, solutionEdits } from "../tasks.mjs";
import { linkedTask } from "../site/tasks.js";

const SITE = resolve(process.env.SITE ?? "build/web/site");
const ONE_FILE = resolve(process.env.ONE_FILE ?? "build/web/playground.html");
const SCREENSHOTS = resolve(process.env.SCREENSHOTS ?? "build/web");
const ROOT = new URL("../..", import.meta.url).pathname;
const GOLDEN = process.env.GOLDEN ?? join(ROOT, "tests/golden");
const EXAMPLE = process.env.EXAMPLE ?? join(ROOT, "oddeven_split/example/input.txt");
const SUBPATH = "/some/where/playground/";
const CHOSEN = (process.env.ENGINES ?? Object.keys(ENGINES).join(",")).split(",");

const TRANSCRIPT = readFileSync(join(GOLDEN, "array_demo.txt"), "latin1");
const TASKS = readTasks(ROOT);
// One task a program, opened and solved in each engine.
const TRIED_TASKS = { array_demo: "stop-early", string_demo: "capitals", oddeven_split: "report-in-words" };
const STRING_RESULTS = "6\nCDE\nBCDEF\nBwxyzEF\n";
const PROMPT = "Put string: ";
const MiB = 1024 * 1024;

// A deterministic input of at least `size` bytes: pseudo-random 32-bit
// integers, ten to a line, ending in a separator, so that copies of it
// joined are an input too.
function largeInput(size) {
  let seed = 2463534242;
  const parts = [];
  let length = 0;
  for (let i = 0; length < size; i++) {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    seed >>>= 0;
    const part = `${seed | 0}${i % 10 === 9 ? "\n" : " "}`;
    parts.push(part);
    length += part.length;
  }
  return Buffer.from(parts.join(""));
}

// FNV-1a of bytes; the page computes the same on what the program wrote.
function fnv(bytes) {
  let hash = 0x811c9dc5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return hash;
}
const FNV_IN_PAGE = fnv.toString();

const LARGE = largeInput(16 * MiB);
const LARGE_NUMBERS = LARGE.toString().split(/\s+/).filter((word) => word !== "").map(Number);
const LARGE_EXPECTED = Object.fromEntries(
  [["odd", (n) => n % 2 !== 0], ["even", (n) => n % 2 === 0]].map(([name, wanted]) => {
    const bytes = Buffer.from(LARGE_NUMBERS.filter(wanted).map((n) => `${n} `).join(""));
    return [name, { size: bytes.length, fnv: fnv(bytes) }];
  }),
);

// The native program's time on the 16 MiB input, in milliseconds: the
// median of five runs, each timed from its start to its end, files and all,
// as the page's figure is; null where no native build is at hand.
const NATIVE = process.env.NATIVE_ODDEVEN_SPLIT ?? "";
function nativeSplitMilliseconds() {
  if (NATIVE === "" || !existsSync(NATIVE)) return null;
  const folder = mkdtempSync(join(tmpdir(), "native-split-"));
  try {
    writeFileSync(join(folder, "input.txt"), LARGE);
    const times = [];
    for (let run = 0; run < 6; run++) {
      const start = performance.now();
      const done = spawnSync(NATIVE, [], { cwd: folder, stdio: "ignore" });
      if (done.status !== 0) throw new Error(`${NATIVE} ended with ${done.status ?? done.signal}`);
      if (run > 0) times.push(performance.now() - start);  // the first warms the page cache
    }
    return times.sort((a, b) => a - b)[2];
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Files served in place of the site's, as a new version of the site would
// be: a path in the site to its bytes.
const served = new Map();
// Files whose answer stops part-way, as when the server goes away in the
// middle of a download: a path in the site to the number of bytes sent
// before the connection is closed (the whole length announced).
const cutShort = new Map();

// A precompiled header other than the site's, made as web/pch.mjs makes it
// (the same compiler and flags, gzip-compressed) of fewer standard headers:
// {header, pch, json}, the bytes of pch/std.hpp, pch/std.hpp.pch.gz and
// pch/std.json.
async function otherPrecompiledHeader() {
  const { createHash } = await import("node:crypto");
  const { runClang } = await import(join(ROOT, "node_modules/@yowasp/clang/gen/bundle.js"));
  const made = JSON.parse(readFileSync(join(SITE, "pch/std.json"), "utf8"));
  const header = "#include <iostream>\n";
  await runClang(null, {}, { fetchProgress: () => {} });
  const out = await runClang(
    ["clang++", ...made.flags, "--target=wasm32-wasip1", "-iquote", "/", "-Xclang", "-fno-pch-timestamp",
      "-x", "c++-header", ".pch/std.hpp", "-o", ".pch/std.hpp.pch"],
    { ".pch": { "std.hpp": header } }, { stdout: () => {}, stderr: () => {} });
  const { gzipSync } = await import("node:zlib");
  const pch = gzipSync(out[".pch"]["std.hpp.pch"]);
  const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");
  const json = JSON.stringify({ ...made, size: pch.length, sha256: { header: sha256(header), pch: sha256(pch) }, headers: ["iostream"] });
  return { header: Buffer.from(header), pch, json: Buffer.from(json), sha256: sha256(pch) };
}

// The site, and /large/N: the 16 MiB input repeated to N MiB.
let server;
let origin;
before(async () => {
  server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const large = /^\/large\/(\d+)$/.exec(path);
    if (large !== null) {
      response.writeHead(200, { "Content-Type": "text/plain" });
      for (let copies = Number(large[1]) / 16; copies > 0; copies--) response.write(LARGE);
      response.end();
      return;
    }
    if (!path.startsWith(SUBPATH)) {
      response.writeHead(404).end();
      return;
    }
    const inSite = path.slice(SUBPATH.length);
    const file = normalize(join(SITE, inSite || "index.html"));
    if (!file.startsWith(SITE)) {
      response.writeHead(403).end();
      return;
    }
    let body;
    try {
      body = served.get(inSite) ?? readFileSync(file.endsWith("/") ? join(file, "index.html") : file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const type = TYPES[extname(file)] ?? "application/octet-stream";
    if (cutShort.has(inSite)) {
      response.writeHead(200, { "Content-Type": type, "Content-Length": body.length });
      response.write(body.subarray(0, cutShort.get(inSite)), () => response.destroy());
      return;
    }
    response.writeHead(200, { "Content-Type": type });
    response.end(body);
  });
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  origin = `http://127.0.0.1:${server.address().port}`;
});
after(() => new Promise((closed) => server.close(closed)));

const scratch = mkdtempSync(join(tmpdir(), "playground-test-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

// How long a wait for the page may last: a minute on an idle machine, and
// as many more as there are runnable tasks per processor when the wait
// starts, so that a busy machine is not taken for a stuck page while a page
// that states nothing new still fails in bounded time.
const patience = () => 60000 * Math.max(1, loadavg()[0] / availableParallelism());

// Resolves to what `promise` does, or rejects once `ms` have passed: a
// driver that never answers fails its row rather than the whole run.
function within(ms, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`waited ${Math.round(ms / 1000)} s for ${what}`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Polls `fn` in the page until it returns something other than false,
// null or undefined, and returns that. `fn` throws where the page states
// that what is waited for will not come (its loading line or an editor's
// place says it failed): the wait ends at once, with the page's words.
async function waitFor(page, fn, arg, what = fn.toString()) {
  const limit = patience();
  const start = Date.now();
  for (;;) {
    const left = limit - (Date.now() - start);
    const value = await within(Math.max(left, 1000), page.evaluate(fn, arg), what);
    if (value !== false && value !== null && value !== undefined) return value;
    if (Date.now() - start > limit) throw new Error(`waited ${Math.round(limit / 1000)} s for ${what}`);
    await new Promise((wait) => setTimeout(wait, 50));
  }
}

// The longest wait of a 10 ms timer, first with the page idle for a
// second (the baseline), then while `work` (a function's source, run in
// the page) runs: {idle, busy, ...what work resolved to}.
async function timerGaps(page, work, arg) {
  return page.evaluate(async ({ source, given }) => {
    const longestDuring = async (task) => {
      let last = performance.now();
      let longest = 0;
      const timer = setInterval(() => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
      }, 10);
      const value = await task();
      clearInterval(timer);
      return { longest: Math.max(longest, performance.now() - last), value };
    };
    const idle = await longestDuring(() => new Promise((done) => setTimeout(done, 1000)));
    const busy = await longestDuring(() => new Function(`return (${source})`)()(given));
    return { idle: idle.longest, busy: busy.longest, ...busy.value };
  }, { source: work.toString(), given: arg ?? null });
}

// The page answers through `work`: a 10 ms timer never waits longer than
// GAP_LIMIT (or the engine's own, engines.mjs), or GAP_RATIO times its longest wait with the page idle where
// the machine is that busy; GAP_LIMIT grows, as the waits for the page do,
// with the runnable tasks per processor (a page's thread that other work
// keeps from a processor has not frozen). Over it, the measure is taken once
// more before the check fails, since one stall of a shared machine is not
// the page's.
const GAP_LIMIT = 100;
const GAP_RATIO = 4;
async function answersThrough(page, work, arg, what, gapLimit = GAP_LIMIT) {
  let measured;
  let limit;
  for (let attempt = 0; attempt < 2; attempt++) {
    const busyness = Math.max(1, loadavg()[0] / availableParallelism());
    measured = await timerGaps(page, work, arg);
    limit = Math.max(gapLimit * busyness, GAP_RATIO * measured.idle);
    if (measured.busy <= limit) return measured;
  }
  assert.fail(`${what}: a 10 ms timer waited ${measured.busy.toFixed(0)} ms (limit ${limit.toFixed(0)} ms, ` +
    `idle ${measured.idle.toFixed(0)} ms), twice`);
}

// The page is ready once its loading line says so; a line that states a
// failure instead ends the wait.
const isReady = () => {
  const loading = document.getElementById("loading");
  if (loading.classList.contains("failed") && !loading.textContent.startsWith("Ready")) {
    throw new Error(`the page says: ${loading.textContent}`);
  }
  return window.playground?.readyAt != null && loading.textContent.startsWith("Ready");
};

// Waits until the editor of `program` is open; where the page says its
// sources could not be loaded, fails at once with the page's words.
const editorOpen = (page, program) =>
  waitFor(page, async (p) => {
    if (document.querySelector(`#${p} .editor`)?.editorView !== undefined) return true;
    const place = document.querySelector(`#${p} .workbench`).textContent;
    if (place.startsWith("Could not load")) throw new Error(`the page says: ${place}`);
    return null;
  }, program, `the editor of ${program} to open`);

// What the terminal of string_demo shows, one string per row, trailing
// blanks removed, and the empty rows at its end dropped.
async function terminalText() {
  const rows = Array.from(document.querySelectorAll("#string_demo .xterm-rows > div"), (div) =>
    div.textContent.replace(/\u00a0/g, " ").trimEnd());
  while (rows.length > 0 && rows.at(-1) === "") rows.pop();
  return rows.join("\n");
}

// Waits until the terminal shows `expected` (xterm.js draws what it is
// given at its next frame), then checks it.
async function expectTerminal(page, expected) {
  let shown;
  for (const start = Date.now(); Date.now() - start < 10000; await new Promise((wait) => setTimeout(wait, 50))) {
    shown = await page.evaluate(terminalText);
    if (shown === expected) break;
  }
  assert.equal(shown, expected);
}

const statusOf = async (program) =>
  document.querySelector(`#${program} .status`).textContent;
const waitForStatus = async (page, program, pattern) => {
  try {
    return await waitFor(page, async ({ program, source }) => {
      const text = document.querySelector(`#${program} .status`).textContent;
      return new RegExp(source).test(text) ? text : null;
    }, { program, source: pattern.source }, `${program}'s status to match ${pattern}`);
  } catch (error) {
    error.message += `; it is ${JSON.stringify(await page.evaluate(statusOf, program))}`;
    throw error;
  }
};

// Runs cases through window.playground.run in the page; every byte string
// crosses as a latin1 string.
async function runInPage(page, cases) {
  return page.evaluate(async (runs) => {
    const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
    const text = (data) => Array.from(data, (b) => String.fromCharCode(b)).join("");
    const done = [];
    for (const { program, args, stdin, files } of runs) {
      const result = await window.playground.run(program, {
        args,
        stdin: stdin == null ? undefined : bytes(stdin),
        files: Object.fromEntries(Object.entries(files ?? {}).map(([name, data]) => [name, bytes(data)])),
      });
      done.push({
        status: result.status,
        stdout: text(result.stdout),
        stderr: text(result.stderr),
        files: Object.fromEntries(Object.entries(result.files).map(([name, data]) => [name, text(data)])),
      });
    }
    return done;
  }, cases.map(({ expected, ...run }) => run));
}

// The cases that window.playground.run must give byte for byte as the
// native programs do, served and from disk.
const err = (text) => `oddeven_split: ${text}\n`;
const split = (input, odd, even, status, stderr = "") => ({
  program: "oddeven_split",
  files: input === null ? { "odd.dat": "stale" } : { "input.txt": input },
  expected: { status, stdout: "", stderr, files: { ...(input === null ? {} : { "input.txt": input }), "odd.dat": odd, "even.dat": even } },
});
const typed = (line, shown) => ({
  program: "string_demo",
  stdin: line,
  expected: { status: 0, stdout: STRING_RESULTS + PROMPT + shown, stderr: "", files: {} },
});
const RUN_CASES = [
  { program: "array_demo", expected: { status: 0, stdout: TRANSCRIPT, stderr: "", files: {} } },
  typed("Hello\n", "Hello\nHeill\n"),
  typed("", "\n\n"),
  typed("Q\n", "Q\nQ\n"),
  typed("abcd\n", "abcd\nabill\n"),
  typed("123456789\n", "123456789\n12ill6789\n"),
  typed("abcdefghijkl\n", "abcdefghi\nabillfghi\n"),
  typed("\ta\tb\n", "\ta\tb\n\taill\n"),
  typed("Hello", "Hello\nHeill\n"),
  typed("ab\ncd\n", "ab\nabill\n"),
  split("1 2 3 4 5", "1 3 5 ", "2 4 ", 0),
  split("-7 0 -8 +6 007", "-7 7 ", "0 -8 6 ", 0),
  split("3 x 4", "3 ", "", 1, err("input.txt:1:3: not an integer")),
  split("12abc 7", "", "12 ", 1, err("input.txt:1:3: not an integer")),
  split("1 2147483648", "1 ", "", 1, err("input.txt:1:3: integer out of range")),
  split(null, "", "", 1, err("input.txt: No such file or directory")),
  {
    program: "oddeven_split",
    args: ["--version"],
    expected: { status: 0, stdout: "oddeven_split 1.0.0\n", stderr: "", files: {} },
  },
  {
    program: "string_demo",
    args: ["extra"],
    expected: {
      status: 2, stdout: "", stderr: "string_demo: unexpected argument 'extra'\nTry 'string_demo --help'.\n", files: {},
    },
  },
];

async function expectRunCases(page) {
  const results = await runInPage(page, RUN_CASES);
  for (const [i, { expected, ...run }] of RUN_CASES.entries()) {
    assert.deepEqual(results[i], expected, JSON.stringify(run));
  }
}

// A compiler download cut short, then the server mended: the check of that
// name below, in `page`, a ready page of the served site.
async function downloadCutShort(page) {
  // The compiler's largest file, cut after 4 MiB of its 22 MB.
  const file = "vendor/clang/llvm.core.wasm.gz";
  // The bytes a first Build fetches: the compiler's, compressed, and the
  // precompiled header's, fetched beside them.
  const compressed = JSON.parse(readFileSync(join(SITE, "vendor/clang/files.json"), "utf8")).gzip;
  const header = JSON.parse(readFileSync(join(SITE, "pch/std.json"), "utf8"));
  const total = (Object.values(compressed).reduce((sum, size) => sum + size, 0) + header.size +
    statSync(join(SITE, header.header)).size) / 1e6;
  const keptUrls = () => page.evaluate(async () => (await (await caches.open("compiler-v2")).keys()).map((request) => request.url));
  const build = async () => {
    await page.evaluate(async () => document.querySelector("#array_demo [data-action=build]").focus());
    await page.press("Enter");
  };
  const built = () => waitFor(page, async () => {
    const text = document.querySelector("#array_demo .build-status").textContent;
    return /^(Built|The build failed|The page could not build|Build stopped)/.test(text) ? text : null;
  }, null, "array_demo's build to end");
  await page.click("#array_demo details.source summary");
  await editorOpen(page, "array_demo");
  // As at a first visit: nothing of the compiler kept.
  await page.evaluate(async () => caches.delete("compiler-v2"));
  cutShort.set(file, 4 * MiB);
  let said;
  try {
    await build();
    said = await built();
  } finally {
    cutShort.clear();
  }
  const arrived = Number(/ after ([\d.]+) MB of /.exec(said)?.[1]);
  assert.equal(said, "The page could not build array_demo: the compiler could not be fetched: the connection broke " +
    `after ${arrived.toFixed(1)} MB of ${total.toFixed(1)} MB; the next Build fetches it again.`);
  // The bytes counted as they reached the page: what the browser passed on
  // of the 4 MiB before the connection closed, and the files before it.
  assert.ok(arrived < total, said);
  assert.deepEqual((await keptUrls()).filter((url) => url.includes("/llvm.core.wasm?")), []);
  assert.deepEqual(await page.evaluate(async () => [
    document.querySelector("#array_demo [data-action=build]").disabled,
    document.querySelector("#array_demo progress").hidden,
  ]), [false, true]);

  // The server mended: the next Build fetches the compiler again.
  await build();
  assert.match(await built(), /^Built in [\d.]+ s \(0 errors, 0 warnings\); Run runs this build\.$/);
  assert.ok((await keptUrls()).some((url) => url.includes("/llvm.core.wasm?sha256=")));
  await page.click("#array_demo [data-action=run]");
  await waitForStatus(page, "array_demo", /^Exit status 0/);
  assert.deepEqual(await page.evaluate(async () => [
    document.querySelector("#array_demo pre.stdout").textContent,
    document.querySelector("#array_demo .runs").textContent.startsWith("Run runs your build of"),
  ]), [TRANSCRIPT, true]);
  await page.evaluate(async () => window.playground.reset("array_demo"));
}

// The checks, each on a fresh page. `open(query)` opens the served site
// (query: what follows its path) and waits until it is ready.
const CHECKS = {
  async "loads its programs, says how long that took, and logs nothing"({ open, engine, figures }) {
    const page = await open();
    const { readyAt, fetched } = await page.evaluate(async () => ({
      readyAt: window.playground.readyAt,
      fetched: performance.getEntriesByType("resource").reduce((sum, entry) => sum + entry.encodedBodySize,
        performance.getEntriesByType("navigation")[0]?.encodedBodySize ?? 0),
    }));
    figures.ready = `${readyAt.toFixed(0)} ms (${(fetched / 1024).toFixed(0)} KiB fetched)`;
    assert.equal(typeof readyAt, "number");
    assert.deepEqual(await page.evaluate(async () =>
      Array.from(document.querySelectorAll(".controls button"), (button) => `${button.textContent}: ${button.disabled}`)), [
      "Run array_demo: false", "Stop array_demo: true", "Link: false",
      "Run string_demo: false", "Stop string_demo: true", "End input (Ctrl-D): true", "Link: false",
      "Run oddeven_split: false", "Stop oddeven_split: true", "Example input.txt: false",
      "Empty the directory: false", "Link: false",
    ]);
    assert.equal(await page.evaluate(async () => window.playground.suspend), ENGINES[engine].suspends);
  },

  async "array_demo: Run from the keyboard, then its transcript, empty stderr and status 0"({ open }) {
    const page = await open();
    await page.evaluate(async () => document.querySelector("#array_demo [data-action=run]").focus());
    await page.press("Enter");
    await waitForStatus(page, "array_demo", /^Exit status 0/);
    assert.deepEqual(await page.evaluate(async () => [
      document.querySelector("#array_demo pre.stdout").textContent,
      document.querySelector("#array_demo pre.stderr").textContent,
    ]), [TRANSCRIPT, ""]);
  },

  async "string_demo: its prompt, a typed line, Ctrl-D and the button, in each input mode the engine has"({ open, engine }) {
    // Where the engine can suspend a program, the other way is tried too.
    for (const query of ENGINES[engine].suspends ? ["", "?input=rerun"] : [""]) {
      const page = await open(query);
      const started = async () => {
        await page.click("#string_demo [data-action=run]");
        await waitFor(page, async () => document.querySelector("#string_demo .xterm-rows").textContent.includes("Put string:"));
      };
      await started();
      await expectTerminal(page, `${STRING_RESULTS}${PROMPT}`.trimEnd());
      assert.match(await page.evaluate(statusOf, "string_demo"), /^Running/);
      // The keyboard is not trapped: Escape, then Tab, leaves the terminal.
      const inTerminal = () => page.evaluate(async () =>
        document.activeElement === document.querySelector("#string_demo .xterm-helper-textarea"));
      assert.ok(await inTerminal());
      await page.press("Escape");
      await page.press("Tab");
      assert.ok(!(await inTerminal()));
      await page.evaluate(async () => document.querySelector("#string_demo .xterm-helper-textarea").focus());
      await page.type("Hello, world");
      await page.press("Backspace");
      await page.press("Enter");
      await waitForStatus(page, "string_demo", /^Exit status 0/);
      await expectTerminal(page, `${STRING_RESULTS}${PROMPT}Hello, worl\nHello, wo\nHeill, wo`);

      // Ctrl-D at once: the end of input, read as an empty line.
      await started();
      await page.press("Control+D");
      await waitForStatus(page, "string_demo", /^Exit status 0/);
      await expectTerminal(page, `${STRING_RESULTS}${PROMPT}`.trimEnd());

      // Text, then the button: the text is sent unended, then the input ends.
      // As at a terminal, the program's line follows the echo on its row.
      await started();
      await page.type("Hi");
      await page.click("#string_demo [data-action=eof]");
      await page.click("#string_demo [data-action=eof]");
      await waitForStatus(page, "string_demo", /^Exit status 0/);
      await expectTerminal(page, `${STRING_RESULTS}${PROMPT}HiHi\nHiill`);

      // Stop while it waits for a line: the run ends, its output stays.
      await started();
      await page.click("#string_demo [data-action=stop]");
      await waitForStatus(page, "string_demo", /^Stopped/);
      await expectTerminal(page, `${STRING_RESULTS}${PROMPT}`.trimEnd());
    }
  },

  async "oddeven_split: the example, an edit, an upload, a missing input.txt, downloads"({ open }) {
    const page = await open();
    const shown = () => page.evaluate(async () => ({
      input: document.getElementById("input-text").value,
      files: Object.fromEntries(Array.from(document.querySelectorAll("#oddeven_split .files li"), (item) => [
        item.querySelector("code").textContent,
        item.querySelector("pre")?.textContent ?? null,
      ])),
      stdout: document.querySelector("#oddeven_split pre.stdout").textContent,
      stderr: document.querySelector("#oddeven_split pre.stderr").textContent,
    }));
    const run = async (status) => {
      await page.click("#oddeven_split [data-action=run]");
      await waitForStatus(page, "oddeven_split", new RegExp(`^Exit status ${status}`));
    };
    const example = readFileSync(EXAMPLE, "utf8");
    assert.equal((await shown()).input, example);
    await run(0);
    assert.deepEqual(await shown(), {
      input: example,
      files: { "even.dat": "12 0 8 -16 -2147483648 10 ", "input.txt": null, "odd.dat": "7 -3 41 2147483647 5 " },
      stdout: "",
      stderr: "",
    });
    // Each Download link gives the file, under its name.
    assert.deepEqual(await page.evaluate(async () => {
      const link = document.querySelector('a[aria-label="Download even.dat"]');
      return [link.download, await (await fetch(link.href)).text()];
    }), ["even.dat", "12 0 8 -16 -2147483648 10 "]);

    await page.evaluate(async () => {
      const field = document.getElementById("input-text");
      field.value = "3 x 4";
      field.dispatchEvent(new Event("input"));
    });
    await run(1);
    assert.deepEqual(await shown(), {
      input: "3 x 4",
      files: { "even.dat": "", "input.txt": null, "odd.dat": "3 " },
      stdout: "",
      stderr: "oddeven_split: input.txt:1:3: not an integer\n",
    });

    const upload = join(scratch, "numbers.txt");
    writeFileSync(upload, "-7 0 -8 +6 007\n");
    await page.upload("#input-upload", upload);
    // The page reads the chosen file asynchronously.
    await waitFor(page, async () => document.getElementById("input-text").value !== "3 x 4");
    await run(0);
    assert.deepEqual((await shown()).files, { "even.dat": "0 -8 6 ", "input.txt": null, "odd.dat": "-7 7 " });
    assert.equal((await shown()).input, "-7 0 -8 +6 007\n");

    // Without input.txt, the outputs left by the run before are emptied.
    await page.click('button[aria-label="Delete input.txt"]');
    await run(1);
    assert.deepEqual(await shown(), {
      input: "",
      files: { "even.dat": "", "odd.dat": "" },
      stdout: "",
      stderr: "oddeven_split: input.txt: No such file or directory\n",
    });
  },

  async "a run that cannot be handed to its worker ends, said, and Run works again"({ browser }) {
    // A page of its own: the failure is logged to its console, as it should be.
    const page = await browser.open(`${origin}${SUBPATH}`);
    try {
      await waitFor(page, isReady, null, "the page to be ready");
      await page.evaluate(async () => {
        const post = Worker.prototype.postMessage;
        Worker.prototype.postMessage = function (data, transfer) {
          if (data?.type !== "run") return post.call(this, data, transfer);
          Worker.prototype.postMessage = post;
          throw new DOMException("a stand-in for a message that cannot be cloned", "DataCloneError");
        };
      });
      await page.evaluate(async () => document.querySelector("#array_demo [data-action=run]").click());
      await waitForStatus(page, "array_demo", /^The page could not run array_demo: the page could not hand the run of array_demo to its worker: a stand-in/);
      assert.deepEqual(await page.evaluate(async () =>
        ["run", "stop"].map((action) => document.querySelector(`#array_demo [data-action=${action}]`).disabled)), [false, true]);
      await page.evaluate(async () => document.querySelector("#array_demo [data-action=run]").click());
      await waitForStatus(page, "array_demo", /^Exit status 0/);
      assert.equal((await page.messages()).length, 1);
    } finally {
      await page.close();
    }
  },

  async "oddeven_split: Stop ends a long run, which leaves the directory as it was"({ open }) {
    const page = await open();
    const large = join(scratch, "large.txt");
    writeFileSync(large, Buffer.concat(Array(8).fill(LARGE)));
    await page.upload("#input-upload", large);
    await waitFor(page, async () => document.getElementById("input-text").readOnly);
    const before = await page.evaluate(async () => document.querySelector("#oddeven_split .files").textContent);
    await page.click("#oddeven_split [data-action=run]");
    await waitForStatus(page, "oddeven_split", /^Running oddeven_split/);
    await page.click("#oddeven_split [data-action=stop]");
    const stopped = await waitForStatus(page, "oddeven_split", /^Stopped after \d+ ms/);
    assert.match(stopped, /working directory is as it was before the run/);
    assert.equal(await page.evaluate(async () => document.querySelector("#oddeven_split .files").textContent), before);
    assert.deepEqual(await page.evaluate(async () => [
      document.querySelector("#oddeven_split [data-action=run]").disabled,
      document.querySelector("#oddeven_split [data-action=stop]").disabled,
    ]), [false, true]);
    // And the next run is whole.
    await page.click("#oddeven_split [data-action=example]");
    await page.click("#oddeven_split [data-action=run]");
    await waitForStatus(page, "oddeven_split", /^Exit status 0/);
  },

  async "each program's sources, one click away, are the checkout's, main.cpp first; scrolling past an open editor moves nothing"({ open }) {
    const page = await open();
    for (const program of ["array_demo", "oddeven_split", "string_demo"]) {
      await page.click(`#${program} details.source summary`);
      await editorOpen(page, program);
      const shown = await page.evaluate(async (p) => ({
        text: document.querySelector(`#${p} .editor`).editorView.state.doc.toString(),
        tabs: Array.from(document.querySelectorAll(`#${p} .file-tabs button`), (tab) => tab.dataset.path),
      }), program);
      assert.equal(shown.text, readFileSync(join(ROOT, program, "main.cpp"), "utf8"), program);
      assert.equal(shown.tabs[0], `${program}/main.cpp`);
      assert.ok(shown.tabs.includes("common/command_line.hpp"), program);
      if (program === "oddeven_split") {
        assert.ok(shown.tabs.includes("oddeven_split/kernels/simd128_kernel.hpp"), shown.tabs.join(" "));
      }
    }
    // The page scrolled from top to bottom and back, a frame or two at each
    // step: each editor keeps its height, so nothing below one moves under
    // the pointer (a click aimed at a summary below an editor that had
    // corrected its estimated height landed on what was there before).
    const moved = await page.evaluate(async () => {
      const frames = () => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
      const where = () => Array.from(document.querySelectorAll("section.program, footer"),
        (box) => Math.round(box.getBoundingClientRect().top + window.scrollY));
      window.scrollTo(0, 0);
      await frames();
      const first = where();
      const found = [];
      const bottom = document.documentElement.scrollHeight;
      for (const y of [...Array(16).keys()].map((step) => (bottom * step) / 15).concat([bottom / 2, 0])) {
        window.scrollTo(0, y);
        await frames();
        const now = where();
        if (now.join() !== first.join()) found.push(`at ${Math.round(y)}: ${first.join(" ")} became ${now.join(" ")}`);
      }
      return found;
    });
    assert.deepEqual(moved, []);
  },

  async "window.playground.run gives the native bytes"({ open }) {
    await expectRunCases(await open());
  },

  async "window.playground.run splits 16 MiB, and says how long it took, beside the native program"({ open, figures }) {
    const page = await open();
    const measured = await page.evaluate(async ({ url, fnvSource }) => {
      const fnv = new Function(`return (${fnvSource})`)();
      const input = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const directory = new window.playground.WorkingDirectory({ "input.txt": input });
      const times = [];
      let result;
      for (let run = 0; run < 6; run++) {
        const start = performance.now();
        // The outputs of the run before deleted, as Delete in the page
        // does: the directory's memory for the next runs, and each run
        // given input.txt alone.
        directory.delete("odd.dat");
        directory.delete("even.dat");
        result = await window.playground.run("oddeven_split", { directory });
        times.push(performance.now() - start);
      }
      const file = (name) => ({ size: directory.sizeOf(name), fnv: fnv(directory.read(name)) });
      return {
        first: times[0],
        milliseconds: times.slice(1).sort((a, b) => a - b)[2],
        bytes: input.byteLength,
        status: result.status,
        stderr: new TextDecoder().decode(result.stderr),
        stdout: result.stdout.byteLength,
        names: directory.names(),
        input: fnv(directory.read("input.txt")) === fnv(input),
        odd: file("odd.dat"),
        even: file("even.dat"),
      };
    }, { url: `${origin}/large/16`, fnvSource: FNV_IN_PAGE });
    figures["16 MiB split"] = `${measured.milliseconds.toFixed(0)} ms (first run ${measured.first.toFixed(0)} ms)`;
    const native = nativeSplitMilliseconds();
    figures["page / native"] =
      native === null
        ? "no native build"
        : `${(measured.milliseconds / native).toFixed(2)}x, first run ${(measured.first / native).toFixed(2)}x (native ${native.toFixed(0)} ms)`;
    assert.equal(measured.bytes, LARGE.length);
    assert.deepEqual({ ...measured, milliseconds: 0, first: 0 }, {
      milliseconds: 0, first: 0, bytes: LARGE.length, status: 0, stderr: "", stdout: 0,
      names: ["even.dat", "input.txt", "odd.dat"], input: true, ...LARGE_EXPECTED,
    });
  },

  async "window.playground.run: plain files stay the caller's; a working directory is updated in place, keeping what changed during the run"({ open }) {
    const page = await open();
    const seen = await page.evaluate(async ({ url, fnvSource }) => {
      const fnv = new Function(`return (${fnvSource})`)();
      const text = (bytes) => new TextDecoder().decode(bytes);
      const numbers = (count, first) => Array.from({ length: count }, (_, i) => first + i).join(" ");
      const expected = (count, first) => {
        const all = numbers(count, first).split(" ").map(Number);
        return JSON.stringify({
          "even.dat": all.filter((n) => n % 2 === 0).map((n) => `${n} `).join(""),
          "input.txt": numbers(count, first),
          "odd.dat": all.filter((n) => n % 2 !== 0).map((n) => `${n} `).join(""),
        });
      };
      const shown = (files) => JSON.stringify(Object.fromEntries(Object.entries(files).sort().map(([name, bytes]) => [name, text(bytes)])));
      // A plain run's files, held through the runs below, and the bytes it was given.
      const given = new TextEncoder().encode(numbers(40000, 1));
      const held = await window.playground.run("oddeven_split", { files: { "input.txt": given } });
      // A directory run again and again, its outputs of another size each
      // time: each run's replace those before, whose memory the next runs
      // write into. What it hands out (a read) is a copy.
      const directory = new window.playground.WorkingDirectory();
      const runs = [];
      let copy;
      for (const [count, first] of [[30000, 7], [20000, 2], [50000, 3], [30000, 5], [60000, 4]]) {
        directory.write("input.txt", numbers(count, first));
        const result = await window.playground.run("oddeven_split", { directory });
        runs.push([result.status, Object.hasOwn(result, "files"), shown(directory.files()) === expected(count, first)]);
        copy ??= directory.read("odd.dat");
      }
      // input.txt typed anew and odd.dat deleted while a 16 MiB split goes:
      // both stay so, and even.dat is the run's.
      directory.write("input.txt", new Uint8Array(await (await fetch(url)).arrayBuffer()));
      let ended = false;
      const running = window.playground.run("oddeven_split", { directory }).then(() => {
        ended = true;
      });
      await new Promise((started) => setTimeout(started, 0));
      const changedBeforeTheEnd = !ended;
      directory.write("input.txt", "1 2");
      directory.delete("odd.dat");
      await running;
      return {
        runs,
        changedBeforeTheEnd,
        during: {
          names: directory.names(),
          input: text(directory.read("input.txt")),
          even: { size: directory.sizeOf("even.dat"), fnv: fnv(directory.read("even.dat")) },
        },
        copy: text(copy) === JSON.parse(expected(30000, 7))["odd.dat"],
        held: shown(held.files) === expected(40000, 1) && held.files["input.txt"] === given,
        given: text(given) === numbers(40000, 1),
      };
    }, { url: `${origin}/large/16`, fnvSource: FNV_IN_PAGE });
    assert.deepEqual(seen, {
      runs: Array(5).fill([0, false, true]),
      changedBeforeTheEnd: true,
      during: { names: ["even.dat", "input.txt"], input: "1 2", even: LARGE_EXPECTED.even },
      copy: true,
      held: true,
      given: true,
    });
  },

  async "the page answers through a 48 MiB split, and a 256 MiB split stops within a second of its abort"({ open, figures }) {
    const page = await open();
    // The timer's waits while the split runs, against the idle page's. The
    // input is fetched before the timer starts: reading a 48 MiB response
    // into an ArrayBuffer holds WebKit's page thread for 0.1 to 1 s, and
    // that is the test's own work, not the page's.
    await page.evaluate(async ({ origin }) => {
      window.testInput = { "input.txt": new Uint8Array(await (await fetch(`${origin}/large/48`)).arrayBuffer()) };
    }, { origin });
    const gaps = await answersThrough(page, async () => {
      const split = await window.playground.run("oddeven_split", { files: window.testInput });
      return { status: split.status };
    }, null, "a 48 MiB split");
    await page.evaluate(() => delete window.testInput);
    const measured = await page.evaluate(async ({ origin }) => {
      const input = async (size) => ({ "input.txt": new Uint8Array(await (await fetch(`${origin}/large/${size}`)).arrayBuffer()) });
      // An abort half a second into a 256 MiB split.
      const files = await input(256);
      const controller = new AbortController();
      const start = performance.now();
      let aborted;
      setTimeout(() => {
        aborted = performance.now();
        controller.abort();
      }, 500);
      const outcome = await window.playground.run("oddeven_split", { files, signal: controller.signal }).then(
        () => ({ ended: "resolved" }),
        (error) => ({ ended: error.name, message: error.message }));
      const stopped = performance.now();
      // The page runs the next program as before.
      const next = await window.playground.run("oddeven_split", { files: { "input.txt": "1 2" } });
      return {
        ...outcome,
        latency: aborted === undefined ? null : stopped - aborted,
        ranFor: stopped - start,
        next: [next.status, new TextDecoder().decode(next.files["odd.dat"])],
      };
    }, { origin });
    figures["48 MiB split, longest timer gap"] = `${gaps.busy.toFixed(0)} ms (idle ${gaps.idle.toFixed(0)} ms)`;
    figures["256 MiB split, abort to AbortError"] = `${measured.latency?.toFixed(0)} ms`;
    assert.equal(gaps.status, 0);
    assert.equal(measured.ended, "AbortError", JSON.stringify(measured));
    assert.ok(measured.latency < 1000, JSON.stringify(measured));
    assert.deepEqual(measured.next, [0, "1 "]);
  },

  async "Link: a case in a URL reopens the page with it; too large a case is refused"({ open }) {
    let page = await open();
    const links = await page.evaluate(async () => {
      // Random digits: what compression cannot make small.
      let seed = 1;
      const digits = Array.from({ length: 40000 }, () => {
        seed = (seed * 48271) % 2147483647;
        return seed % 10;
      }).join("");
      const tooLarge = await window.playground.link({ program: "oddeven_split", files: { "input.txt": digits } })
        .then((url) => `made ${url.length}`, (error) => `${error.name}: ${error.message}`);
      return {
        split: await window.playground.link({ program: "oddeven_split", files: { "input.txt": "5 -6 7\n", "odd.dat": "\u00ff" } }),
        typed: await window.playground.link({ program: "string_demo", stdin: "Hello\n" }),
        tooLarge,
      };
    });
    assert.match(links.tooLarge, /^RangeError: This case is too large for a link/);
    // The Link button gives the same URL for the case on the page.
    await page.evaluate(async () => {
      const field = document.getElementById("input-text");
      field.value = "5 -6 7\n";
      field.dispatchEvent(new Event("input"));
    });
    await page.click("#oddeven_split [data-action=link]");
    const fromButton = await waitFor(page, async () => document.querySelector("#oddeven_split .link input")?.value);
    assert.equal(fromButton, await page.evaluate(async () =>
      window.playground.link({ program: "oddeven_split", files: { "input.txt": "5 -6 7\n" } })));
    assert.match(fromButton, /#case=v2\.[A-Za-z0-9_-]+$/);

    page = await open(links.split.slice(links.split.indexOf("#")));
    assert.deepEqual(await page.evaluate(async () => [
      document.getElementById("input-text").value,
      Array.from(document.querySelectorAll("#oddeven_split .files code"), (code) => code.textContent),
      document.querySelector('#oddeven_split pre[data-file="odd.dat"]').textContent,
    ]), ["5 -6 7\n", ["input.txt", "odd.dat"], "\u00ff"]);

    page = await open(links.typed.slice(links.typed.indexOf("#")));
    await waitForStatus(page, "string_demo", /^Exit status 0/);
    await expectTerminal(page, `${STRING_RESULTS}${PROMPT}Hello\nHello\nHeill`);

    // A link of the first format (base64url of the JSON, uncompressed) opens.
    const first = Buffer.from(JSON.stringify({ program: "oddeven_split", files: { "input.txt": "8 9\n" } })).toString("base64url");
    page = await open(`#case=${first}`);
    assert.equal(await page.evaluate(async () => document.getElementById("input-text").value), "8 9\n");

    // Edited sources travel with the case: opened, marked, not built.
    const main = readFileSync(join(ROOT, "array_demo/main.cpp"), "utf8");
    const edited = main.replace('"Bubble Sort:"', '"Sorted:"');
    const withEdits = await page.evaluate(async (text) =>
      window.playground.link({ program: "array_demo", edits: { "array_demo/main.cpp": text } }), edited);
    page = await open(withEdits.slice(withEdits.indexOf("#")));
    assert.deepEqual(await page.evaluate(async () => ({
      open: document.querySelector("#array_demo details.source").open,
      text: document.querySelector("#array_demo .editor").editorView.state.doc.toString(),
      changed: Array.from(document.querySelectorAll("#array_demo .file-tabs .changed"), (tab) => tab.dataset.path),
      runs: document.querySelector("#array_demo .runs").textContent,
    })), { open: true, text: edited, changed: ["array_demo/main.cpp"], runs: "Run runs the original program." });
    // The edits would outlive this page in the browser's storage: from the
    // keyboard, as in the build's check, so that the opening editor's
    // layout cannot move the button from under a click.
    await page.evaluate(async () => document.querySelector("#array_demo [data-action=reset-all]").focus());
    await page.press("Enter");
    assert.equal(await page.evaluate(async () => document.querySelector("#array_demo .file-tabs .changed")), null);
  },

  async "screenshots, wide and at a phone's width, with nothing wider than the screen"({ open, engine }) {
    const page = await open();
    // Each result moves what is below it: one click after the other's result.
    await page.click("#array_demo [data-action=run]");
    await waitForStatus(page, "array_demo", /^Exit status 0/);
    await page.click("#oddeven_split [data-action=run]");
    await waitForStatus(page, "oddeven_split", /^Exit status 0/);
    await page.click("#string_demo [data-action=run]");
    await waitFor(page, async () => document.querySelector("#string_demo .xterm-rows").textContent.includes("Put string:"));
    await page.type("Hello");
    await page.press("Enter");
    await waitForStatus(page, "string_demo", /^Exit status 0/);
    await expectTerminal(page, `${STRING_RESULTS}${PROMPT}Hello\nHello\nHeill`);
    // With an editor open, its file tabs and buttons, and a task open with
    // the teacher's form.
    await page.click("#oddeven_split details.source summary");
    await editorOpen(page, "oddeven_split");
    await page.click('#oddeven_split .task-list [data-task="report-in-words"]');
    await waitFor(page, async () => document.querySelector("#oddeven_split [data-action=check]")?.textContent === "Check the task");
    await page.evaluate(async () => {
      document.querySelector("#oddeven_split details.make-task").open = true;
      document.querySelector("#oddeven_split .task details.hint").open = true;
    });
    await page.screenshot(join(SCREENSHOTS, `playground-${engine}.png`));

    await page.resize(375, 812);
    await new Promise((wait) => setTimeout(wait, 300)); // the terminal refits itself to the narrower column
    await page.screenshot(join(SCREENSHOTS, `playground-${engine}-phone.png`));
    const widths = await page.evaluate(async () => ({
      page: document.documentElement.scrollWidth,
      screen: window.innerWidth,
      terminal: document.querySelector("#string_demo .xterm-screen").getBoundingClientRect().right,
    }));
    assert.ok(widths.page <= widths.screen, JSON.stringify(widths));
    assert.ok(widths.terminal <= widths.screen, JSON.stringify(widths));
    // Back to the wide window (WebKit's is shared by the pages after).
    await page.resize(1280, 900);
  },

  async "from disk: playground.html works, with the native bytes; the served site says what to do instead"({ browser, engine }) {
    const page = await browser.open(pathToFileURL(ONE_FILE).href);
    await waitFor(page, isReady, null, "playground.html to be ready");
    await expectRunCases(page);
    await page.click("#string_demo [data-action=run]");
    await waitFor(page, async () => document.querySelector("#string_demo .xterm-rows").textContent.includes("Put string:"));
    await page.type("Hello");
    await page.press("Enter");
    await waitForStatus(page, "string_demo", /^Exit status 0/);
    await expectTerminal(page, `${STRING_RESULTS}${PROMPT}Hello\nHello\nHeill`);
    await page.click("#array_demo details.source summary");
    await editorOpen(page, "array_demo");
    assert.equal(await page.evaluate(async () => document.querySelector("#array_demo .editor").editorView.state.doc.toString()),
      readFileSync(join(ROOT, "array_demo/main.cpp"), "utf8"));
    // The built-in tasks and their texts, and why checking one needs the
    // served site.
    assert.deepEqual(await page.evaluate(async () =>
      Array.from(document.querySelectorAll("#string_demo .task-list button"), (button) => button.textContent)),
    TASKS.string_demo.map((task) => task.title.replaceAll("`", "")));
    await page.click('#string_demo .task-list [data-task="twenty-bytes"]');
    assert.equal(await waitFor(page, async () => document.querySelector("#string_demo .task p")?.textContent),
      TASKS.string_demo[0].text.split("\n\n")[0].replaceAll("`", ""));
    assert.match(await page.evaluate(async () => document.querySelector("#string_demo .tasks").textContent),
      /Checking a task runs your build, and building needs the served site/);
    // No compiler in this file: Build says why and what to do.
    await page.click("#array_demo [data-action=build]");
    assert.match(await page.evaluate(async () => document.querySelector("#array_demo .build-status").textContent),
      /holds the editor but not the compiler.*http\.server/);
    assert.deepEqual(await page.messages(), [], `${engine}: console of playground.html`);
    await page.close();

    // The served site from disk: where the browser does not load its
    // modules from a file (most do not), the page says what to do instead;
    // where it does (Firefox, from the same folder, at times), it works.
    const site = await browser.open(pathToFileURL(join(SITE, "index.html")).href);
    const said = await waitFor(site, async () => {
      const text = document.getElementById("loading").textContent;
      return text.startsWith("Opened from a file") || text.startsWith("Ready") ? text : null;
    }, null, "the site opened from a file to be ready or to say what to do instead");
    if (said.startsWith("Ready")) assert.equal((await runInPage(site, [{ program: "array_demo" }]))[0].stdout, TRANSCRIPT);
    else assert.match(said, /Open playground.html instead/);
    await site.close();
  },

  async "a program of the list whose view exports no createView: the page names it and does not start"({ browser }) {
    // string_demo's view as it was before the views agreed on one name.
    const view = readFileSync(join(SITE, "views/string_demo.js"), "utf8");
    served.set("views/string_demo.js", view.replace("export function createView(", "export function createStringDemoView("));
    let page;
    try {
      page = await browser.open(`${origin}${SUBPATH}`);
      const said = await waitFor(page, async () => {
        const loading = document.getElementById("loading");
        return loading.classList.contains("failed") ? loading.textContent : null;
      }, null, "the page to refuse the program without a view");
      assert.equal(said, 'The programs could not be loaded: this page has no view for the program "string_demo". ' +
        "Serve this folder over HTTP (see the README).");
      assert.equal(await page.evaluate(async () => document.querySelector("#array_demo [data-action=run]").disabled), true);
    } finally {
      served.clear();
      await page?.close();
    }
  },

  async "a kept build comes back at the next visit, also where the page before was left with a write under way; one shown again finishes it"({ open, engine }) {
    // A page left for another may be kept in the browser's back/forward
    // cache (WebKit keeps the test's pages there): one kept there with a
    // transaction open held the store, and the next page's read of the kept
    // builds never answered. Here a 30 MB write is under way as the page
    // goes.
    const page = await open();
    const builtAt = await page.evaluate(async () => {
      const { keepBuild } = await import("./kept-builds.js");
      const wasm = new Uint8Array(await (await fetch("programs/array_demo.wasm")).arrayBuffer());
      const at = new Date();
      await keepBuild("array_demo", wasm, at, { "array_demo/main.cpp": "// kept" });
      keepBuild("string_demo", new Uint8Array(30e6), at, {}).catch(() => {});
      return at.toTimeString().slice(0, 5);
    });
    const again = await open();
    const restored = await within(patience(), again.evaluate(async () => {
      await window.playground.restored;
      const shown = {
        runs: document.querySelector("#array_demo .runs").textContent,
        stdout: new TextDecoder().decode((await window.playground.run("array_demo")).stdout),
        from: window.playground.builtFrom("array_demo"),
        // Thirty million zero bytes are no program: the original runs.
        string_demo: window.playground.builtFrom("string_demo"),
      };
      await window.playground.reset("array_demo");
      await window.playground.reset("string_demo");
      return shown;
    }), "the kept builds to be read back");
    assert.deepEqual(restored, {
      runs: `Run runs your build of ${builtAt}. Back to the original`,
      stdout: TRANSCRIPT,
      from: { "array_demo/main.cpp": "// kept" },
      string_demo: null,
    });

    // A page left so and shown again from that cache does what it had
    // stopped: the write is there at the next visit. (Chromium and Firefox
    // load the page anew when it is gone back to here, and lose a write
    // under way as it is left.)
    if (engine !== "webkit") return;
    await again.evaluate(async () => {
      const { keepBuild } = await import("./kept-builds.js");
      addEventListener("pageshow", (event) => (window.shownAgain = event.persisted));
      window.keeping = keepBuild("string_demo", new Uint8Array(30e6).fill(7), new Date(), {}).then(() => "kept", String);
      setTimeout(() => (location.href = "about:blank"));
    });
    await waitFor(again, async () => location.href === "about:blank", null, "the page to be left");
    await again.evaluate(async () => history.back());
    await waitFor(again, async () => window.keeping !== undefined, null, "the page to be shown again");
    assert.deepEqual(await within(patience(), again.evaluate(async () => ({
      shownAgain: window.shownAgain,
      keeping: await window.keeping,
    })), "the write to be done again"), { shownAgain: true, keeping: "kept" });
    const third = await open();
    assert.equal(await within(patience(), third.evaluate(async () => {
      const { keptBuilds } = await import("./kept-builds.js");
      const length = (await keptBuilds(["string_demo"])).string_demo?.wasm.length;
      await window.playground.reset("string_demo");
      return length;
    }), "the kept builds to be read back"), 30e6);
  },

  async "Build: array_demo unchanged, an edited label, a syntax error at its line and column, Reset, Stop, after a reload and prepared"({ open, figures, timings }) {
    const page = await open();
    const main = readFileSync(join(ROOT, "array_demo/main.cpp"), "utf8");
    const mainLines = main.split("\n");
    // Through window.playground: the first build fetches the compiler (from
    // this local server) and keeps it; the second is warm.
    const first = await page.evaluate(async () => {
      const built = await window.playground.build("array_demo", {});
      const run = await window.playground.run("array_demo");
      const sources = await window.playground.sources("array_demo");
      return { ...built, stdout: new TextDecoder().decode(run.stdout), paths: Object.keys(sources) };
    });
    assert.equal(first.ok, true, JSON.stringify(first.diagnostics));
    assert.deepEqual(first.diagnostics, []);
    assert.equal(first.stdout, TRANSCRIPT);
    assert.deepEqual(first.paths, ["array_demo/main.cpp", "common/command_line.hpp"]);
    const edited = await page.evaluate(async (text) => {
      const built = await window.playground.build("array_demo", { files: { "array_demo/main.cpp": text } });
      const run = await window.playground.run("array_demo");
      return { ...built, stdout: new TextDecoder().decode(run.stdout) };
    }, main.replace('"Bubble Sort:"', '"Sorted by bubbles:"'));
    figures["first build (compiler fetched)"] = `${(first.ms / 1000).toFixed(1)} s`;
    figures["warm build of array_demo"] = `${(edited.ms / 1000).toFixed(1)} s (${spentSaid(edited.spent)})`;
    timings.warm = edited.ms;
    assert.equal(edited.ok, true);
    assert.equal(edited.stdout, TRANSCRIPT.replace("Bubble Sort:", "Sorted by bubbles:"));

    // In the page: a syntax error typed into main.cpp, Build, the
    // diagnostic in the list and in the editor; a click on it moves the
    // cursor there. The build failed, so Run still runs the last good one.
    const line = mainLines.findIndex((text) => text.includes('"Array size:"')) + 1;
    await page.click("#array_demo details.source summary");
    await editorOpen(page, "array_demo");
    await page.evaluate(async (at) => {
      const view = document.querySelector("#array_demo .editor").editorView;
      const where = view.state.doc.line(at);
      view.dispatch({ changes: { from: where.from, insert: "    int broken = ;\n" } });
    }, line);
    assert.deepEqual(await page.evaluate(async () =>
      Array.from(document.querySelectorAll("#array_demo .file-tabs button"), (tab) => tab.getAttribute("aria-label"))),
    ["array_demo/main.cpp (changed)", "common/command_line.hpp"]);
    // From the keyboard, Ctrl-Enter in the editor (the editor settles its
    // layout after a change, which may move a button under a pointer's click).
    await page.evaluate(async () => document.querySelector("#array_demo .editor").editorView.focus());
    await page.press("Control+Enter");
    const failed = await waitFor(page, async () => {
      const text = document.querySelector("#array_demo .build-status").textContent;
      return text.startsWith("The build failed") ? text : null;
    }).catch(async (error) => {
      error.message += `; the status says ${JSON.stringify(await page.evaluate(async () =>
        document.querySelector("#array_demo .build-status").textContent))}`;
      throw error;
    });
    assert.match(failed, /1 error/);
    const diagnostic = await page.evaluate(async () => document.querySelector("#array_demo .diagnostics button").textContent);
    assert.match(diagnostic, new RegExp(`^array_demo/main\\.cpp:${line}:18: error: expected expression`));
    await page.evaluate(async () => document.querySelector("#array_demo .diagnostics button").focus());
    await page.press("Enter");
    // The editor draws the lines in view alone: the mark shows once there.
    assert.deepEqual(await page.evaluate(async () => [
      document.querySelectorAll("#array_demo .cm-lintRange-error").length,
      document.querySelectorAll("#array_demo .cm-lint-marker-error").length,
    ]), [1, 1]);
    // The cursor at the error, with lines of context above it in view; the
    // message shown under its line, without hovering.
    const cursor = async () => page.evaluate(async () => {
      const view = document.querySelector("#array_demo .editor").editorView;
      const head = view.state.selection.main.head;
      const at = view.state.doc.lineAt(head);
      const above = view.coordsAtPos(head).top - view.scrollDOM.getBoundingClientRect().top;
      return { at: [at.number, head - at.from + 1], linesAbove: Math.round(above / view.defaultLineHeight) };
    });
    const jumped = await cursor();
    assert.deepEqual(jumped.at, [line, 18]);
    assert.ok(jumped.linesAbove >= 3, JSON.stringify(jumped));
    assert.deepEqual(await page.evaluate(async () =>
      Array.from(document.querySelectorAll("#array_demo .cm-inline-message"), (shown) => shown.textContent)),
    ["error (column 18): expected expression"]);
    // F8 from the top of the file goes to it too.
    await page.evaluate(async () => {
      const view = document.querySelector("#array_demo .editor").editorView;
      view.dispatch({ selection: { anchor: 0 }, scrollIntoView: true });
      view.focus();
    });
    await page.press("F8");
    assert.deepEqual((await cursor()).at, [line, 18]);
    assert.match(await page.evaluate(async () => document.querySelector("#array_demo .runs").textContent), /your build of \d\d:\d\d/);

    // The edit is kept across a reload, and so is the last good build (the
    // edited label), said as before, once the browser's storage gives it
    // back (WebKit's may answer after the page is ready); Reset all gives
    // the original back.
    const builtAt = await page.evaluate(async () => window.playground.builtAt("array_demo").toTimeString().slice(0, 5));
    const again = await open();
    assert.deepEqual(await again.evaluate(async () => {
      await window.playground.restored;
      return {
        runs: document.querySelector("#array_demo .runs").textContent,
        stdout: new TextDecoder().decode((await window.playground.run("array_demo")).stdout),
        from: Object.keys(window.playground.builtFrom("array_demo")),
      };
    }), {
      runs: `Run runs your build of ${builtAt}. Back to the original`,
      stdout: TRANSCRIPT.replace("Bubble Sort:", "Sorted by bubbles:"),
      from: ["array_demo/main.cpp"],
    });
    // The first build after a reload takes the compiler from the browser's
    // cache, before the sources are opened (which would prepare it, below).
    const cold = await again.evaluate(async () => {
      const built = await window.playground.build("array_demo", {});
      return { ok: built.ok, ms: built.ms, spent: built.spent };
    });
    assert.equal(cold.ok, true);
    figures["first build after a reload"] = `${(cold.ms / 1000).toFixed(1)} s (${spentSaid(cold.spent)})`;
    timings.reload = cold.ms;
    await again.click("#array_demo details.source summary");
    await editorOpen(again, "array_demo");
    assert.ok(await again.evaluate(async () =>
      document.querySelector("#array_demo .editor").editorView.state.doc.toString().includes("int broken = ;")));
    // From the keyboard, as Build above: a pointer's click may land while
    // the opened editor still settles its layout.
    await again.evaluate(async () => document.querySelector("#array_demo [data-action=reset-all]").focus());
    await again.press("Enter");
    assert.equal(await again.evaluate(async () => document.querySelector("#array_demo .editor").editorView.state.doc.toString()), main);
    assert.equal(await again.evaluate(async () => document.querySelector("#array_demo .runs").textContent), "Run runs the original program.");
    assert.equal(await again.evaluate(async () => document.querySelector("#array_demo .file-tabs .changed")), null);

    // Stop ends a build at once.
    const reloaded = await again.evaluate(async () => {
      const built = await window.playground.build("array_demo", {});
      const controller = new AbortController();
      const stopping = window.playground.build("array_demo", { signal: controller.signal });
      setTimeout(() => controller.abort(), 100);
      const stopped = await stopping.then(() => "built", (error) => error.name);
      window.playground.reset("array_demo");
      const run = await window.playground.run("array_demo");
      return { ok: built.ok, ms: built.ms, stopped, stdout: new TextDecoder().decode(run.stdout) };
    });
    assert.deepEqual({ ...reloaded, ms: 0 }, { ok: true, ms: 0, stopped: "AbortError", stdout: TRANSCRIPT });

    // After another reload, the compiler prepared first, as opening the
    // sources does (loaded from the cache, the program built unseen), then
    // the first build; asked again, the answer is the same.
    const third = await open();
    const prepared = await third.evaluate(async () => {
      const ready = await window.playground.prepareBuild("array_demo");
      // A copy: a driver may not send one object twice.
      const again = { ...(await window.playground.prepareBuild("string_demo")) };
      const built = await window.playground.build("array_demo", {});
      const run = await window.playground.run("array_demo");
      window.playground.reset("array_demo");
      return { ready, again, ok: built.ok, ms: built.ms, spent: built.spent, stdout: new TextDecoder().decode(run.stdout) };
    });
    assert.deepEqual({ ...prepared, ready: prepared.ready.ready, again: null, ms: 0, spent: 0 },
      { ready: true, again: null, ok: true, ms: 0, spent: 0, stdout: TRANSCRIPT });
    assert.deepEqual(prepared.again, prepared.ready);
    figures["preparing the compiler after a reload"] = `${(prepared.ready.ms / 1000).toFixed(1)} s`;
    figures["first build after a reload, prepared"] = `${(prepared.ms / 1000).toFixed(1)} s (${spentSaid(prepared.spent)})`;
    timings.prepared = prepared.ms;
  },

  async "Edits belong to their program: stored, reset, moved from the old layout, opened from a link, followed in another tab, said when not stored"({ browser, open, engine }) {
    const shared = "common/command_line.hpp";
    const original = readFileSync(join(ROOT, shared), "utf8");
    const main = readFileSync(join(ROOT, "array_demo/main.cpp"), "utf8");
    const editsOfAll = async () => Object.fromEntries(await Promise.all(
      ["array_demo", "oddeven_split", "string_demo"].map(async (program) => [program, await window.playground.edits(program)])));
    const showEditor = async (page, program) => {
      await page.evaluate(async (name) => {
        document.querySelector(`#${name} details.source`).open = true;
      }, program);
      await waitFor(page, async (name) => document.querySelector(`#${name} .editor`)?.editorView !== undefined, program);
    };
    const typeInto = (page, program, path, text) => page.evaluate(async ({ program, path, text }) => {
      document.querySelector(`#${program} .file-tabs button[data-path="${path}"]`).click();
      const view = document.querySelector(`#${program} .editor`).editorView;
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    }, { program, path, text });
    const shownIn = (page, program) => page.evaluate(async (name) =>
      document.querySelector(`#${name} .editor`).editorView.state.doc.toString(), program);

    // An edit of the old layout, kept by path alone, goes to each program
    // that lists the file; one of a file no program lists is dropped, and
    // the editor says so.
    let page = await open();
    await page.evaluate(async ({ path }) => {
      localStorage.clear();
      localStorage.setItem(`playground-edit:${path}`, "// old edit\n");
      localStorage.setItem("playground-edit:gone/away.hpp", "// nobody's\n");
    }, { path: shared });
    page = await open();
    assert.deepEqual(await page.evaluate(editsOfAll), {
      array_demo: { [shared]: "// old edit\n" },
      oddeven_split: { [shared]: "// old edit\n" },
      string_demo: { [shared]: "// old edit\n" },
    });
    assert.deepEqual(await page.evaluate(async () => Object.keys(localStorage).filter((key) => key.startsWith("playground-edit:"))), []);
    await showEditor(page, "array_demo");
    assert.match(await page.evaluate(async () => document.querySelector("#array_demo .edit-note").textContent),
      /of gone\/away\.hpp, which no program is built from now, were dropped/);

    // Reset all in one program leaves the others' edits; an edit of the
    // shared file in one editor is that program's alone, after a reload too.
    await page.evaluate(async () => document.querySelector("#array_demo [data-action=reset-all]").click());
    await typeInto(page, "array_demo", shared, `// array_demo's\n${original}`);
    page = await open();
    assert.deepEqual(await page.evaluate(editsOfAll), {
      array_demo: { [shared]: `// array_demo's\n${original}` },
      oddeven_split: { [shared]: "// old edit\n" },
      string_demo: { [shared]: "// old edit\n" },
    });
    await page.evaluate(async () => {
      for (const program of ["oddeven_split", "string_demo"]) localStorage.removeItem(`playground-edits:${program}`);
    });

    // A link's edits replace the learner's, which are kept and come back
    // with a click; the link's become the stored edits, as if typed.
    const linked = main.replace('"Bubble Sort:"', '"Sorted:"');
    const link = await page.evaluate(async (text) =>
      window.playground.link({ program: "array_demo", edits: { "array_demo/main.cpp": text } }), linked);
    page = await open(link.slice(link.indexOf("#")));
    assert.deepEqual(await page.evaluate(async () => window.playground.edits("array_demo")), { "array_demo/main.cpp": linked });
    assert.equal(await shownIn(page, "array_demo"), linked);
    assert.match(await page.evaluate(async () => document.querySelector("#array_demo .edit-note").textContent),
      /^The link's edits replaced yours, which are kept: Restore my edits$/);
    await page.evaluate(async () => document.querySelector("#array_demo [data-action=restore-edits]").click());
    assert.deepEqual(await page.evaluate(async () => window.playground.edits("array_demo")), { [shared]: `// array_demo's\n${original}` });
    assert.equal(await shownIn(page, "array_demo"), main);

    // Two tabs on one program: what one types, the other shows, and says.
    if (engine !== "webkit") {
      const other = await browser.open(`${origin}${SUBPATH}`);
      try {
        await waitFor(other, isReady, null, "the second tab to be ready");
        await showEditor(other, "array_demo");
        await typeInto(page, "array_demo", "array_demo/main.cpp", `// typed in the first tab\n${main}`);
        assert.equal(await waitFor(other, async () => {
          const text = document.querySelector("#array_demo .editor").editorView.state.doc.toString();
          return text.startsWith("// typed in the first tab") ? text : null;
        }), `// typed in the first tab\n${main}`);
        assert.match(await other.evaluate(async () => document.querySelector("#array_demo .edit-note").textContent),
          /^Changed in another tab of this page, and shown here as it is now: array_demo\/main\.cpp\.$/);
        assert.deepEqual(await other.messages(), []);
      } finally {
        await other.close();
      }
    }

    // Storage full: the editor says once that edits will not outlive the
    // page, and they still serve it.
    const notStored = `// not stored\n${main}${"// and longer than before\n".repeat(100)}`;
    await page.evaluate(async () => {
      for (let size = 1 << 24, i = 0; size >= 1; ) {
        try {
          localStorage.setItem(`filler-${i++}`, "x".repeat(size));
        } catch {
          size >>= 1;
        }
      }
    });
    try {
      await typeInto(page, "array_demo", "array_demo/main.cpp", notStored);
      assert.equal(await page.evaluate(async () => document.querySelector("#array_demo .edit-note").textContent),
        "This browser does not let the page store your edits: they will not outlive this page.");
      assert.equal((await page.evaluate(async () => window.playground.edits("array_demo")))["array_demo/main.cpp"], notStored);
    } finally {
      await page.evaluate(async () => localStorage.clear());
    }
  },

  async "Builds take turns, from the API and the buttons; the linker's error is listed; a new precompiled header is fetched, one cut short not kept"({ open, engine, figures }) {
    const page = await open();
    const main = readFileSync(join(ROOT, "array_demo/main.cpp"), "utf8");
    // Two builds of two programs started at once through the API: the
    // second waits, and each runs its own program.
    const both = await page.evaluate(async (text) => {
      const decode = (bytes) => new TextDecoder().decode(bytes);
      const typed = "Hello\nthere\n";
      const original = decode((await window.playground.run("string_demo", { stdin: typed })).stdout);
      const waited = [];
      const built = await Promise.all(["array_demo", "string_demo"].map((program) =>
        window.playground.build(program, {
          files: program === "array_demo" ? { "array_demo/main.cpp": text } : {},
          onWaiting: () => waited.push(program),
        })));
      const array = decode((await window.playground.run("array_demo")).stdout);
      const string = decode((await window.playground.run("string_demo", { stdin: typed })).stdout);
      window.playground.reset("array_demo");
      window.playground.reset("string_demo");
      return { ok: built.map((result) => result.ok), waited, array, string, original };
    }, main.replace('"Bubble Sort:"', '"Sorted by bubbles:"'));
    assert.deepEqual(both.ok, [true, true]);
    assert.deepEqual(both.waited, ["string_demo"]);
    assert.equal(both.array, TRANSCRIPT.replace("Bubble Sort:", "Sorted by bubbles:"));
    assert.equal(both.string, both.original);

    // The compiler's files as kept: each module decompressed (what lets an
    // engine compile it from the kept response), as application/wasm, under
    // the hash of its bytes, which they match; the tar as served,
    // compressed.
    const { files: asServed, unpacked } = JSON.parse(readFileSync(join(SITE, "vendor/clang/files.json"), "utf8"));
    const keptFiles = await page.evaluate(async () => {
      const cache = await caches.open("compiler-v2");
      const seen = {};
      for (const request of await cache.keys()) {
        const url = new URL(request.url);
        if (!url.pathname.includes("/vendor/clang/")) continue;
        const response = await cache.match(request);
        const digest = await crypto.subtle.digest("SHA-256", await response.arrayBuffer());
        seen[url.pathname.split("/").at(-1)] = {
          key: url.searchParams.get("sha256"),
          type: response.headers.get("Content-Type"),
          bytes: Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join(""),
        };
      }
      return seen;
    });
    assert.deepEqual(keptFiles, Object.fromEntries(Object.keys(unpacked).map((file) => [file, file.endsWith(".wasm")
      ? { key: unpacked[file], type: "application/wasm", bytes: unpacked[file] }
      : { key: asServed[file], type: null, bytes: asServed[file] }])));

    // The Build buttons of two programs, one after the other: the second
    // says it waits, then both end. array_demo's main.cpp calls a function
    // that is declared and never defined: the linker's error is listed as
    // it stands, and counted.
    for (const program of ["array_demo", "string_demo"]) {
      await page.click(`#${program} details.source summary`);
      await waitFor(page, async (name) => document.querySelector(`#${name} .editor`)?.editorView !== undefined, program);
    }
    await page.evaluate(async () => {
      const view = document.querySelector("#array_demo .editor").editorView;
      view.dispatch({ changes: { from: view.state.doc.length, insert: "\nvoid helper(Integer);\nconst Integer called = (helper(1), 0);\n" } });
    });
    for (const program of ["array_demo", "string_demo"]) {
      await page.evaluate(async (name) => document.querySelector(`#${name} [data-action=build]`).focus(), program);
      await page.press("Enter");
    }
    assert.deepEqual(await page.evaluate(async () => ["array_demo", "string_demo"].map((name) => [
      document.querySelector(`#${name} [data-action=build]`).textContent,
      document.querySelector(`#${name} .build-status`).textContent,
    ])), [["Build", "Building array_demo…"], ["Waiting…", "Waiting for another build to end: string_demo builds next."]]);
    const ended = await waitFor(page, async () => {
      const texts = ["array_demo", "string_demo"].map((name) => document.querySelector(`#${name} .build-status`).textContent);
      return texts.every((text) => /^(Built|The build failed)/.test(text)) ? texts : null;
    });
    const listed = await page.evaluate(async () =>
      Array.from(document.querySelectorAll("#array_demo .diagnostics li"), (item) => item.textContent));
    assert.match(ended[0], /^The build failed in [\d.]+ s \(1 error, 0 warnings\)/, JSON.stringify(listed));
    assert.match(ended[1], /^Built in /);
    assert.equal(listed.length, 1, JSON.stringify(listed));
    assert.match(listed[0], /^wasm-ld: error: \S+: undefined symbol: helper\(int\)$/);
    await page.evaluate(async () => {
      document.querySelector("#array_demo [data-action=reset-all]").click();
      window.playground.reset("string_demo");
    });

    // The site put up again with another precompiled header, served cut
    // short at first: a returning page builds without it, says so, and
    // keeps none; once served whole, the next build fetches and keeps it,
    // and the site's first header is no longer kept.
    const kept = async () => (await (await caches.open("compiler-v2")).keys()).map((request) => request.url);
    const first = JSON.parse(readFileSync(join(SITE, "pch/std.json"), "utf8")).sha256.pch;
    assert.ok((await page.evaluate(kept)).some((url) => url.endsWith(`std.hpp.pch.gz?sha256=${first}`)));
    const other = await otherPrecompiledHeader();
    try {
      served.set("pch/std.hpp", other.header);
      served.set("pch/std.json", other.json);
      served.set("pch/std.hpp.pch.gz", other.pch.subarray(0, other.pch.length >> 1));
      const again = await open();
      const cut = await again.evaluate(async () => {
        const built = await window.playground.build("array_demo", {});
        const run = await window.playground.run("array_demo");
        window.playground.reset("array_demo");
        return { ok: built.ok, notes: built.notes, stdout: new TextDecoder().decode(run.stdout) };
      });
      assert.deepEqual({ ...cut, notes: cut.notes.length }, { ok: true, notes: 1, stdout: TRANSCRIPT });
      assert.match(cut.notes[0], /^The precompiled standard headers could not be fetched \(std\.hpp\.pch\.gz arrived damaged or cut short/);
      assert.deepEqual((await again.evaluate(kept)).filter((url) => /\.pch\.gz\?/.test(url)), []);
      served.set("pch/std.hpp.pch.gz", other.pch);
      const whole = await again.evaluate(async () => {
        const built = await window.playground.build("array_demo", {});
        window.playground.reset("array_demo");
        return { ok: built.ok, notes: built.notes, ms: built.ms };
      });
      figures["build with a new precompiled header"] = `${(whole.ms / 1000).toFixed(1)} s`;
      assert.deepEqual({ ...whole, ms: 0 }, { ok: true, notes: [], ms: 0 });
      assert.deepEqual((await again.evaluate(kept)).filter((url) => /\.pch\.gz\?/.test(url)).map((url) => url.split("?")[1]),
        [`sha256=${other.sha256}`]);
    } finally {
      served.clear();
    }
  },

  // In an engine that does not build here (engines.mjs), up to the next
  // Build fetching the compiler again, stopped there. A page of its own:
  // Firefox logs the broken download by itself (engines.mjs).
  async "A compiler download cut short: Build says so in one sentence and keeps nothing of that file; the next Build fetches it again, and Run runs that build"({ browser, engine }) {
    const page = await browser.open(`${origin}${SUBPATH}`);
    try {
      await waitFor(page, isReady, null, "the page to be ready");
      await downloadCutShort(page);
      const logged = await page.messages();
      assert.deepEqual(logged.filter((line) => !ENGINES[engine].logsBrokenDownload?.test(line)), [], "the page's console");
    } finally {
      await page.close();
    }
  },

  async "Check: oddeven_split built unchanged is the same on every case; with its file names swapped, the cases that differ are listed whole, with the learner's own"({ browser, open, figures }) {
    const page = await open();
    const main = readFileSync(join(ROOT, "oddeven_split/main.cpp"), "utf8");
    const swapped = main.replace('odd_name = "odd.dat"', 'odd_name = "even.dat"').replace('even_name = "even.dat"', 'even_name = "odd.dat"');
    assert.notEqual(swapped, main);
    const seen = await page.evaluate(async (text) => {
      const unchanged = await window.playground.build("oddeven_split", {});
      const start = performance.now();
      const same = await window.playground.check("oddeven_split", { seed: 7 });
      const checkMs = performance.now() - start;
      const edited = await window.playground.build("oddeven_split", { files: { "oddeven_split/main.cpp": text } });
      const rows = await window.playground.check("oddeven_split", { seed: 7 });
      return { unchanged: unchanged.ok, same, checkMs, edited: edited.ok, ms: edited.ms, rows };
    }, swapped);
    figures["warm build of oddeven_split"] = `${(seen.ms / 1000).toFixed(1)} s`;
    figures["check of oddeven_split"] = `${(seen.checkMs / 1000).toFixed(1)} s`;
    assert.equal(seen.unchanged, true);
    assert.equal(seen.edited, true);
    assert.equal(seen.same.length, 14);
    assert.deepEqual(seen.same.filter((row) => !row.same), []);
    // Where neither file gets a number, swapping their names changes nothing.
    const alike = ["a bad token first", "empty input", "no input.txt"];
    const differing = seen.rows.filter((row) => !row.same).map((row) => row.name);
    for (const name of seen.rows.map((row) => row.name).filter((name) => !name.startsWith("random"))) {
      assert.equal(differing.includes(name), !alike.includes(name), name);
    }
    for (const row of seen.rows) {
      assert.ok(Object.keys(row.differences).every((what) => what === "odd.dat" || what === "even.dat"), JSON.stringify(row));
    }
    // The whole difference of each file: here one line each.
    const signs = seen.rows.find((row) => row.name === "signs");
    assert.deepEqual(signs.differences["odd.dat"], {
      line: 1, original: "5 -3 7 ", build: "0 0 -8 ", cut: false,
      diff: [
        { kind: "-", text: "5 -3 7 ", original: 1, build: null },
        { kind: "+", text: "0 0 -8 ", original: null, build: 1 },
      ],
    });

    // The same table in the page, from its button, with the seed shown.
    await page.click("#oddeven_split details.source summary");
    await waitFor(page, async () => document.querySelector("#oddeven_split [data-action=check]") !== null);
    await page.evaluate(async () => {
      document.querySelector("#oddeven_split .seed input").value = "7";
    });
    // A case of the learner's own joins the table: an input.txt that both
    // programs split, but into swapped files.
    await page.evaluate(async () => {
      document.querySelector("#oddeven_split .own-cases textarea").value = "1 2 3";
    });
    await page.click("#oddeven_split [data-action=add-case]");
    await page.click("#oddeven_split [data-action=check]");
    const status = await waitFor(page, async () => {
      const text = document.querySelector("#oddeven_split .check-status").textContent;
      return /cases the same/.test(text) ? text : null;
    });
    assert.match(status, new RegExp(`^${14 - differing.length} of 15 cases the same \\(your build of \\d\\d:\\d\\d against the original, seed 7;`));
    assert.equal(await page.evaluate(async () => document.querySelectorAll("#oddeven_split .check-table tr.different").length), differing.length + 1);
    // Its row shows each differing file whole, every line marked.
    assert.deepEqual(await page.evaluate(async () => {
      const row = Array.from(document.querySelectorAll("#oddeven_split .check-table tr")).at(-1);
      return [row.cells[0].textContent,
        Array.from(row.querySelectorAll(".difference"), (shown) =>
          [shown.querySelector("summary").textContent, ...Array.from(shown.querySelectorAll(".diff-line"), (entry) => entry.textContent)]).sort()];
    }), ['your case 1: "1 2 3"', [
      ['even.dat, line 1: "2 " / "1 3 "', "1−2 ", "1+1 3 "],
      ['odd.dat, line 1: "1 3 " / "2 "', "1−1 3 ", "1+2 "],
    ]]);
    // The link carries the case; opened, it is the learner's case there too.
    await page.click("#oddeven_split [data-action=link]");
    const link = await waitFor(page, async () => document.querySelector("#oddeven_split .link input")?.value);
    await page.evaluate(async () => localStorage.removeItem("playground-cases:oddeven_split"));
    const linked = await browser.open(link);
    await waitFor(linked, isReady, null, "the linked page to be ready");
    assert.deepEqual(await waitFor(linked, async () => {
      const shown = Array.from(document.querySelectorAll("#oddeven_split .own-case-list li code"), (code) => code.textContent);
      return shown.length > 0 ? shown : null;
    }), ['"1 2 3"']);
    await linked.evaluate(async () => localStorage.removeItem("playground-cases:oddeven_split"));
    assert.deepEqual(await linked.messages(), []);
    await linked.close();
    await page.evaluate(async () => window.playground.reset("oddeven_split"));
  },

  async "Tasks: one a program not solved by the original, solved by its solution's edits and kept across a reload; Check the task in the page; a teacher's link made in one browser and opened, and solved, in another"({ open, engine, figures }) {
    // A teacher's task whose answer is stop-early's solution, made from the
    // build of that solution below: refused without a build and where the
    // starting edits are the answer.
    const main = readFileSync(join(ROOT, "array_demo/main.cpp"), "utf8");
    const answer = solutionEdits(TASKS.array_demo.find((task) => task.id === "stop-early"));
    const start = { "array_demo/main.cpp": main.replace("void bubble_sort(", "// Stop after a pass that exchanges nothing.\nvoid bubble_sort(") };
    const teacher = { program: "array_demo", title: "Stop `bubble_sort` early", text: "Sort `{5, 1, 2, 3, 4}`, stopping early.", edits: start };
    let link;
    let page = await open();
    for (const [program, id] of Object.entries(TRIED_TASKS)) {
      const edits = solutionEdits(TASKS[program].find((task) => task.id === id));
      const seen = await page.evaluate(async ({ program, id, edits, teacher }) => {
        const playground = window.playground;
        let start = performance.now();
        const original = await playground.checkTask(program, id);
        let checkMs = performance.now() - start;
        const state = (await playground.tasks(program)).find((task) => task.id === id).state;
        const refused = teacher === null ? [] : [await playground.taskLink(teacher).catch((error) => error.message)];
        const built = await playground.build(program, { files: edits });
        start = performance.now();
        const solved = await playground.checkTask(program, id);
        checkMs = performance.now() - start;
        let link = null;
        if (teacher !== null) {
          refused.push(await playground.taskLink({ ...teacher, edits }).catch((error) => error.message));
          link = await playground.taskLink(teacher);
        }
        playground.reset(program);
        return { original, state, ok: built.ok, diagnostics: built.diagnostics, buildMs: built.ms, solved, checkMs, refused, link };
      }, { program, id, edits, teacher: id === "stop-early" ? teacher : null });
      if (id === "stop-early") {
        assert.deepEqual(seen.refused, [
          "Build array_demo first: the task expects what your build does.",
          "The starting edits are the sources of your build: the link would give the answer away.",
        ]);
        link = seen.link;
      }
      assert.equal(seen.original.solved, false, `${program}/${id}`);
      assert.ok(seen.original.rows.some((row) => !row.asExpected && Object.keys(row.differences).length > 0));
      assert.equal(seen.state, "not yet");
      assert.equal(seen.ok, true, `${program}/${id}: ${JSON.stringify(seen.diagnostics)}`);
      assert.deepEqual(seen.solved.rows.filter((row) => !row.asExpected), [], `${program}/${id}`);
      assert.equal(seen.solved.solved, true);
      figures[`task ${program}/${id}`] = `build ${(seen.buildMs / 1000).toFixed(1)} s, check ${(seen.checkMs / 1000).toFixed(2)} s`;
    }
    figures["tasks.json"] = `${(statSync(join(SITE, "tasks", "tasks.json")).size / 1024).toFixed(1)} KiB`;
    const wordsRow = await page.evaluate(async () =>
      (await window.playground.checkTask("oddeven_split", "report-in-words")).rows.find((row) => row.name === "a bad token first"));
    assert.deepEqual(wordsRow, {
      name: "a bad token first",
      asExpected: false,
      differences: {
        stderr: {
          line: 1,
          original: "oddeven_split: input.txt: line 1, column 1: not an integer",
          build: "oddeven_split: input.txt:1:1: not an integer",
        },
      },
    });

    // Reloaded: the states are kept. In the page, a task opened turns Check
    // into "Check the task", which shows the table; leaving gives it back.
    page = await open();
    const listed = await page.evaluate(async () =>
      Array.from(document.querySelectorAll("#array_demo .task-list li"), (item) => item.textContent));
    assert.deepEqual(listed, ["Sizes as element counts not tried", "Say \"not found\" with -1 not tried",
      "Stop the sort early solved"]);
    await page.evaluate(async () => document.querySelector('#array_demo .task-list [data-task="search-missing"]').focus());
    await page.press("Enter");
    await waitFor(page, async () => document.querySelector("#array_demo [data-action=check]")?.textContent === "Check the task");
    assert.equal(await page.evaluate(async () => document.querySelector("#array_demo .task h4").textContent), "Say \"not found\" with -1");
    assert.equal(await page.evaluate(async () => document.querySelector("#array_demo .task details.hint").open), false);
    await page.evaluate(async () => document.querySelector("#array_demo [data-action=check]").focus());
    await page.press("Enter");
    const said = await waitFor(page, async () => {
      const text = document.querySelector("#array_demo .check-status").textContent;
      return text.startsWith("Not yet") ? text : null;
    });
    assert.match(said, /^Not yet: 0 of 1 cases as expected \(the original program: no build of yours yet;/);
    assert.equal(await page.evaluate(async () => document.querySelector("#array_demo .check-table td:nth-child(3)").textContent),
      'stdout, line 12: "-1" / "5"');
    await page.evaluate(async () => document.querySelector("#array_demo [data-action=leave-task]").focus());
    await page.press("Enter");
    assert.equal(await page.evaluate(async () => document.querySelector("#array_demo [data-action=check]").textContent),
      "Check against the original");
    assert.equal(await page.evaluate(async () => document.querySelector("#array_demo .check-table").textContent), "");

    const held = await linkedTask(link);
    assert.deepEqual(held.edits, start);
    assert.match(held.expected[0].stdout, /\nBubble Sort:\n1 2 3 4 5 \n1 2 3 4 5 \n$/);
    assert.ok(!JSON.stringify(held).includes("exchanged = true"), "the answer's source stays out of the link");

    // Opened in another browser of the engine: the task first, its starting
    // edits in the editor, nothing built or run; not solved by the
    // original, solved by the answer's build.
    const other = await ENGINES[engine].launch();
    try {
      const student = await other.open(link.replace(/^[^#]*/, `${origin}${SUBPATH}`));
      await waitFor(student, isReady, null, "the student's page to be ready");
      const shown = await student.evaluate(async () => ({
        heading: document.querySelector("#array_demo .task h4").textContent,
        focused: document.activeElement.textContent,
        check: document.querySelector("#array_demo [data-action=check]").textContent,
        editor: document.querySelector("#array_demo .editor").editorView.state.doc.toString(),
        builtAt: window.playground.builtAt("array_demo"),
        ran: !document.querySelector("#array_demo .result").hidden,
        tasks: (await window.playground.tasks("array_demo")).map(({ id, state, fromLink }) => ({ id, state, fromLink })),
      }));
      assert.deepEqual({ ...shown, tasks: shown.tasks.slice(3) }, {
        heading: "Stop bubble_sort early", focused: "Stop bubble_sort early", check: "Check the task",
        editor: start["array_demo/main.cpp"], builtAt: null, ran: false,
        tasks: [{ id: held.id, state: "not tried", fromLink: true }],
      });
      // A browser that keeps no compiler prepares none (the task opened
      // the sources): nothing is fetched unasked.
      assert.deepEqual(await student.evaluate(async () => ({
        ready: (await window.playground.prepareBuild("array_demo")).ready,
        kept: (await (await caches.open("compiler-v2")).keys()).length,
      })), { ready: false, kept: 0 });
      const checked = await student.evaluate(async ({ id, answer }) => {
        const original = await window.playground.checkTask("array_demo", id);
        await window.playground.build("array_demo", { files: answer });
        return [original.solved, (await window.playground.checkTask("array_demo", id)).solved];
      }, { id: held.id, answer });
      assert.deepEqual(checked, [false, true]);
      assert.deepEqual(await student.messages(), []);
    } finally {
      await other.close();
    }
  },

  async "Check stops, each run has a time limit, and 100 MB of output neither freezes the page nor its Check"({ open, figures }) {
    const page = await open();
    const main = readFileSync(join(ROOT, "array_demo/main.cpp"), "utf8");
    const start = "int main(int argc, char** argv)\n{\n";
    assert.ok(main.includes(start));
    const looping = main.replace(start, `${start}    for (volatile int spin = 0;; spin = spin + 1) {\n    }\n`);
    const writer = main.replace(start, `${start}    const std::string block(1 << 20, 'x');\n` +
      "    for (int i = 0; i < 100; ++i) {\n        std::cout << block << '\\n';\n    }\n");
    // A build that never ends: its run stops at the time limit, said in the
    // row; the check through window.playground stops with an AbortError.
    const limited = await page.evaluate(async (text) => {
      const built = await window.playground.build("array_demo", { files: { "array_demo/main.cpp": text } });
      const rows = await window.playground.check("array_demo", { timeLimit: 1000 });
      const controller = new AbortController();
      setTimeout(() => controller.abort(), 300);
      const stopped = await window.playground.check("array_demo", { signal: controller.signal }).then(() => "resolved", (error) => error.name);
      return { ok: built.ok, rows, stopped };
    }, looping);
    assert.deepEqual(limited, {
      ok: true,
      rows: [{ name: "its run", same: false, timedOut: ["build"], differences: limited.rows[0].differences }],
      stopped: "AbortError",
    });
    assert.deepEqual(limited.rows[0].differences.status, {
      line: 1, original: "0", build: "stopped at the time limit", cut: false,
      diff: [
        { kind: "-", text: "0", original: 1, build: null },
        { kind: "+", text: "stopped at the time limit", original: null, build: 1 },
      ],
    });
    // In the page: Stop check ends "Checking…".
    await page.click("#array_demo details.source summary");
    await waitFor(page, async () => document.querySelector("#array_demo [data-action=check]") !== null);
    await page.click("#array_demo [data-action=check]");
    await page.click("#array_demo [data-action=stop-check]");
    assert.match(await waitFor(page, async () => {
      const text = document.querySelector("#array_demo .check-status").textContent;
      return text.startsWith("Check stopped") ? text : null;
    }), /^Check stopped after \d+\.\d s\.$/);

    // 100 MB to standard output: shown capped, with the rest on demand,
    // and the page answers through the run and through its Check.
    assert.equal(await page.evaluate(async (text) => (await window.playground.build("array_demo", { files: { "array_demo/main.cpp": text } })).ok, writer), true);
    const shown = await answersThrough(page, async () => {
      document.querySelector("#array_demo [data-action=run]").click();
      for (;;) {
        await new Promise((wait) => setTimeout(wait, 50));
        const status = document.querySelector("#array_demo .result .status").textContent;
        if (status.startsWith("Exit status")) {
          const stdout = document.querySelector("#array_demo .stdout");
          return { status, drawn: stdout.textContent.length, more: stdout.querySelector(".capped button")?.textContent };
        }
      }
    }, null, "showing 100 MB of output");
    figures["100 MB writer shown, longest timer gap"] = `${shown.busy.toFixed(0)} ms (idle ${shown.idle.toFixed(0)} ms)`;
    assert.match(shown.status, /^Exit status 0/);
    assert.ok(shown.drawn < 200 * 1024, shown.drawn);
    assert.equal(shown.more, "Save all (104.9 MB)");
    const checked = await answersThrough(page, async () => {
      const rows = await window.playground.check("array_demo");
      return { rows: rows.map(({ name, same, differences }) => [name, same, Object.keys(differences), differences.stdout.line]) };
    }, null, "checking 100 MB of output");
    figures["check of a 100 MB writer, longest timer gap"] = `${checked.busy.toFixed(0)} ms (idle ${checked.idle.toFixed(0)} ms)`;
    assert.deepEqual(checked.rows, [["its run", false, ["stdout"], 1]]);
    await page.evaluate(async () => window.playground.reset("array_demo"));
  },

  async "offline: once visited and built, the served site opens and builds with the network off"({ browser, open }) {
    if (browser.offline === undefined) return;
    let page = await open();
    const online = await page.evaluate(async () => {
      const built = await window.playground.build("string_demo", {});
      // ready resolves once the service worker is activating; it takes the
      // page (clients.claim()) a moment later.
      await navigator.serviceWorker.ready;
      if (navigator.serviceWorker.controller === null) {
        await new Promise((taken) => navigator.serviceWorker.addEventListener("controllerchange", taken, { once: true }));
      }
      return { built: built.ok, controlled: navigator.serviceWorker.controller !== null };
    });
    assert.deepEqual(online, { built: true, controlled: true });
    await browser.offline(true);
    try {
      page = await open();
      const seen = await page.evaluate(async () => {
        const built = await window.playground.build("array_demo", {});
        const run = await window.playground.run("array_demo");
        window.playground.reset("array_demo");
        return { ok: built.ok, stdout: new TextDecoder().decode(run.stdout) };
      });
      assert.deepEqual(seen, { ok: true, stdout: TRANSCRIPT });
    } finally {
      await browser.offline(false);
    }
  },

  async "oddeven_split: Look inside, and playground.picture, draw a block as the guide's pictures (tools/block_picture's) do"({ open }) {
    const page = await open();
    // The guide's pictures are the native tool's, checked by docs.block_picture.
    const pictures = readFileSync(join(ROOT, "docs/oddeven_split.md"), "utf8").split("```text\n").slice(1)
      .map((part) => `${part.split("\n```\n")[0]}\n`).filter((text) => text.startsWith('block "'));
    assert.equal(pictures.length, 2, "the guide's small example and its 64-byte block");
    // Their first line is `block "..."`, the bytes as a C string: JSON's escapes, for these two.
    const bytesOf = (text) => JSON.parse(text.slice("block ".length, text.indexOf("\n")));
    for (const expected of pictures) {
      assert.equal(await page.evaluate(async (bytes) => window.playground.picture(bytes), bytesOf(expected)), expected);
    }
    // In the section: input.txt typed, Look inside opened; block 2 of a longer input.
    const shown = async (text, block) => {
      await page.evaluate(async ({ text, block }) => {
        const field = document.getElementById("input-text");
        field.value = text;
        field.dispatchEvent(new Event("input"));
        const details = document.querySelector("#oddeven_split details.look-inside");
        details.querySelector(".block-number").value = String(block);
        details.querySelector(".block-number").dispatchEvent(new Event("input"));
        details.open = true;
      }, { text, block });
      return waitFor(page, async (start) => {
        const text = document.querySelector("#oddeven_split pre.picture").textContent;
        return text.startsWith(start) ? text : null;
      }, `block ${JSON.stringify(text.slice((block - 1) * 64, block * 64))}\n`);
    };
    const [small, large] = pictures.map(bytesOf);
    assert.equal(await shown(large, 1), pictures[1]);
    assert.equal(await shown(`${large}${small}`, 2), pictures[0]);
    assert.match(pictures[0], /\n16 bytes, fewer than a block of 64/);
    // The picture is no live region, read again at each key; a short status
    // line says which block it shows. A block out of int's range shows
    // where the kept text ends, as the program writes it.
    assert.deepEqual(await page.evaluate(async () => [
      document.querySelector("#oddeven_split pre.picture").getAttribute("aria-live"),
      document.querySelector("#oddeven_split .picture-status").getAttribute("role"),
      document.querySelector("#oddeven_split .picture-status").textContent,
    ]), [null, "status", "The picture shows block 2 of 2."]);
    const outOfRange = await shown("1 9999999999 2 ", 1);
    assert.match(outOfRange, /\nchecked: byte 2 starts a number out of range/);
    assert.match(outOfRange, /\nodd\.dat gets {2}"1 "\neven\.dat gets ""\n$/);
    // A link to the guide, which the site holds.
    const href = await page.evaluate(async () => document.querySelector("#oddeven_split details.look-inside a").href);
    const response = await fetch(href);
    assert.equal(response.status, 200);
    assert.match(await response.text(), /^# Reading guide/);
  },

  async "axe-core finds no WCAG 2 A or AA violation"({ open, engine }) {
    if (!ENGINES[engine].axe) return;
    const page = await open();
    await page.evaluate(async (source) => new Function(source)(), readFileSync(join(ROOT, "node_modules/axe-core/axe.min.js"), "utf8"));
    // With an editor open too, a task open in it, its hint and the
    // teacher's form.
    await page.click("#oddeven_split details.source summary");
    await editorOpen(page, "oddeven_split");
    await page.click('#string_demo .task-list [data-task="capitals"]');
    await waitFor(page, async () => document.querySelector("#string_demo [data-action=check]")?.textContent === "Check the task");
    await page.evaluate(async () => {
      document.querySelector("#string_demo details.make-task").open = true;
      document.querySelector("#string_demo .task details.hint").open = true;
    });
    const violations = await page.evaluate(async () => {
      document.querySelector("#array_demo [data-action=run]").click();
      await new Promise((ran) => setTimeout(ran, 500));
      const { violations } = await window.axe.run(document, {
        runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"] },
      });
      return violations.map(({ id, help, nodes }) => `${id}: ${help} (${nodes.map((node) => node.target).join(", ")})`);
    });
    assert.deepEqual(violations, []);
  },
};

const allFigures = {};
// The builds' times, in ms, per engine: {warm, reload, prepared}, for the
// goals: a warm build at most 1.5 times Firefox's, the first build after a
// reload at most twice a warm one (figures, not checks: docs/performance.md).
const allTimings = {};
after(() => {
  const names = [...new Set(Object.values(allFigures).flatMap((figures) => Object.keys(figures)))];
  for (const [engine, figures] of Object.entries(allFigures)) {
    console.log(`${engine}: ${names.map((name) => `${name}: ${figures[name] ?? "not measured"}`).join("; ")}`);
  }
  const firefox = allTimings.firefox?.warm;
  for (const [engine, { warm, reload, prepared }] of Object.entries(allTimings)) {
    if (warm === undefined) continue;
    const times = (ms, of) => (ms === undefined || of === undefined ? "not measured" : `${(ms / of).toFixed(2)}x`);
    console.log(`${engine} goals (load ${loadavg()[0].toFixed(1)}): warm build ${times(warm, firefox)} Firefox's (1.5x at most); ` +
      `first build after a reload ${times(reload, warm)} a warm one, ${times(prepared, warm)} prepared (2x at most)`);
  }
});

// Where a build's time went in the compiler's worker, said in short.
const spentSaid = (spent) =>
  Object.entries(spent ?? {}).filter(([, ms]) => ms >= 1).map(([name, ms]) => `${name} ${(ms / 1000).toFixed(2)}`).join(", ");

for (const engine of CHOSEN) {
  if (!Object.hasOwn(ENGINES, engine)) throw new Error(`ENGINES names no engine ${engine}`);
  describe(engine, () => {
    let browser;
    const figures = (allFigures[engine] = {});
    const timings = (allTimings[engine] = {});
    const opened = [];
    before(async () => {
      browser = await ENGINES[engine].launch();
    });
    after(() => browser?.close());

    // Closes the pages opened by `open`, each having logged nothing.
    const closeOpened = async () => {
      for (const page of opened.splice(0)) {
        assert.deepEqual(await page.messages(), [], "the page's console");
        await page.close();
      }
    };
    // A fresh page of the served site, ready. (The WebKit driver has one
    // window: the page before is checked and closed first.)
    const open = async (query = "") => {
      await closeOpened();
      const page = await browser.open(`${origin}${SUBPATH}${query}`);
      opened.push(page);
      await waitFor(page, isReady, null, "the page to be ready");
      return page;
    };

    for (const [name, check] of Object.entries(CHECKS)) {
      test(name, async () => {
        try {
          await check({ browser, open, engine, figures, timings });
          await closeOpened();
        } finally {
          for (const page of opened.splice(0)) await page.close().catch(() => {});
        }
      });
    }
  });
}
