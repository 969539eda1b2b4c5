// Check: the learner's build and the original program run on the same cases,
// and, for each case, whether they gave the same: standard output, standard
// error, exit status and, for oddeven_split, both files. The cases follow the
// test suite's: array_demo's run; string_demo's typed lines; for
// oddeven_split a table of inputs and random ones from a seed, shown so that
// a case can be replayed; then the learner's own cases. A difference is shown
// whole: every differing line of each output, as a unified diff.
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Each run of a case has this long (ms) before it is stopped, and the row
// says so: a build that loops for ever costs one limit per case, not the page.
export const CASE_TIME_LIMIT = 5000;

const typed = (name, line) => ({ name, stdin: line });
const split = (name, input) => ({ name, files: input === null ? {} : { "input.txt": input } });

// A small generator of 32-bit state (xorshift32): the same seed, the same cases.
function generator(seed) {
  let state = (seed >>> 0) || 0x9e3779b9;
  return (below) => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state % below;
  };
}

// A random input: integers with signs and leading zeros, near the limits
// of int now and then, separated by blanks, tabs and line breaks, and at
// times a token that is not an integer.
function randomInput(next) {
  const tokens = [];
  const count = 20 + next(200);
  for (let i = 0; i < count; i++) {
    const kind = next(20);
    let token;
    if (kind === 0) token = ["x", "1x", "--1", "+", "1.5", "0x10"][next(6)];
    else if (kind === 1) token = ["2147483647", "-2147483648", "2147483648", "-2147483649"][next(4)];
    else token = `${["", "", "-", "+"][next(4)]}${"0".repeat(next(3) === 0 ? next(4) : 0)}${next(100000)}`;
    tokens.push(token, [" ", " ", "\n", "\t", "\r\n", "  "][next(6)]);
  }
  return tokens.join("");
}

// A learner's own case, as the page keeps it and a link carries it:
// {stdin} (string_demo's typed lines) or {files: {"input.txt": text}}
// (oddeven_split); named by its number and its first characters.
function ownCase(program, held, i) {
  const text = program === "string_demo" ? (held.stdin ?? "") : (held.files?.["input.txt"] ?? "");
  const shown = text.length > 24 ? `${text.slice(0, 24)}…` : text;
  const name = `your case ${i + 1}: ${JSON.stringify(shown)}`;
  return program === "string_demo" ? typed(name, text) : split(name, text);
}

// The cases of `program`, the learner's `own` last; a program without cases
// of its own here is refused by name, rather than checked on another
// program's cases.
export function checkCases(program, seed, own = []) {
  if (program === "array_demo") return [{ name: "its run" }];
  const yours = own.map((held, i) => ownCase(program, held, i));
  if (program === "string_demo") {
    return [
      typed("an empty line", "\n"),
      typed("Hello", "Hello\n"),
      typed("exactly nine bytes", "123456789\n"),
      typed("ten bytes", "1234567890\n"),
      typed("a long line", `${"a long line ".repeat(20)}\n`),
      typed("end of input at once", ""),
      ...yours,
    ];
  }
  if (program !== "oddeven_split") throw new Error(`check.js has no cases for the program ${JSON.stringify(program)}`);
  const next = generator(seed);
  return [
    split("signs", "+5 -3 +0 -0 7 -8"),
    split("leading zeros", "007 -0008 +000 0000000000000000000042"),
    split("the limits of int", "2147483647 -2147483648 +2147483647 -02147483648"),
    split("one past the largest int", "1 2147483648 3"),
    split("one past the smallest int", "1 -2147483649 3"),
    split("a bad token first", "x 1 2"),
    split("a bad token in the middle", "1 2x 3"),
    split("a bad token last", "1 2 +"),
    split("CR LF line breaks", "1\r\n2\r\n-3\r\n"),
    split("empty input", ""),
    split("no input.txt", null),
    ...[1, 2, 3].map((i) => split(`random input ${i} of seed ${seed}`, randomInput(next))),
    ...yours,
  ];
}


// Lets the page draw between slices of a long comparison.
const pause = () => new Promise((resolve) => setTimeout(resolve, 0));
const SLICE = 1 << 22;
const NEWLINE = 0x0a;

// The index of the first byte where `a` and `b` differ (the shorter's length
// where one is the other's beginning), read a slice at a time.
async function commonPrefix(a, b) {
  const end = Math.min(a.byteLength, b.byteLength);
  // Four bytes at a time where both start on a word, then byte by byte.
  const words = a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0 ? end >>> 2 : 0;
  const wa = new Uint32Array(a.buffer, a.byteOffset, words);
  const wb = new Uint32Array(b.buffer, b.byteOffset, words);
  let w = 0;
  while (w < words) {
    const to = Math.min(words, w + SLICE / 4);
    while (w < to && wa[w] === wb[w]) w++;
    if (w < to) break;
    if (w < words) await pause();
  }
  for (let i = w * 4; i < end; i++) if (a[i] !== b[i]) return i;
  return end;
}

