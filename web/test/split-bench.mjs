// The 16 MiB split of the browser test, timed in built sites side by side:
// each round opens a fresh page of each site in turn (the order reversed
// every other round), runs oddeven_split on the input once and then RUNS - 1
// times more through window.playground.run, in a working directory whose
// outputs are deleted before each run (their memory serves that run), as
// the browser test does, and prints for each run its time inside
// the page and, for the whole browser (every thread of every Chromium
// process, from /proc), the processor time and the minor page faults it
// took. On a machine with other work, the processor time and the faults
// tell sites apart where the times do not. Chromium only, Linux only.
//
//   CHROMIUM=/usr/bin/chromium node web/test/split-bench.mjs ROUNDS LABEL=SITE...
//   (RUNS=6 by default)
import { readFileSync, readdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { serveLabelled } from "./static-server.mjs";

const [rounds, ...named] = process.argv.slice(2);
if (!(Number(rounds) > 0) || named.length === 0 || named.some((entry) => !entry.includes("="))) {
  console.error("usage: node web/test/split-bench.mjs ROUNDS LABEL=SITE...");
  process.exit(2);
}
const RUNS = Number(process.env.RUNS ?? 6);
const SUBPATH = "/some/where/playground/";

// The browser test's input: pseudo-random 32-bit integers, ten to a line.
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
const INPUT = largeInput(16 * 1024 * 1024);

// Each site from a subpath of a server of its own, and the input at /input.
const sites = (await serveLabelled(named, {
  subpath: SUBPATH,
  answer(path, response) {
    if (path !== "/input") return false;
    response.writeHead(200, { "Content-Type": "text/plain" }).end(INPUT);
    return true;
  },
})).map((site) => ({ ...site, runs: [] }));

// Processor time (ms, from each thread's schedstat) and minor faults of a
// process and all its descendants.
function treeOf(root) {
  const children = new Map();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(pid)]);
    } catch {
      // gone meanwhile
    }
  }
  const all = [];
  for (const todo = [root]; todo.length > 0; ) {
    const pid = todo.pop();
    all.push(pid);
    todo.push(...(children.get(pid) ?? []));
  }
  return all;
}
function usage(pids) {
  let ms = 0;
  let faults = 0;
  for (const pid of pids) {
    try {
      for (const thread of readdirSync(`/proc/${pid}/task`)) {
        ms += Number(readFileSync(`/proc/${pid}/task/${thread}/schedstat`, "utf8").split(" ")[0]) / 1e6;
      }
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      faults += Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[7]);
    } catch {
      // gone meanwhile
    }
  }
  return { ms, faults };
}

const profile = mkdtempSync(join(tmpdir(), "split-bench-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run"],
});
const browser = Number(
  readdirSync("/proc").find((pid) => {
    try {
      const line = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      return line.includes(profile) && !line.includes("--type=");
    } catch {
      return false;
    }
  }),
);
const isReady = () => window.playground?.readyAt != null && document.getElementById("loading").textContent.startsWith("Ready");

for (let round = 0; round < Number(rounds); round++) {
  for (const site of round % 2 === 0 ? sites : [...sites].reverse()) {
    const page = await context.newPage();
    await page.goto(`${site.origin}${SUBPATH}`);
    await page.waitForFunction(isReady, null, { timeout: 60000, polling: 50 });
    await page.evaluate(async (url) => {
      const input = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const { WorkingDirectory } = window.playground;
      // A site from before the working directory (a baseline): each run's
      // result given back before the next with release(), as its browser
      // test did.
      if (WorkingDirectory === undefined) {
        let result;
        window.benchRun = async () => {
          if (result !== undefined) window.playground.release(result);
          result = await window.playground.run("oddeven_split", { files: { "input.txt": input } });
          return result.status;
        };
        return;
      }
      const directory = new WorkingDirectory({ "input.txt": input });
      window.benchRun = async () => {
        directory.delete("odd.dat");
        directory.delete("even.dat");
        return (await window.playground.run("oddeven_split", { directory })).status;
      };
    }, `${site.origin}/input`);
    const runs = [];
    for (let run = 0; run < RUNS; run++) {
      const pids = treeOf(browser);
      const before = usage(pids);
      const ms = await page.evaluate(async () => {
        const start = performance.now();
        const status = await window.benchRun();
        if (status !== 0) throw new Error(`oddeven_split ended with ${status}`);
        return performance.now() - start;
      });
      const after = usage(pids);
      runs.push({ ms, cpu: after.ms - before.ms, faults: after.faults - before.faults });
    }
    await page.close();
    site.runs.push(runs);
    const shown = runs.map(({ ms, cpu, faults }) => `${ms.toFixed(0)}/${cpu.toFixed(0)}/${faults}`);
    console.log(`${site.label}, round ${round + 1} (ms/cpu ms/faults): ${shown.join("  ")}`);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const figure = (runs, key) => `${median(runs.map((run) => run[key])).toFixed(0)} (least ${Math.min(...runs.map((run) => run[key])).toFixed(0)})`;
console.log(`\nmedian (least) over ${rounds} pages; warm: runs 2 to ${RUNS} of each page`);
for (const { label, runs } of sites) {
  const first = runs.map((page) => page[0]);
  const warm = runs.flatMap((page) => page.slice(1));
  console.log(
    `${label}: first run ${figure(first, "ms")} ms, cpu ${figure(first, "cpu")} ms, faults ${figure(first, "faults")}; ` +
      `warm ${figure(warm, "ms")} ms, cpu ${figure(warm, "cpu")} ms, faults ${figure(warm, "faults")}`,
  );
}
await context.close();
rmSync(profile, { recursive: true, force: true });
for (const { server } of sites) server.close();
