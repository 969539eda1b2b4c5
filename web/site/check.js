// Check: the learner's build and the original program run on the same cases,
// and, for each case, whether they gave the same: standard output, standard
// error, exit status and, for oddeven_split, both files. The cases follow the
// test suite's: array_demo's run; string_demo's typed lines; for
// oddeven_split a table of inputs and random ones from a seed, shown so that
// a case can be replayed.
const encoder = new TextEncoder();
const decoder = new TextDecoder();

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

// The cases of `program`; a program without cases of its own here is
// refused by name, rather than checked on another program's cases.
export function checkCases(program, seed) {
  if (program === "array_demo") return [{ name: "its run" }];
  if (program === "string_demo") {
    return [
      typed("an empty line", "\n"),
      typed("Hello", "Hello\n"),
      typed("exactly nine bytes", "123456789\n"),
      typed("ten bytes", "1234567890\n"),
      typed("a long line", `${"a long line ".repeat(20)}\n`),
      typed("end of input at once", ""),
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
  ];
}

// The first line where `a` and `b` differ: {line, original, build}, or null.
function firstDifference(a, b) {
  if (a === b) return null;
  const left = a.split("\n");
  const right = b.split("\n");
  for (let i = 0; ; i++) {
    if (left[i] !== right[i]) return { line: i + 1, original: left[i] ?? "(no such line)", build: right[i] ?? "(no such line)" };
  }
}

// A run's result as text, as Check compares it.
export const described = (result) => ({
  stdout: decoder.decode(result.stdout),
  stderr: decoder.decode(result.stderr),
  status: result.status === null ? `trap: ${result.trap}` : String(result.status),
  files: Object.fromEntries(Object.entries(result.files).map(([name, bytes]) => [name, decoder.decode(bytes)])),
});

// Runs each case with `runOriginal(options)` and `runBuild(options)` (each
// resolves to a run's result) and resolves to the rows: {name, same,
// differences: {stdout?, stderr?, status?, "odd.dat"?, ...}}, each
// difference {line, original, build}.
export async function check(program, seed, runOriginal, runBuild) {
  const rows = [];
  for (const { name, stdin, files } of checkCases(program, seed)) {
    const options = { stdin: encoder.encode(stdin ?? ""), files: files ?? {} };
    const differences = differencesBetween(described(await runOriginal(options)), described(await runBuild(options)));
    rows.push({ name, same: Object.keys(differences).length === 0, differences });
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
