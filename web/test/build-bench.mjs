// Builds of array_demo in the page's compiler, timed in built sites side by
// side, in each engine of engines.mjs: each round launches a fresh browser
// (an empty profile, so nothing kept) for each site in turn (the order
// reversed every other round) and builds through window.playground: the
// first build (the compiler fetched), two warm builds, then, RELOADS times
// (default 2), in a new page of the same browser, as after a reload, the
// first build and a warm one.
// Prints each build's time as the page's API gives it and, where the site's
// compiler says it (BUILT's `spent`), where the time went inside its worker;
// then each figure's median per engine and site. PAUSE ms (default 3000)
// pass between the last warm build and the reload, as a learner's would;
// with PREPARE=1, each page after a reload first prepares the compiler
// (prepareBuild, as opening the sources does) and builds once that is done,
// as for a learner who reads or types that long first; the preparation's
// time is printed beside the build. GAP ms (default 0) pass before each warm
// build, as a learner's edit between two builds would.
//
//   ENGINES=chromium,firefox,webkit node web/test/build-bench.mjs ROUNDS LABEL=SITE...
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { ENGINES } from "./engines.mjs";
import { serveLabelled } from "./static-server.mjs";

const [rounds, ...named] = process.argv.slice(2);
if (!(Number(rounds) > 0) || named.length === 0 || named.some((entry) => !entry.includes("="))) {
  console.error("usage: node web/test/build-bench.mjs ROUNDS LABEL=SITE...");
  process.exit(2);
}
const CHOSEN = (process.env.ENGINES ?? Object.keys(ENGINES).join(",")).split(",");
const PAUSE = Number(process.env.PAUSE ?? 3000);
const GAP = Number(process.env.GAP ?? 0);
const RELOADS = Number(process.env.RELOADS ?? 2);
const PREPARE = process.env.PREPARE === "1";
const SUBPATH = "/some/where/playground/";

const sites = await serveLabelled(named, { subpath: SUBPATH });

const STEPS = ["first", "warm", "warm 2"];
for (let reload = 1; reload <= RELOADS; reload++) {
  const which = reload === 1 ? "reload" : `reload ${reload}`;
  STEPS.push(`after ${which}`, `warm after ${which}`);
}

async function ready(page) {
  for (const start = Date.now(); Date.now() - start < 300000; await new Promise((wait) => setTimeout(wait, 100))) {
    if (await page.evaluate(async () => window.playground?.readyAt != null)) return;
  }
  throw new Error("the page was not ready in 5 minutes");
}

const build = (page, label) => page.evaluate(async (text) => {
  const made = await window.playground.build("array_demo", { files: { "array_demo/main.cpp": text } });
  if (!made.ok) throw new Error(JSON.stringify(made.diagnostics));
  return { ms: made.ms, spent: made.spent ?? null };
}, `// ${label}\n${readFileSync(new URL("../../array_demo/main.cpp", import.meta.url), "utf8")}`);

async function round(engine, site) {
  const browser = await ENGINES[engine].launch();
  const times = [];
  try {
    let page = await browser.open(`${site.origin}${SUBPATH}`);
    await ready(page);
    for (const step of STEPS.slice(0, 3)) {
      if (step !== "first") await new Promise((wait) => setTimeout(wait, GAP));
      times.push([step, await build(page, step)]);
    }
    for (let reload = 0; reload < RELOADS; reload++) {
      await new Promise((wait) => setTimeout(wait, PAUSE));
      await page.close();
      page = await browser.open(`${site.origin}${SUBPATH}`);
      await ready(page);
      const prepared = PREPARE ? await page.evaluate(async () => window.playground.prepareBuild("array_demo")) : null;
      for (const step of STEPS.slice(3 + 2 * reload, 5 + 2 * reload)) {
        if (step.startsWith("warm")) await new Promise((wait) => setTimeout(wait, GAP));
        const built = await build(page, step);
        if (prepared !== null && step.startsWith("after")) built.spent = { ...built.spent, prepared: prepared.ready ? prepared.ms : "not ready" };
        times.push([step, built]);
      }
    }
    await page.close();
  } finally {
    await browser.close();
  }
  return times;
}

const said = (spent) =>
  spent === null ? "" : ` (${Object.entries(spent).map(([name, ms]) => `${name} ${typeof ms === "number" ? ms.toFixed(0) : ms}`).join(", ")})`;
const all = {};
for (let r = 0; r < Number(rounds); r++) {
  for (const engine of CHOSEN) {
    for (const site of r % 2 === 0 ? sites : [...sites].reverse()) {
      const load = loadavg()[0].toFixed(1);
      const times = await round(engine, site);
      for (const [step, { ms, spent }] of times) {
        console.log(`round ${r + 1} ${engine} ${site.label} (load ${load}): ${step} ${ms.toFixed(0)} ms${said(spent)}`);
        ((all[engine] ??= {})[site.label] ??= {})[step] ??= [];
        all[engine][site.label][step].push(ms);
      }
    }
  }
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
for (const [engine, bySite] of Object.entries(all)) {
  for (const [label, bySteps] of Object.entries(bySite)) {
    console.log(`${engine} ${label}: ${STEPS.map((step) => `${step} ${(median(bySteps[step]) / 1000).toFixed(2)} s`).join(", ")}`);
  }
}
for (const site of sites) site.server.close();