// How many bytes `a` and `b` end with in common, at most `most`.
async function commonSuffix(a, b, most) {
  for (let from = 0; from < most; from += SLICE) {
    const to = Math.min(most, from + SLICE);
    for (let i = from; i < to; i++) if (a[a.byteLength - 1 - i] !== b[b.byteLength - 1 - i]) return i;
    if (to < most) await pause();
  }
  return most;
}

async function countLines(bytes, end) {
  let lines = 0;
  let sliceEnd = SLICE;
  for (let i = bytes.indexOf(NEWLINE); i !== -1 && i < end; i = bytes.indexOf(NEWLINE, i + 1)) {
    lines++;
    if (i > sliceEnd) {
      sliceEnd = i + SLICE;
      await pause();
    }
  }
  return lines;
}

// Where the line `back` lines before the one holding byte `at` starts.
function lineStart(bytes, at, back) {
  let i = at;
  for (let lines = 0; ; lines++) {
    while (i > 0 && bytes[i - 1] !== NEWLINE) i--;
    if (lines === back || i === 0) return i;
    i--;
  }
}

// A run's result as text, as Check compares it.
export const described = (result) => ({
  stdout: decoder.decode(result.stdout),
  stderr: decoder.decode(result.stderr),
  status: result.status === null ? `trap: ${result.trap}` : String(result.status),
  files: Object.fromEntries(Object.entries(result.files).map(([name, bytes]) => [name, decoder.decode(bytes)])),
});

// The first line where the texts `a` and `b` differ: {line, original,
// build}, or null (a task's check says no more than that).
function firstDifference(a, b) {
  if (a === b) return null;
  const left = a.split("\n");
  const right = b.split("\n");
  for (let i = 0; ; i++) {
    if (left[i] !== right[i]) return { line: i + 1, original: left[i] ?? "(no such line)", build: right[i] ?? "(no such line)" };
  }
}

// The bytes of the differing part that are shown: MOST_SHOWN at most of
// each side (cut after a line), and at most MOST_CELLS pairs of lines
// compared: past those the diff says it stops.
const MOST_SHOWN = 256 * 1024;
const MOST_CELLS = 1_000_000;
const CONTEXT = 3;

function linesOf(bytes, from, to, whole) {
  let end = to;
  let cut = false;
  if (end - from > MOST_SHOWN) {
    end = from + MOST_SHOWN;
    while (end > from && bytes[end - 1] !== NEWLINE) end--;
    if (end === from) end = from + MOST_SHOWN;
    cut = true;
  }
  const lines = decoder.decode(bytes.subarray(from, end)).split("\n");
  // A part that ends with its line's newline, short of the end of the
  // output, has no line after it.
  if (cut || !(whole && end === bytes.byteLength)) lines.pop();
  return { lines, cut };
}

// The longest common subsequence of lines, as a unified diff: entries
// {kind: " " | "-" | "+", text, original, build}, each side's line number
// (null where the line is not on that side).
function diffLines(left, right, firstLine) {
  const n = left.length;
  const m = right.length;
  // Numbers for the lines, so that each pair compared is a pair of numbers.
  const ids = new Map();
  const id = (line) => ids.get(line) ?? (ids.set(line, ids.size), ids.size - 1);
  const a = Int32Array.from(left, id);
  const b = Int32Array.from(right, id);
  const after = new Uint32Array((n + 1) * (m + 1));
  const at = (i, j) => i * (m + 1) + j;
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      after[at(i, j)] = a[i] === b[j] ? after[at(i + 1, j + 1)] + 1 : Math.max(after[at(i + 1, j)], after[at(i, j + 1)]);
    }
  }
  const entries = [];
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] === b[j]) {
      entries.push({ kind: " ", text: left[i], original: firstLine + i, build: firstLine + j });
      i++;
      j++;
    } else if (j === m || (i < n && after[at(i + 1, j)] >= after[at(i, j + 1)])) {
      entries.push({ kind: "-", text: left[i], original: firstLine + i, build: null });
      i++;
    } else {
      entries.push({ kind: "+", text: right[j], original: null, build: firstLine + j });
      j++;
    }
  }
  return entries;
}

