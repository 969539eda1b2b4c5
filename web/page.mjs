// Writes the page's files that follow the list of the programs
// (cmake/Programs.cmake), so that a program of the list comes into the page
// with no edit of the page's own files:
// - SITE/index.html: web/site/index.html with, at its @preloads line, a
//   preload of each program's programs/NAME.wasm and, at its @sections line,
//   each program's section (web/site/views/NAME.html), in the list's order;
// - SITE/program-views.js: VIEWS, each program's view by its name, imported
//   statically from views/NAME.js (which exports createView), so that
//   one-file.mjs bundles them as it bundles the rest.
// Fails, naming the program, where one has no section or no view, or where
// its section is not the <section id="NAME"> that the page finds it by.
//
//   node web/page.mjs SOURCE SITE PROGRAM...
// SOURCE: the page's own folder, web/site.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

// The line of index.html that `marker` names, whole, and once.
function markerLine(html, marker) {
  const found = [...html.matchAll(new RegExp(`^[ \\t]*<!-- ${marker}\\b[^\\n]*-->\\n`, "gm"))];
  if (found.length !== 1) throw new Error(`index.html: ${found.length === 0 ? "no" : "more than one"} line <!-- ${marker} ... -->`);
  return found[0][0];
}

// index.html and program-views.js for `programs`, from the page's folder
// `source`: {html, views}, the two files' text.
export function pageFiles(source, programs) {
  if (programs.length === 0) throw new Error("no programs");
  const sections = programs.map((program) => {
    const path = join(source, "views", `${program}.html`);
    if (!existsSync(path)) throw new Error(`the program ${program} has no section: views/${program}.html is missing`);
    if (!existsSync(join(source, "views", `${program}.js`))) {
      throw new Error(`the program ${program} has no view: views/${program}.js is missing`);
    }
    const section = readFileSync(path, "utf8").trim();
    if (!section.startsWith(`<section id="${program}"`)) {
      throw new Error(`the program ${program}: views/${program}.html does not open with <section id="${program}"`);
    }
    return section;
  });
  const template = readFileSync(join(source, "index.html"), "utf8");
  const preloads = programs.map((program) => `<link rel="preload" href="programs/${program}.wasm" as="fetch" crossorigin>\n`);
  const html = template
    .replace(markerLine(template, "@preloads"), () => preloads.join(""))
    .replace(markerLine(template, "@sections"), () => `${sections.join("\n\n")}\n`);
  const views = [
    "// Written by the site build (web/page.mjs) from cmake/Programs.cmake: each",
    "// program's view (views/NAME.js, which exports createView), by its name, in",
    "// the list's order.",
    ...programs.map((program, i) => `import * as view${i} from ${JSON.stringify(`./views/${program}.js`)};`),
    "",
    "export const VIEWS = {",
    ...programs.map((program, i) => `  ${JSON.stringify(program)}: view${i}.createView,`),
    "};",
    "",
  ].join("\n");
  return { html, views };
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [source, site, ...programs] = process.argv.slice(2);
  if (site === undefined) {
    console.error("usage: node web/page.mjs SOURCE SITE PROGRAM...");
    process.exit(2);
  }
  try {
    const { html, views } = pageFiles(source, programs);
    mkdirSync(site, { recursive: true });
    writeFileSync(join(site, "index.html"), html);
    writeFileSync(join(site, "program-views.js"), views);
  } catch (error) {
    console.error(`page.mjs: ${error.message}`);
    process.exit(1);
  }
}
