// Writes the libraries that the site takes from npm beyond the page's own
// modules: the editor (CodeMirror 6, bundled by esbuild from
// web/editor-entry.mjs into vendor/codemirror/codemirror.js), the compiler
// (@yowasp/clang's files, as the package lays them out, in vendor/clang/,
// each but its module gzip-compressed, as FILE.gz: a static server that
// compresses nothing then sends 27 MB, not 105; with vendor/clang/files.json:
// the SHA-256 of each file as served, by which the page fetches, checks and
// keeps them, `gzip` the size of each compressed one, `unpacked` the SHA-256
// of each compressed one's bytes as the compiler reads them (the page keeps
// the WebAssembly modules decompressed, under that hash), and `compiler`,
// one hash of them all), and NOTICES.txt: the licence of each package the
// site holds.
//
//   node web/vendor.mjs ROOT SITE
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipBest } from "./gzip.mjs";

const [root, site] = process.argv.slice(2);
if (root === undefined || site === undefined) {
  console.error("usage: node web/vendor.mjs ROOT SITE");
  process.exit(2);
}
const modules = join(root, "node_modules");

const bundled = await build({
  entryPoints: [join(root, "web", "editor-entry.mjs")],
  bundle: true,
  format: "esm",
  minify: true,
  legalComments: "none",
  metafile: true,
  outfile: join(site, "vendor", "codemirror", "codemirror.js"),
  logLevel: "error",
});

const clang = join(modules, "@yowasp", "clang", "gen");
// Made anew: a file of an older site build (the uncompressed ones, say) must
// not stay in the site.
rmSync(join(site, "vendor", "clang"), { recursive: true, force: true });
mkdirSync(join(site, "vendor", "clang"), { recursive: true });
const hashes = {};
const gzip = {};
const unpacked = {};
for (const file of readdirSync(clang).sort()) {
  if (file.endsWith(".js")) {
    // The module is imported by the page as it is.
    copyFileSync(join(clang, file), join(site, "vendor", "clang", file));
    hashes[file] = createHash("sha256").update(readFileSync(join(clang, file))).digest("hex");
  } else {
    // At gzip's best: made once per site build, fetched by every visitor.
    const bytes = readFileSync(join(clang, file));
    const compressed = gzipBest(bytes);
    writeFileSync(join(site, "vendor", "clang", `${file}.gz`), compressed);
    hashes[file] = createHash("sha256").update(compressed).digest("hex");
    gzip[file] = compressed.byteLength;
    unpacked[file] = createHash("sha256").update(bytes).digest("hex");
  }
}
const compiler = createHash("sha256")
  .update(Object.entries(hashes).map(([file, hash]) => `${hash}  ${file}\n`).join(""))
  .digest("hex");
writeFileSync(join(site, "vendor", "clang", "files.json"), `${JSON.stringify({ compiler, files: hashes, gzip, unpacked }, null, 1)}\n`);

// Each package whose code the site holds, and its licence text.
const packages = new Set(["@xterm/xterm", "@bjorn3/browser_wasi_shim", "@yowasp/clang"]);
for (const input of Object.keys(bundled.metafile.inputs)) {
  const match = /node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
  if (match !== null) packages.add(match[1]);
}
const notices = [
  "The site holds these packages from npm, each under its own licence, given below.",
  "The compiler (@yowasp/clang) is LLVM's Clang and LLD with wasi-libc and LLVM's libc++,",
  "built for WebAssembly: LLVM, Clang, LLD and libc++ are under the Apache License v2.0",
  "with LLVM Exceptions, wasi-libc under the Apache License v2.0 with LLVM Exceptions, the",
  "Apache License v2.0 and the MIT licence (https://llvm.org/LICENSE.txt,",
  "https://github.com/WebAssembly/wasi-libc/blob/main/LICENSE); the package itself is ISC.",
  "",
];
for (const name of [...packages].sort()) {
  const folder = join(modules, name);
  const { version, license } = JSON.parse(readFileSync(join(folder, "package.json"), "utf8"));
  const file = readdirSync(folder).find((entry) => /^licen[cs]e/i.test(entry));
  notices.push(`== ${name} ${version} (${license})`, "");
  if (file !== undefined && existsSync(join(folder, file))) notices.push(readFileSync(join(folder, file), "utf8").trim(), "");
  else notices.push(`No licence file in the package; its package.json gives the licence as ${license}.`, "");
}
writeFileSync(join(site, "NOTICES.txt"), `${notices.join("\n")}\n`);