// How `original` and `build` (bytes) differ, or null where they are the
// same: {line, original, build} the first line that differs (its text on
// each side, "(no such line)" past an end), `diff` the unified diff of the
// differing part with a few lines of context (entries as diffLines gives),
// and `cut` where that part was too long to be shown whole. Only the
// differing part is decoded: equal megabytes cost a comparison.
export async function compareOutputs(original, build) {
  const first = await commonPrefix(original, build);
  if (first === original.byteLength && first === build.byteLength) return null;
  const start = lineStart(original, first, CONTEXT);
  const firstLine = (await countLines(original, start)) + 1;
  const tail = await commonSuffix(original, build, Math.min(original.byteLength, build.byteLength) - first);
  // The part after the difference ends with a whole line (the rest of the
  // line where the common end begins is common too), and a few more lines
  // of context.
  let extra = 0;
  const end = original.byteLength - tail;
  while (end + extra < original.byteLength && original[end + extra - 1] !== NEWLINE) extra++;
  for (let lines = 0; lines < CONTEXT && end + extra < original.byteLength; lines++) {
    const next = original.indexOf(NEWLINE, end + extra);
    extra = (next === -1 ? original.byteLength : next + 1) - end;
  }
  const left = linesOf(original, start, end + extra, true);
  const right = linesOf(build, start, build.byteLength - tail + extra, true);
  let cut = left.cut || right.cut;
  if (left.lines.length * right.lines.length > MOST_CELLS) {
    const most = Math.floor(Math.sqrt(MOST_CELLS));
    left.lines.length = Math.min(left.lines.length, most);
    right.lines.length = Math.min(right.lines.length, most);
    cut = true;
  }
  let differs = 0;
  while (differs < left.lines.length && differs < right.lines.length && left.lines[differs] === right.lines[differs]) differs++;
  return {
    line: firstLine + differs,
    original: left.lines[differs] ?? "(no such line)",
    build: right.lines[differs] ?? "(no such line)",
    diff: diffLines(left.lines, right.lines, firstLine),
    cut,
  };
}

const NO_FILE = encoder.encode("(no file)");

// A run as check() compares it, in bytes: a run stopped at the time limit
// is said in its status.
const asCompared = (result) =>
  result.timedOut
    ? { stdout: new Uint8Array(0), stderr: new Uint8Array(0), status: "stopped at the time limit", files: {} }
    : { ...result, status: result.status === null ? `trap: ${result.trap}` : String(result.status) };

const stopped = () => new DOMException("the check was stopped", "AbortError");

// One run of a case, stopped at `timeLimit` ms: its result, or {timedOut}.
// Rejects with an AbortError once `signal` aborts.
async function limited(runner, options, signal, timeLimit) {
  if (signal?.aborted) throw stopped();
  const controller = new AbortController();
  let late = false;
  const timer = setTimeout(() => {
    late = true;
    controller.abort();
  }, timeLimit);
  const stop = () => controller.abort();
  signal?.addEventListener("abort", stop);
  try {
    return await runner({ ...options, signal: controller.signal });
  } catch (error) {
    if (signal?.aborted) throw stopped();
    if (late && error?.name === "AbortError") return { timedOut: true };
    throw error;
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener("abort", stop);
  }
}

// Runs each case with `runOriginal(options)` and `runBuild(options)` (each
// resolves to a run's result, and stops when `options.signal` aborts) and
// resolves to the rows: {name, same, differences: {stdout?, stderr?,
// status?, "odd.dat"?, ...}, timedOut?: ["original"?, "build"?]}, each
// difference as compareOutputs gives it. `own` holds the learner's cases;
// `signal` stops the check (it rejects with an AbortError); `timeLimit`
// bounds each run.
export async function check(program, seed, runOriginal, runBuild, { own = [], signal, timeLimit = CASE_TIME_LIMIT } = {}) {
  const rows = [];
  for (const { name, stdin, files } of checkCases(program, seed, own)) {
    const options = { stdin: encoder.encode(stdin ?? ""), files: files ?? {} };
    const ranOriginal = await limited(runOriginal, options, signal, timeLimit);
    const ranBuild = await limited(runBuild, { ...options, files: files ?? {} }, signal, timeLimit);
    const original = asCompared(ranOriginal);
    const built = asCompared(ranBuild);
    const differences = {};
    for (const what of ["stdout", "stderr", "status"]) {
      const [a, b] = what === "status" ? [encoder.encode(original.status), encoder.encode(built.status)] : [original[what], built[what]];
      const found = await compareOutputs(a, b);
      if (found !== null) differences[what] = found;
    }
    for (const file of new Set([...Object.keys(original.files), ...Object.keys(built.files)])) {
      if (file === "input.txt") continue;
      const found = await compareOutputs(original.files[file] ?? NO_FILE, built.files[file] ?? NO_FILE);
      if (found !== null) differences[file] = found;
    }
    const row = { name, same: Object.keys(differences).length === 0, differences };
    const timedOut = [ranOriginal.timedOut && "original", ranBuild.timedOut && "build"].filter(Boolean);
    if (timedOut.length > 0) {
      row.timedOut = timedOut;
      row.same = false;
    }
    rows.push(row);
  }
  return rows;
}

// What differs between two described runs: {stdout?, stderr?, status?,
// "odd.dat"?, ...}, each the first differing line {line, original, build};
// input.txt, which the case gave, is left out.
export function differencesBetween(original, built) {
  const differences = {};
  for (const what of ["stdout", "stderr", "status"]) {
    const found = firstDifference(original[what], built[what]);
    if (found !== null) differences[what] = found;
  }
  for (const file of new Set([...Object.keys(original.files), ...Object.keys(built.files)])) {
    if (file === "input.txt") continue;
    const found = firstDifference(original.files[file] ?? "(no file)", built.files[file] ?? "(no file)");
    if (found !== null) differences[file] = found;
  }
  return differences;
}
