// Writes SITE/precache.json: every file of the site that its service worker
// keeps when it installs, as paths from the site's folder. Not the compiler's
// WebAssembly and tar (vendor/clang/, 27 MB gzip-compressed) nor the
// precompiled header (pch/, 11 MB compressed), fetched at the first Build and
// kept by the compiler's worker.
//
//   node web/precache.mjs SITE
import { readdirSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";

const [site] = process.argv.slice(2);
if (site === undefined) {
  console.error("usage: node web/precache.mjs SITE");
  process.exit(2);
}
const files = [];
const walk = (folder) => {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    const name = relative(site, path).split("\\").join("/");
    if (entry.isDirectory()) {
      walk(path);
    } else if (!/^vendor\/clang\/.*\.(wasm|tar)(\.gz)?$|\.pch(\.gz)?$/.test(name) && name !== "precache.json" && name !== "service-worker.js") {
      files.push(name);
    }
  }
};
walk(site);
writeFileSync(join(site, "precache.json"), `${JSON.stringify(files.sort(), null, 1)}\n`);
