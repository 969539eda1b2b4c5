// Writes what the page's compiler needs of each program into the site: every
// file the program is built from (its main.cpp, then each file it includes
// with "...", found by following the includes from main.cpp as the
// preprocessor does), copied under source/ at its path in the repository,
// and source/programs.json: {flags, link, programs: {name: [path, ...]}},
// main.cpp first. The flags are the web build's, as CMake gives them.
//
//   node web/sources.mjs ROOT SITE FLAGS_FILE PROGRAM...
// FLAGS_FILE: the compile flags one to a line, then a line "--", then the
// link flags one to a line.
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, normalize } from "node:path";

const [root, site, flagsFile, ...programs] = process.argv.slice(2);
if (programs.length === 0) {
  console.error("usage: node web/sources.mjs ROOT SITE FLAGS_FILE PROGRAM...");
  process.exit(2);
}

// The files a source includes with "...", each as a path from ROOT: beside
// the including file first, then from ROOT (the page's compiler has -iquote
// at the root of the tree it is given).
function includes(path) {
  const found = [];
  const text = readFileSync(join(root, path), "utf8");
  for (const [, name] of text.matchAll(/^\s*#\s*include\s*"([^"]+)"/gm)) {
    const candidates = [normalize(join(dirname(path), name)), normalize(name)];
    const hit = candidates.find((candidate) => !candidate.startsWith("..") && existsSync(join(root, candidate)));
    if (hit === undefined) throw new Error(`${path}: cannot find the included "${name}"`);
    found.push(hit);
  }
  return found;
}

const [compile, link] = readFileSync(flagsFile, "utf8").split(/^--$/m).map((part) => part.split("\n").filter((line) => line !== ""));
const manifest = { flags: compile, link: link ?? [], programs: {} };
for (const program of programs) {
  const files = [`${program}/main.cpp`];
  for (let i = 0; i < files.length; i++) {
    for (const path of includes(files[i])) if (!files.includes(path)) files.push(path);
  }
  const [main, ...rest] = files;
  manifest.programs[program] = [main, ...rest.sort()];
  for (const path of files) {
    mkdirSync(dirname(join(site, "source", path)), { recursive: true });
    copyFileSync(join(root, path), join(site, "source", path));
  }
}
writeFileSync(join(site, "source", "programs.json"), `${JSON.stringify(manifest, null, 1)}\n`);
