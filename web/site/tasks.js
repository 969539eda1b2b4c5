// Tasks: exercises on the programs. A task is checked by running the
// learner's build on the task's cases (the program's Check cases with a fixed
// seed, then the task's own) and comparing each result with the one the
// task expects: for a built-in task, its reference solution's results, made
// when the site was built (web/tasks.mjs writes tasks/tasks.json); for a
// teacher's task, the teacher's build's, carried by the link. Neither
// carries the solution's sources.
//
// This module needs no page: the site build and its Node test use it too.
//
// A teacher's link, after "#task=":
//   v1.DATA  DATA is base64url of the deflate-raw compression of the JSON
//            {program, title, text, edits?, expected: [result, ...]}, each
//            result {name, stdout, stderr, status, files} as described()
//            gives it, one for each of the program's Check cases
import { fromBase64Url, toBase64Url, toBytes } from "./bytes.js";
import { checkCases, described, differencesBetween } from "./check.js";
import { LONGEST_LINK } from "./link.js";

// The seed of the random cases of a task: fixed, so that the results made
// at the site's build or in the teacher's page are those the learner's build
// meets.
export const TASK_SEED = 1;

const LINK_VERSION = "v1.";

// The cases of a task: the program's Check cases, then the task's own
// ({name, stdin?, files?}).
export function taskCases(program, own = []) {
  return [...checkCases(program, TASK_SEED), ...own];
}

// The run options of a case, as run() of the page and of the site build take them.
export const runOptions = ({ stdin, files }) => ({ stdin: toBytes(stdin ?? ""), files: files ?? {} });

// A run's result as a task keeps it: {name, stdout, stderr, status, files},
// text, without the input.txt that the case gave.
export function expectedOf(name, result) {
  const { stdout, stderr, status, files } = described(result);
  delete files["input.txt"];
  return { name, stdout, stderr, status, files };
}

// Runs each case of the task with `runCase(options)` (resolves to a run's
// result) and resolves to {solved, rows: [{name, asExpected, differences}]},
// each difference {line, original, build}, `original` being what the task
// expects. `expected` holds a result for each case, by its name.
export async function checkAgainst(cases, expected, runCase) {
  const byName = new Map(expected.map((result) => [result.name, result]));
  const missing = cases.find(({ name }) => !byName.has(name));
  if (missing !== undefined || cases.length !== expected.length) {
    throw new Error("this task's expected results were made for other cases than this page's (another version of the page)");
  }
  const rows = [];
  for (const one of cases) {
    const differences = differencesBetween(byName.get(one.name), expectedOf(one.name, await runCase(runOptions(one))));
    rows.push({ name: one.name, asExpected: Object.keys(differences).length === 0, differences });
  }
  return { solved: rows.every((row) => row.asExpected), rows };
}

// A task's text from its task.md: the first heading is the title, the
// paragraphs up to "## Hint" the text, those after it the hint; each
// paragraph's lines joined into one, paragraphs apart by a blank line.
export function parseTaskText(markdown) {
  const title = /^# (.+)$/m.exec(markdown)?.[1].trim();
  if (title === undefined) throw new Error("no title: the first line must be '# Title'");
  const [before, hint] = markdown.slice(markdown.indexOf(title) + title.length).split(/^## Hint[ \t]*$/m);
  if (hint === undefined) throw new Error("no '## Hint' section");
  const paragraphs = (part) =>
    part.split(/\n[ \t]*\n/).map((lines) => lines.split("\n").map((line) => line.trim()).filter((line) => line !== "").join(" "))
      .filter((paragraph) => paragraph !== "").join("\n\n");
  const text = paragraphs(before);
  if (text === "" || paragraphs(hint) === "") throw new Error("an empty text or hint");
  return { title, text, hint: paragraphs(hint) };
}

// FNV-1a of a string's UTF-16 units, as 8 hex digits: the id of a task
// opened from a link, the same for the same link.
function fingerprint(text) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193) >>> 0;
  return hash.toString(16).padStart(8, "0");
}

async function through(bytes, transform) {
  const stream = new Blob([bytes]).stream().pipeThrough(transform);
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The URL of `page` that opens the teacher's task. Rejects with a RangeError
// for one too large for a link.
export async function taskLink(page, { program, title, text, edits = {}, expected }) {
  if (typeof CompressionStream !== "function") {
    throw new RangeError("This browser cannot compress a link (it has no CompressionStream), so the page makes none.");
  }
  const kept = { program, title, text, expected };
  if (Object.keys(edits).length > 0) kept.edits = edits;
  const compressed = await through(toBytes(JSON.stringify(kept)), new CompressionStream("deflate-raw"));
  const url = new URL(page);
  url.hash = `task=${LINK_VERSION}${toBase64Url(compressed)}`;
  if (url.href.length > LONGEST_LINK) {
    throw new RangeError(
      `This task is too large for a link: ${url.href.length} characters, and a link holds at most ` +
        `${LONGEST_LINK}. Shorten its text or its starting edits.`,
    );
  }
  return url.href;
}

// The task held by `url`: {id, program, title, text, hint, edits, expected,
// fromLink: true}, or null where it holds none. Rejects for a link that is
// damaged or of a format this page does not know.
export async function linkedTask(url) {
  const match = /^#task=(v\d+\.)([A-Za-z0-9_-]*)$/.exec(new URL(url).hash);
  if (match === null) return null;
  const [, version, data] = match;
  if (version !== LINK_VERSION) throw new Error(`a task link of format ${version.slice(0, -1)}, newer than this page`);
  if (typeof DecompressionStream !== "function") throw new Error("this browser cannot decompress a link");
  const json = new TextDecoder().decode(await through(fromBase64Url(data), new DecompressionStream("deflate-raw")));
  const { program, title, text, edits = {}, expected } = JSON.parse(json);
  if (typeof program !== "string" || typeof title !== "string" || typeof text !== "string" || !Array.isArray(expected)) {
    throw new Error("a task link without its program, title, text or expected results");
  }
  return {
    id: `link-${fingerprint(data)}`,
    program,
    title,
    text,
    hint: "",
    edits: Object.fromEntries(Object.entries(edits).filter(([, source]) => typeof source === "string")),
    expected,
    fromLink: true,
  };
}
