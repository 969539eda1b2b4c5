// Writes the whole playground as one self-contained HTML file that works when
// opened from disk (a file:// URL) and offline: the page's modules bundled
// into one inline module, the worker's into a script that the page turns into
// a worker through a Blob URL, the styles inline, and the programs (base64),
// their sources and the example input.txt as data. The licence notices of the
// two libraries it holds come first.
//
//   node web/one-file.mjs SITE OUTPUT
import { build } from "esbuild";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [site, output] = process.argv.slice(2);
if (site === undefined || output === undefined) {
  console.error("usage: node web/one-file.mjs SITE OUTPUT");
  process.exit(2);
}
const read = (path) => readFileSync(join(site, path), "utf8");

async function bundle(entry, format) {
  const result = await build({
    entryPoints: [join(site, entry)],
    bundle: true,
    format,
    write: false,
    legalComments: "inline",
    logLevel: "error",
  });
  return result.outputFiles[0].text;
}

// Text inside a <script> element must not close it or open a comment there.
const scriptSafe = (text) => text.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
const commentSafe = (text) => text.replace(/--/g, "- -");

// block_picture draws "Look inside" (views/look_inside.js).
const PROGRAMS = ["array_demo", "oddeven_split", "string_demo", "block_picture"];
const embedded = {
  worker: await bundle("worker.js", "iife"),
  programs: Object.fromEntries(
    PROGRAMS.map((name) => [name, readFileSync(join(site, "programs", `${name}.wasm`)).toString("base64")]),
  ),
  files: Object.fromEntries(
    [
      "source/programs.json",
      ...Object.values(JSON.parse(read("source/programs.json")).programs).flat().map((path) => `source/${path}`),
      "examples/oddeven_split/input.txt",
    ].map((path) => [path, read(path)]),
  ),
};
const page = await bundle("playground.js", "esm");

let html = read("index.html");
const replaceOnce = (pattern, replacement) => {
  const before = html;
  html = html.replace(pattern, replacement);
  if (html === before) throw new Error(`index.html has nothing that matches ${pattern}`);
};
replaceOnce(/^<link rel="(module)?preload"[^>]*>\n/gm, "");
replaceOnce(/^<!-- Everything the programs need[^\n]*\n/m, "");
replaceOnce(
  /^<link rel="stylesheet" href="vendor\/xterm\/xterm.css">\n<link rel="stylesheet" href="style.css">\n/m,
  () => `<style>\n${read("vendor/xterm/xterm.css")}\n${read("style.css")}</style>\n`,
);
replaceOnce(
  /^<script type="module" src="playground.js"><\/script>\n/m,
  () =>
    `<script>window.playgroundEmbedded = ${JSON.stringify(embedded).replace(/</g, "\\u003c")};</script>\n` +
    `<script type="module">\n${scriptSafe(page)}</script>\n`,
);
replaceOnce(/^<!-- Opened from disk[\s\S]*?-->\n<script data-served-only>[\s\S]*?<\/script>\n/m, "");
replaceOnce(
  /^<html lang="en">\n/m,
  () =>
    `<html lang="en">\n<!--\nThe playground in one file: the three programs, built for WebAssembly, and the page that runs them.\n` +
    `It holds xterm.js (@xterm/xterm), @bjorn3/browser_wasi_shim and CodeMirror, but not the compiler; the site's\n` +
    `NOTICES.txt follows.\n\n${commentSafe(read("NOTICES.txt"))}-->\n`,
);
writeFileSync(output, html);
