// Makes the precompiled header that the page's compiler uses: the standard
// headers the programs include (every #include <name> without a dot in
// their sources; one that cannot be compiled for WebAssembly, such as
// <csignal>, is dropped), compiled once here, in Node, by the same compiler
// (@yowasp/clang) with the same flags as the page's builds. Writes
// SITE/pch/std.hpp, SITE/pch/std.hpp.pch.gz (gzip-compressed) and
// SITE/pch/std.json, which the page reads to use them (compiler.js): their
// paths and SHA-256 (of the bytes as served), `gzip`, `size` (of the
// compressed header, for the page's progress bar), and the
// compiler (vendor/clang/files.json's `compiler`) and flags they were made
// with, so that the page uses them with no other.
//
//   node web/pch.mjs ROOT SITE
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipBest } from "./gzip.mjs";

const [root, site] = process.argv.slice(2);
if (root === undefined || site === undefined) {
  console.error("usage: node web/pch.mjs ROOT SITE");
  process.exit(2);
}
const { runClang, Exit } = await import(join(root, "node_modules/@yowasp/clang/gen/bundle.js"));
const { flags, programs } = JSON.parse(readFileSync(join(site, "source/programs.json"), "utf8"));
const { compiler } = JSON.parse(readFileSync(join(site, "vendor/clang/files.json"), "utf8"));
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");
const headers = new Set();
for (const path of new Set(Object.values(programs).flat())) {
  for (const [, name] of readFileSync(join(site, "source", path), "utf8").matchAll(/^\s*#\s*include\s*<([^>.]+)>/gm)) headers.add(name);
}
const kept = [...headers].sort();

// As the page passes them (compiler.js), and no time stamps in the PCH: its
// header's file in the page is made anew at each build.
const args = [...flags, "--target=wasm32-wasip1", "-iquote", "/", "-Xclang", "-fno-pch-timestamp"];
await runClang(null, {}, { fetchProgress: () => {} });
for (;;) {
  const text = kept.map((name) => `#include <${name}>`).join("\n") + "\n";
  let stderr = "";
  const onError = (bytes) => {
    if (bytes !== null) stderr += new TextDecoder().decode(bytes);
  };
  try {
    const out = await runClang(["clang++", ...args, "-x", "c++-header", ".pch/std.hpp", "-o", ".pch/std.hpp.pch"],
      { ".pch": { "std.hpp": text } }, { stdout: onError, stderr: onError });
    mkdirSync(join(site, "pch"), { recursive: true });
    writeFileSync(join(site, "pch/std.hpp"), text);
    // Held gzip-compressed (18 MB, 10.7 as sent), and decompressed in the page.
    const pch = gzipBest(out[".pch"]["std.hpp.pch"]);
    writeFileSync(join(site, "pch/std.hpp.pch.gz"), pch);
    rmSync(join(site, "pch/std.hpp.pch"), { force: true }); // an older site build's, uncompressed
    const made = {
      header: "pch/std.hpp",
      pch: "pch/std.hpp.pch.gz",
      gzip: true,
      size: pch.byteLength,
      sha256: { header: sha256(text), pch: sha256(pch) },
      compiler,
      flags,
      headers: kept,
    };
    writeFileSync(join(site, "pch/std.json"), `${JSON.stringify(made)}\n`);
    break;
  } catch (error) {
    if (!(error instanceof Exit)) throw error;
    // The header whose inclusion failed goes; any other failure is the build's.
    const line = /^In file included from \.pch\/std\.hpp:(\d+):/m.exec(stderr)?.[1];
    if (line === undefined) {
      console.error(`pch.mjs: the precompiled header failed: ${stderr.split("\n")[0]}`);
      process.exit(1);
    }
    kept.splice(Number(line) - 1, 1);
  }
}
