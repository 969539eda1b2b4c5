// The page's modules that need no browser, under Node: link.js (a case in a
// URL and back), the runner's file storage (files.js), Check's comparison,
// time limit and stop (check.js, with runs made up here), the page's side
// of the compiler (compiler.js: builds in turn with a stand-in worker,
// clang's diagnostics read), a run's working directory (programs.js,
// with a stand-in worker: the directory updated in place, the memory of the
// files it drops used again, the caller's never), and the site build's
// page.mjs (the page made from the list of programs, their sections and
// views). The site's modules
// import the WASI shim from ./vendor/, as laid out in the built site; here a
// scratch folder holds copies of them with the shim from node_modules.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

const SITE = fileURLToPath(new URL("../site/", import.meta.url));
const SHIM = fileURLToPath(new URL("../../node_modules/@bjorn3/browser_wasi_shim/dist/", import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), "page-modules-"));
after(() => rmSync(scratch, { recursive: true, force: true }));
for (const file of readdirSync(SITE).filter((name) => name.endsWith(".js"))) cpSync(join(SITE, file), join(scratch, file));
writeFileSync(join(scratch, "package.json"), '{"type": "module"}\n');
mkdirSync(join(scratch, "vendor"));
symlinkSync(SHIM, join(scratch, "vendor", "browser_wasi_shim"));
const load = (module) => import(pathToFileURL(join(scratch, module)).href);

const { caseLink, linkedCase, LARGEST_CASE, LONGEST_LINK } = await load("link.js");
const { GrowingFile, growNewFiles } = await load("files.js");
const { check, checkCases, compareOutputs } = await load("check.js");
const { wasi: defs, Directory } = await load("vendor/browser_wasi_shim/index.js");
const compiler = await load("compiler.js");

const bytes = (text) => new TextEncoder().encode(text);
const text = (data) => new TextDecoder().decode(data);
const PAGE = "https://example.org/some/where/playground/?input=rerun#old";

describe("check.js", () => {
  test("a program without cases of its own is refused by its name, never checked on another's cases", () => {
    assert.throws(() => checkCases("fourth_demo", 1), /no cases for the program "fourth_demo"/);
    assert.deepEqual(checkCases("array_demo", 1), [{ name: "its run" }]);
    assert.ok(checkCases("oddeven_split", 1).some((held) => held.name === "no input.txt"));
  });
});

describe("link.js", () => {
  test("a case comes back byte for byte: text, bytes that are not UTF-8, typed input, edits, nothing", async () => {
    const cases = [
      { program: "oddeven_split", files: { "input.txt": "5 -6 7\r\n", "odd.dat": new Uint8Array([0xff, 0, 0x80]) } },
      { program: "oddeven_split", files: { "input.txt": "" } },
      { program: "string_demo", stdin: "Hello, wörld\n\u0000" },
      { program: "array_demo" },
      { program: "array_demo", edits: { "array_demo/main.cpp": "int main() {}\n", "common/command_line.hpp": "" } },
      { program: "string_demo", cases: [{ stdin: "Hello\n" }, { stdin: "" }] },
      { program: "oddeven_split", cases: [{ files: { "input.txt": "1 -2\r\n" } }] },
    ];
    for (const held of cases) {
      const url = await caseLink(PAGE, held);
      assert.ok(url.startsWith("https://example.org/some/where/playground/?input=rerun#case=v2."), url);
      assert.match(new URL(url).hash, /^#case=v2\.[A-Za-z0-9_-]+$/);
      const back = await linkedCase(url);
      assert.equal(back.program, held.program);
      assert.deepEqual(
        Object.fromEntries(Object.entries(back.files).map(([name, data]) => [name, [...data]])),
        Object.fromEntries(
          Object.entries(held.files ?? {}).map(([name, data]) => [name, [...(typeof data === "string" ? bytes(data) : data)]]),
        ),
      );
      assert.deepEqual([...back.stdin], [...bytes(held.stdin ?? "")]);
      assert.deepEqual(back.edits, held.edits ?? {});
      assert.deepEqual(back.cases, held.cases ?? []);
    }
  });

  test("a link of the first format, uncompressed, still opens", async () => {
    // {"program":"oddeven_split","files":{"input.txt":"1 2\n"}} as links give it.
    const old = "http://127.0.0.1:8000/#case=eyJwcm9ncmFtIjoib2RkZXZlbl9zcGxpdCIsImZpbGVzIjp7ImlucHV0LnR4dCI6IjEgMlxuIn19";
    const back = await linkedCase(old);
    assert.deepEqual([back.program, Object.keys(back.files), text(back.files["input.txt"]), back.edits], ["oddeven_split", ["input.txt"], "1 2\n", {}]);
  });

  test("too large a case is refused with its size, never cut; repetitive text compresses", async () => {
    const repetitive = "1 ".repeat(50000);
    assert.ok((await caseLink(PAGE, { program: "oddeven_split", files: { "input.txt": repetitive } })).length <= LONGEST_LINK);
    let seed = 1;
    const random = Array.from({ length: 40000 }, () => {
      seed = (seed * 48271) % 2147483647;
      return seed % 10;
    }).join("");
    await assert.rejects(
      caseLink(PAGE, { program: "oddeven_split", files: { "input.txt": random } }),
      (error) => error instanceof RangeError && /too large for a link: \d+ characters.*at most 16384/.test(error.message),
    );
  });

  test("a page without a case gives null; a damaged one, or one of a newer format, rejects", async () => {
    assert.equal(await linkedCase("https://example.org/"), null);
    assert.equal(await linkedCase("https://example.org/#section"), null);
    for (const hash of ["#case=AAAA", "#case=v2.AAAA", "#case=v2.A+/=", "#case=ey%20J9", "#case=v2.", "#case=v2.x!y"]) {
      await assert.rejects(linkedCase(`https://example.org/${hash}`), (error) => !(error instanceof RangeError), hash);
    }
    await assert.rejects(linkedCase("https://example.org/#case=v3.AAAA"), /newer than this page/);
  });

  test("a link holding more than LARGEST_CASE is refused before it is decompressed whole; none is made", async () => {
    // 11 MiB of typed input compresses into a link of some 15 KiB.
    const huge = new Uint8Array(11 * 1024 * 1024).fill(0x61);
    const stream = new Blob([JSON.stringify({ program: "string_demo", stdin: new TextDecoder().decode(huge) })])
      .stream().pipeThrough(new CompressionStream("deflate-raw"));
    const compressed = new Uint8Array(await new Response(stream).arrayBuffer());
    const link = `https://example.org/#case=v2.${Buffer.from(compressed).toString("base64url")}`;
    assert.ok(link.length < 16 * 1024, `${link.length}`);
    await assert.rejects(linkedCase(link), (error) => error instanceof RangeError && /larger than the page opens \(1 MiB/.test(error.message));
    const first = `https://example.org/#case=${Buffer.from(JSON.stringify({ program: "string_demo", stdin: "a".repeat(LARGEST_CASE) })).toString("base64url")}`;
    await assert.rejects(linkedCase(first), RangeError);
    await assert.rejects(caseLink(PAGE, { program: "string_demo", stdin: "a".repeat(LARGEST_CASE) }),
      (error) => error instanceof RangeError && /too large for a link: \d+ bytes/.test(error.message));
    // Just under the limit, both ways.
    const large = "a".repeat(LARGEST_CASE - 100);
    assert.equal(text((await linkedCase(await caseLink(PAGE, { program: "string_demo", stdin: large }))).stdin), large);
  });
});

describe("files.js: the runner's file storage", () => {
  // Storage as a run hands it out: kept buffers that still hold an earlier
  // run's bytes (here all 0x55), so that any byte the file does not set
  // shows.
  const stale = (size) => new Uint8Array(size).fill(0x55);
  const open = (file, oflags = 0) => file.path_open(oflags, BigInt(defs.RIGHTS_FD_WRITE | defs.RIGHTS_FD_READ), 0).fd_obj;

  test("a given file is its bytes themselves until changed, then moves into storage and the given bytes stay", () => {
    const given = bytes("1 2 3");
    const handedOut = [];
    const file = GrowingFile.holding(given, "input.txt", (length) => {
      const store = stale(Math.max(length, 64));
      handedOut.push(store);
      return store;
    });
    const reader = open(file);
    assert.equal(text(reader.fd_read(100).data), "1 2 3");
    assert.equal(file.data.buffer, given.buffer);
    assert.equal(file.origin, "input.txt");
    assert.equal(handedOut.length, 0);

    const writer = open(file);
    writer.fd_seek(2n, defs.WHENCE_SET);
    writer.fd_write(bytes("9"));
    assert.equal(text(file.data), "1 9 3");
    assert.equal(text(given), "1 2 3");
    assert.equal(file.origin, null);
    assert.deepEqual([handedOut.length, file.data.buffer], [1, handedOut[0].buffer]);
  });

  // A run's files arrive in parts and are read there: a file in pieces.
  test("a file given in pieces reads as one, a view where a read stays in a piece, and moves into storage whole", () => {
    const pieces = [bytes("12 -3"), bytes("4 5"), bytes(""), bytes("6\n")];
    const whole = "12 -34 56\n";
    const handedOut = [];
    const given = () =>
      GrowingFile.holding(pieces, "input.txt", (length) => {
        handedOut.push(stale(Math.max(length, 16)));
        return handedOut.at(-1);
      });

    // Reads of every size from every offset give the file's bytes.
    const file = given();
    for (let size = 1; size <= whole.length + 1; size++) {
      for (let at = 0; at <= whole.length; at++) {
        const read = open(file).fd_pread(size, BigInt(at)).data;
        assert.equal(text(read), whole.slice(at, at + size), `${size} bytes at ${at}`);
      }
    }
    assert.equal(open(file).fd_pread(2, 5n).data.buffer, pieces[1].buffer);
    assert.equal(file.stat().size, BigInt(whole.length));
    const reader = open(file);
    assert.deepEqual(reader.fd_seek(-2n, defs.WHENCE_END), { ret: defs.ERRNO_SUCCESS, offset: 8n });
    assert.equal(text(reader.fd_read(10).data), "6\n");
    assert.deepEqual([file.pieces, file.origin, handedOut.length], [pieces, "input.txt", 0]);

    // A change copies every piece into storage; the pieces stay as given.
    const changed = given();
    const writer = open(changed);
    writer.fd_seek(3n, defs.WHENCE_SET);
    writer.fd_write(bytes("+"));
    assert.deepEqual([text(changed.data), changed.data.buffer, changed.origin], ["12 +34 56\n", handedOut[0].buffer, null]);
    assert.deepEqual(pieces.map(text), ["12 -3", "4 5", "", "6\n"]);

    // Emptied on open, it keeps none of the given bytes.
    const emptied = given();
    open(emptied, defs.OFLAGS_TRUNC).fd_write(bytes("7"));
    assert.equal(text(emptied.data), "7");
  });

  test("a gap written past the end, a file made longer or allocated reads as zeros in reused storage", () => {
    const gap = GrowingFile.within(stale(64));
    const writer = open(gap);
    writer.fd_write(bytes("ab"));
    writer.fd_pwrite(bytes("z"), 5n);
    assert.deepEqual([...gap.data], [0x61, 0x62, 0, 0, 0, 0x7a]);

    const longer = GrowingFile.within(stale(64));
    const opened = open(longer);
    opened.fd_write(bytes("xy"));
    opened.fd_filestat_set_size(6n);
    assert.deepEqual([...longer.data], [0x78, 0x79, 0, 0, 0, 0]);
    opened.fd_filestat_set_size(1n);
    opened.fd_filestat_set_size(3n);
    assert.deepEqual([...longer.data], [0x78, 0, 0]);

    const allocated = GrowingFile.within(stale(64));
    open(allocated).fd_allocate(0n, 4n);
    assert.deepEqual([...allocated.data], [0, 0, 0, 0]);
  });

  test("a file emptied on open keeps its storage; one that outgrows it keeps its bytes", () => {
    const store = stale(8);
    const file = GrowingFile.within(store);
    open(file).fd_write(bytes("12345678"));
    assert.equal(file.data.buffer, store.buffer);
    const again = open(file, defs.OFLAGS_TRUNC);
    assert.equal(file.data.byteLength, 0);
    again.fd_write(bytes("abc"));
    assert.deepEqual([text(file.data), file.data.buffer], ["abc", store.buffer]);
    again.fd_write(bytes("defghij"));
    assert.equal(text(file.data), "abcdefghij");
    assert.notEqual(file.data.buffer, store.buffer);
  });

  test("an appending open writes at the end", () => {
    const file = GrowingFile.holding(bytes("1 "), "odd.dat", (length) => stale(Math.max(length, 16)));
    open(file).fd_write(bytes("x"));
    const appending = file.path_open(0, BigInt(defs.RIGHTS_FD_WRITE), defs.FDFLAGS_APPEND).fd_obj;
    appending.fd_write(bytes("3 "));
    assert.equal(text(file.data), "x 3 ");
  });

  test("files a program creates are written into the storage the run gives", () => {
    const stores = [stale(32), stale(32)];
    const directory = new Directory(new Map());
    growNewFiles(directory, () => stores.shift());
    const created = directory.create_entry_for_path("odd.dat", false).entry;
    assert.ok(created instanceof GrowingFile);
    open(created).fd_write(bytes("7 "));
    assert.equal(text(directory.contents.get("odd.dat").data), "7 ");
    assert.equal(stores.length, 1);
  });
});

describe("check.js: the whole difference, the time limit, Stop", () => {
  // Each entry of a diff as "kind original build text", so that a table of
  // cases reads as the diff a learner sees.
  const shown = (difference) =>
    difference === null ? null : { ...difference, diff: difference.diff.map((e) => `${e.kind} ${e.original ?? "-"} ${e.build ?? "-"} ${e.text}`) };

  test("every differing line is marked, with its number on each side, not only the first", async () => {
    const cases = [
      ["same", "same", null],
      // A line read past its buffer, after the first difference.
      ["Put string: a\nLength: 1\nok\n", "Put string: b\nLength: 1\nHeill@\n", {
        line: 1, original: "Put string: a", build: "Put string: b", cut: false,
        diff: ["- 1 - Put string: a", "+ - 1 Put string: b", "  2 2 Length: 1", "- 3 - ok", "+ - 3 Heill@", "  4 4 "],
      }],
      // Three lines of context above the first difference; line numbers of
      // the lines kept apart on each side.
      ["1\n2\n3\n4\n5\n6\n7\n", "1\n2\n3\n4\nX\n6\n7\nY\n", {
        line: 5, original: "5", build: "X", cut: false,
        diff: ["  2 2 2", "  3 3 3", "  4 4 4", "- 5 - 5", "+ - 5 X", "  6 6 6", "  7 7 7", "+ - 8 Y", "  8 9 "],
      }],
      // An output that lost its last line break; one that is empty.
      ["a\n", "a", { line: 2, original: "", build: "(no such line)", cut: false, diff: ["  1 1 a", "- 2 - "] }],
      ["", "x", { line: 1, original: "", build: "x", cut: false, diff: ["- 1 - ", "+ - 1 x"] }],
    ];
    for (const [original, build, expected] of cases) {
      assert.deepEqual(shown(await compareOutputs(bytes(original), bytes(build))), expected, JSON.stringify([original, build]));
    }
  });

  test("megabytes alike are compared, not decoded: a late difference is found at its line, and a long one is cut", async () => {
    const line = "0123456789".repeat(9) + "\n";
    const many = bytes(line.repeat(200_000));
    const changed = many.slice();
    changed[150_000 * line.length + 3] = "x".charCodeAt(0);
    const late = await compareOutputs(many, changed);
    assert.deepEqual([late.line, late.original, late.build, late.cut], [150_001, line.slice(0, -1), `012x${line.slice(4, -1)}`, false]);
    assert.deepEqual(late.diff.map((e) => e.kind).join(""), "   -+   ");
    // Every line differs: the diff shows a part and says it is cut.
    const other = bytes(line.replace("0", "9").repeat(200_000));
    const whole = await compareOutputs(many, other);
    assert.equal(whole.line, 1);
    assert.equal(whole.cut, true);
    assert.ok(whole.diff.length > 0 && whole.diff.length <= 2000, whole.diff.length);
  });

  // Runs made up for check(): a result as programs.js gives it, or a run
  // that never ends until its signal aborts.
  const result = (stdout) => ({ status: 0, stdout: bytes(stdout), stderr: bytes(""), files: {} });
  const forever = ({ signal }) =>
    new Promise((_, reject) => signal.addEventListener("abort", () => reject(new DOMException("stopped", "AbortError"))));

  test("a run past the time limit is stopped and said in its row; the learner's cases come last", async () => {
    const original = async ({ stdin }) => result(text(stdin));
    const build = async (options) => (text(options.stdin) === "loop\n" ? forever(options) : original(options));
    const rows = await check("string_demo", 1, original, build, { own: [{ stdin: "loop\n" }, { stdin: "mine\n" }], timeLimit: 50 });
    assert.deepEqual(rows.slice(-2).map(({ name, same, timedOut }) => ({ name, same, timedOut })), [
      { name: 'your case 1: "loop\\n"', same: false, timedOut: ["build"] },
      { name: 'your case 2: "mine\\n"', same: true, timedOut: undefined },
    ]);
    assert.equal(rows.filter((row) => !row.same).length, 1);
  });

  test("Stop rejects with an AbortError at once, in the middle of a run or between two", async () => {
    for (const after of [0, 30]) {
      const controller = new AbortController();
      setTimeout(() => controller.abort(), after);
      const outcome = await check("array_demo", 1, forever, forever, { signal: controller.signal, timeLimit: 60_000 }).then(
        () => "resolved",
        (error) => error.name,
      );
      assert.equal(outcome, "AbortError");
    }
    const stopped = AbortSignal.abort();
    await assert.rejects(check("array_demo", 1, async () => result(""), async () => result(""), { signal: stopped }), { name: "AbortError" });
  });
});

describe("compiler.js: builds in turn, diagnostics read", () => {
  // The page as compiler.js sees it: the site's files fetched from a table,
  // and a stand-in for the compiler's worker that answers a build with the
  // bytes of its main file, some milliseconds later, and notes whether it
  // was ever given a build while it held one.
  const siteFiles = {
    "source/programs.json": JSON.stringify({ flags: ["-O2"], link: [], programs: { a: ["a/main.cpp"], b: ["b/main.cpp"] } }),
    "vendor/clang/files.json": JSON.stringify({ compiler: "c0", files: { "bundle.js": "b0", "llvm.core.wasm": "w0" }, gzip: { "llvm.core.wasm": 7 }, unpacked: { "llvm.core.wasm": "u0" } }),
    "pch/std.json": JSON.stringify({ header: "pch/std.hpp", pch: "pch/std.hpp.pch.gz", gzip: true, size: 5, sha256: { header: "h", pch: "p" }, compiler: "c0", flags: ["-O2"] }),
    "source/b/main.cpp": "int main() { return 2; }\n",
  };
  const workers = [];
  class StandInWorker {
    constructor() {
      this.holding = null;
      this.crossed = false;
      this.terminated = false;
      this.seen = [];
      workers.push(this);
    }
    postMessage(data) {
      this.seen.push(data);
      if (data.type === "prepare") {
        setTimeout(() => this.onmessage({ data: { type: "prepared", id: data.id, ready: true, ms: 3 } }), 20);
        return;
      }
      if (this.holding !== null) this.crossed = true;
      this.holding = data.id;
      setTimeout(() => {
        if (this.terminated) return;
        this.holding = null;
        this.onmessage({ data: { type: "progress", id: data.id, done: 1, total: 1 } });
        this.onmessage({ data: { type: "built", id: data.id, wasm: bytes(data.files[data.main]), stderr: "", notes: [], ms: 1 } });
      }, 20);
    }
    terminate() {
      this.terminated = true;
    }
  }
  const saved = {};
  for (const name of ["window", "location", "Worker", "fetch"]) saved[name] = Object.getOwnPropertyDescriptor(globalThis, name);
  Object.assign(globalThis, {
    window: {},
    location: new URL("http://127.0.0.1:8000/site/"),
    Worker: StandInWorker,
  });
  globalThis.fetch = async (path) =>
    Object.hasOwn(siteFiles, path) ? new Response(siteFiles[path]) : new Response("", { status: 404, statusText: "Not Found" });
  after(() => {
    for (const [name, descriptor] of Object.entries(saved)) {
      if (descriptor === undefined) delete globalThis[name];
      else Object.defineProperty(globalThis, name, descriptor);
    }
  });
  const sources = (program) => ({ [`${program}/main.cpp`]: `int main() { return ${program === "a" ? 1 : 2}; }\n` });

  test("builds started at once take turns, each with its own id and its own program's bytes", async () => {
    const waited = [];
    const built = await Promise.all(["a", "b", "a"].map((program, i) =>
      compiler.build(program, sources(program), { onWaiting: () => waited.push(i) })));
    assert.deepEqual(built.map((result) => text(result.wasm)), [sources("a")["a/main.cpp"], sources("b")["b/main.cpp"], sources("a")["a/main.cpp"]]);
    assert.deepEqual(waited, [1, 2]);
    assert.equal(workers.length, 1);
    assert.equal(workers[0].crossed, false);
    const ids = workers[0].seen.map((message) => message.id);
    assert.equal(new Set(ids).size, 3);
    // The compiler's files and the precompiled header, with their hashes,
    // those held gzip-compressed and the hashes of those decompressed.
    assert.deepEqual(workers[0].seen[0].compiler, {
      bundle: "http://127.0.0.1:8000/site/vendor/clang/bundle.js?sha256=b0",
      sha256: { "http://127.0.0.1:8000/site/vendor/clang/bundle.js": "b0", "http://127.0.0.1:8000/site/vendor/clang/llvm.core.wasm": "w0" },
      gzip: { "http://127.0.0.1:8000/site/vendor/clang/llvm.core.wasm": 7 },
      unpacked: { "http://127.0.0.1:8000/site/vendor/clang/llvm.core.wasm": "u0" },
    });
    assert.deepEqual(workers[0].seen[0].precompiled, {
      header: "http://127.0.0.1:8000/site/pch/std.hpp",
      pch: "http://127.0.0.1:8000/site/pch/std.hpp.pch.gz",
      gzip: true,
      size: 5,
      sha256: { header: "h", pch: "p" },
    });
  });

  test("Stop ends its own build alone: a waiting one leaves the line, a running one its worker", async () => {
    const worker = workers.at(-1);
    const seen = worker.seen.length;
    const stopWaiting = new AbortController();
    const running = compiler.build("a", sources("a"));
    const waiting = compiler.build("b", sources("b"), { signal: stopWaiting.signal });
    const after = compiler.build("b", sources("b"));
    stopWaiting.abort();
    await assert.rejects(waiting, { name: "AbortError" });
    assert.equal(text((await running).wasm), sources("a")["a/main.cpp"]);
    assert.equal(text((await after).wasm), sources("b")["b/main.cpp"]);
    assert.equal(worker.seen.length - seen, 2, "the stopped build never reached the worker");

    const stopRunning = new AbortController();
    const stopped = compiler.build("a", sources("a"), { signal: stopRunning.signal });
    const next = compiler.build("b", sources("b"));
    await new Promise((wait) => setTimeout(wait, 5));
    stopRunning.abort();
    await assert.rejects(stopped, { name: "AbortError" });
    assert.equal(worker.terminated, true);
    assert.equal(text((await next).wasm), sources("b")["b/main.cpp"]);
    assert.notEqual(workers.at(-1), worker, "the next build has a worker of its own");
    assert.equal(workers.at(-1).crossed, false);
  });

  test("a precompiled header made for another compiler or other flags is not sent", async () => {
    const kept = siteFiles["pch/std.json"];
    try {
      for (const made of [{ compiler: "c1", flags: ["-O2"] }, { compiler: "c0", flags: ["-O3"] }]) {
        siteFiles["pch/std.json"] = JSON.stringify({ ...JSON.parse(kept), ...made });
        await compiler.build("a", sources("a"));
        assert.match(workers.at(-1).seen.at(-1).precompiled.why, /made for another compiler or other flags/);
      }
    } finally {
      siteFiles["pch/std.json"] = kept;
    }
  });

  test("prepared ahead where no worker is there yet, once: the program's sources sent, the answer kept, the next build in the same worker", async () => {
    // A build stopped while it runs leaves no worker.
    const stop = new AbortController();
    const stopped = compiler.build("a", sources("a"), { signal: stop.signal });
    await new Promise((wait) => setTimeout(wait, 5));
    stop.abort();
    await assert.rejects(stopped, { name: "AbortError" });
    const count = workers.length;
    const prepared = compiler.prepare("b");
    assert.equal(compiler.prepare("a"), prepared, "asked again, the first answer");
    assert.deepEqual(await prepared, { ready: true, ms: 3 });
    assert.equal(workers.length, count + 1);
    const worker = workers.at(-1);
    assert.deepEqual(worker.seen.map(({ type, main, files, flags }) => ({ type, main, files, flags })), [
      { type: "prepare", main: "b/main.cpp", files: { "b/main.cpp": siteFiles["source/b/main.cpp"] }, flags: ["-O2", "--target=wasm32-wasip1", "-iquote", "/"] },
    ]);
    assert.equal(text((await compiler.build("a", sources("a"))).wasm), sources("a")["a/main.cpp"]);
    assert.equal(workers.at(-1), worker);
    assert.deepEqual(worker.seen.map(({ type }) => type), ["prepare", "build"]);
  });

  test("clang's diagnostics: placed ones with their column in characters, unplaced ones as they stand", () => {
    const files = { "a/main.cpp": 'int x;\n    std::cout << "Größe: " << size_of_a;\n' };
    const stderr = [
      "/a/main.cpp:2:33: error: use of undeclared identifier 'size_of_a'",
      '    2 |     std::cout << "Größe: " << size_of_a;',
      "      |                                 ^",
      "/../common/x.hpp:3:5: warning: unused variable 'y' [-Wunused-variable]",
      "/a/main.cpp:1:5: note: declared here",
      "wasm-ld: error: /tmp/main-1.o: undefined symbol: helper(int)",
      "clang++: error: linker command failed with exit code 1 (use -v to see invocation)",
      "error: C++23 was disabled in precompiled file '/.pch/std.hpp.pch' but is currently enabled",
      "fatal error: too many errors emitted, stopping now",
      "2 errors generated.",
      "",
    ].join("\n");
    assert.deepEqual(compiler.diagnostics(stderr, files), [
      { file: "a/main.cpp", line: 2, column: 31, severity: "error", message: "use of undeclared identifier 'size_of_a'" },
      { file: "common/x.hpp", line: 3, column: 5, severity: "warning", message: "unused variable 'y' [-Wunused-variable]" },
      { file: "a/main.cpp", line: 1, column: 5, severity: "note", message: "declared here" },
      { file: null, line: null, column: null, severity: "error", message: "wasm-ld: error: /tmp/main-1.o: undefined symbol: helper(int)" },
      { file: null, line: null, column: null, severity: "error", message: "clang++: error: linker command failed with exit code 1 (use -v to see invocation)" },
      { file: null, line: null, column: null, severity: "error", message: "error: C++23 was disabled in precompiled file '/.pch/std.hpp.pch' but is currently enabled" },
      { file: null, line: null, column: null, severity: "error", message: "fatal error: too many errors emitted, stopping now" },
    ]);
    // The column as the editor counts: "size_of_a" starts there.
    assert.equal(files["a/main.cpp"].split("\n")[1].indexOf("size_of_a") + 1, 31);
  });
});

describe("page.mjs: the page made from the list of programs", () => {
  // A page's folder as web/site lays it out: the template and, for each
  // program, its section and view.
  const PAGE_MJS = fileURLToPath(new URL("../page.mjs", import.meta.url));
  const TEMPLATE = [
    "<head>",
    "<!-- @preloads: each program's -->",
    '<link rel="modulepreload" href="programs.js">',
    "</head>",
    "<main>",
    "<!-- @sections: each program's -->",
    "</main>",
    "",
  ].join("\n");
  const pageFolder = (programs, { template = TEMPLATE, section = {}, view = {} } = {}) => {
    const folder = mkdtempSync(join(scratch, "page-"));
    mkdirSync(join(folder, "views"));
    writeFileSync(join(folder, "index.html"), template);
    for (const program of programs) {
      if (section[program] !== null) {
        writeFileSync(join(folder, "views", `${program}.html`), section[program] ?? `<section id="${program}" class="program">\n  <p>${program}</p>\n</section>\n`);
      }
      if (view[program] !== null) {
        writeFileSync(join(folder, "views", `${program}.js`), `export function createView() { return { program: "${program}" }; }\n`);
      }
    }
    return folder;
  };

  test("the preloads and sections in the list's order, and each view by its program's name", async () => {
    const { pageFiles } = await import(PAGE_MJS);
    const folder = pageFolder(["zeta", "alpha"]);
    const { html, views } = pageFiles(folder, ["zeta", "alpha"]);
    assert.equal(html, [
      "<head>",
      '<link rel="preload" href="programs/zeta.wasm" as="fetch" crossorigin>',
      '<link rel="preload" href="programs/alpha.wasm" as="fetch" crossorigin>',
      '<link rel="modulepreload" href="programs.js">',
      "</head>",
      "<main>",
      '<section id="zeta" class="program">\n  <p>zeta</p>\n</section>',
      "",
      '<section id="alpha" class="program">\n  <p>alpha</p>\n</section>',
      "</main>",
      "",
    ].join("\n"));
    // The module, beside the views as in the site, imports each view.
    writeFileSync(join(folder, "program-views.js"), views);
    const { VIEWS } = await import(pathToFileURL(join(folder, "program-views.js")).href);
    assert.deepEqual(Object.keys(VIEWS), ["zeta", "alpha"]);
    assert.deepEqual(Object.values(VIEWS).map((create) => create().program), ["zeta", "alpha"]);
  });

  test("a program without its section or view, a section under another id, a template without its markers: refused by name", async () => {
    const { pageFiles } = await import(PAGE_MJS);
    const refusals = [
      [{ section: { hello: null } }, /^the program hello has no section: views\/hello\.html is missing$/],
      [{ view: { hello: null } }, /^the program hello has no view: views\/hello\.js is missing$/],
      [{ section: { hello: '<section id="hallo" class="program"></section>\n' } },
        /^the program hello: views\/hello\.html does not open with <section id="hello"$/],
      [{ section: { hello: '<div id="hello"><section id="hello"></section></div>\n' } }, /does not open with <section id="hello"/],
      [{ template: TEMPLATE.replace(/^<!-- @sections.*\n/m, "") }, /^index\.html: no line <!-- @sections \.\.\. -->$/],
      [{ template: `${TEMPLATE}<!-- @preloads again -->\n` }, /^index\.html: more than one line <!-- @preloads \.\.\. -->$/],
    ];
    for (const [fault, message] of refusals) {
      assert.throws(() => pageFiles(pageFolder(["array_demo", "hello"], fault), ["array_demo", "hello"]), { message }, JSON.stringify(fault));
    }
  });

  test("run by the site build, a program without a section fails it with one line that names it, and writes nothing", () => {
    const folder = pageFolder(["array_demo", "hello"], { section: { hello: null } });
    const site = join(folder, "site");
    const ran = spawnSync(process.execPath, [PAGE_MJS, folder, site, "array_demo", "hello"], { encoding: "utf8" });
    assert.deepEqual({ status: ran.status, stderr: ran.stderr, stdout: ran.stdout },
      { status: 1, stderr: "page.mjs: the program hello has no section: views/hello.html is missing\n", stdout: "" });
    assert.equal(existsSync(join(site, "index.html")), false);
    assert.equal(spawnSync(process.execPath, [PAGE_MJS, folder, site, "array_demo"]).status, 0);
    assert.equal(existsSync(join(site, "index.html")) && existsSync(join(site, "program-views.js")), true);
  });
});

describe("programs.js: a working directory's files, and their memory", () => {
  // A stand-in for a run's worker, whose program leaves the given files as
  // they are and writes out.dat, input.txt's bytes reversed, some
  // milliseconds later. It writes into the first store the page gives, or
  // else into a new buffer of `room` bytes whose last byte is the run's
  // number, so that a later run shows which memory it was given: `log`
  // holds, for each run, the numbers of the stores it was given and of the
  // buffer out.dat went to.
  const PART = 1024 * 1024;
  const log = [];
  const numberOf = (view) => new Uint8Array(view.buffer).at(-1);
  class RunWorker {
    postMessage(data) {
      if (data?.type !== "run") return;
      const entry = { stores: data.stores.map(numberOf), wrote: null };
      log.push(entry);
      const files = Object.fromEntries(data.files.map(({ name }) => [name, { same: name }]));
      for (const { name, at, size } of data.files) {
        if (name !== "input.txt") continue;
        const input = new Uint8Array(size);
        for (let done = 0; done < size; done++) input[done] = new Uint8Array(data.parts[Math.floor((at + done) / PART)])[(at + done) % PART];
        let store = data.stores[0];
        if (store === undefined) {
          store = new Uint8Array(data.room);
          store[store.length - 1] = log.length;
        }
        entry.wrote = numberOf(store);
        files["out.dat"] = store.subarray(0, size);
        files["out.dat"].set(input.reverse());
      }
      const used = new Set(Object.values(files).map((file) => file.buffer));
      const kept = [...data.parts, ...data.stores.map((store) => store.buffer).filter((buffer) => !used.has(buffer))];
      const done = { status: 0, stdout: new Uint8Array(0), stderr: new Uint8Array(0), files };
      setTimeout(() => this.onmessage?.({ data: { type: "done", result: done, kept } }), 20);
    }
    terminate() {}
  }
  // The page keeps less memory five seconds after its last run: that
  // timer does not hold Node's process open here.
  const { setTimeout: timer } = globalThis;
  let saved;
  let programs;
  before(async () => {
    saved = Object.getOwnPropertyDescriptor(globalThis, "Worker");
    globalThis.Worker = RunWorker;
    globalThis.setTimeout = (...args) => {
      const made = timer(...args);
      if (args[1] >= 1000) made.unref();
      return made;
    };
    programs = await load("programs.js");
  });
  after(() => {
    globalThis.setTimeout = timer;
    if (saved === undefined) delete globalThis.Worker;
    else Object.defineProperty(globalThis, "Worker", saved);
  });
  const split = (options) => programs.run(null, "split", options);
  const shown = (directory) => Object.fromEntries(directory.names().map((name) => [name, text(directory.read(name))]));

  test("a run updates its directory in place, what changed meanwhile stays, a stopped run leaves it; plain files are the caller's", async () => {
    const directory = new programs.WorkingDirectory({ "input.txt": "1 2 3", "notes.txt": "mine" });
    let changes = 0;
    directory.addEventListener("change", () => changes++);
    const first = await split({ directory });
    assert.deepEqual([first.status, first.files, shown(directory), changes],
      [0, undefined, { "input.txt": "1 2 3", "notes.txt": "mine", "out.dat": "3 2 1" }, 1]);

    // Written, deleted and added while the run goes: the learner's, as now.
    const running = split({ directory });
    directory.write("input.txt", "4 5");
    directory.delete("notes.txt");
    directory.write("late.txt", bytes("late"));
    await running;
    assert.deepEqual(shown(directory), { "input.txt": "4 5", "late.txt": "late", "out.dat": "3 2 1" });

    const controller = new AbortController();
    const stopped = split({ directory, signal: controller.signal });
    controller.abort();
    await assert.rejects(stopped, { name: "AbortError" });
    assert.deepEqual(shown(directory), { "input.txt": "4 5", "late.txt": "late", "out.dat": "3 2 1" });

    // What it hands out is a copy; plain files come back as the caller's.
    directory.read("input.txt").fill(0);
    directory.files()["input.txt"].fill(0);
    assert.equal(text(directory.read("input.txt")), "4 5");
    assert.equal(await directory.blob("out.dat").text(), "3 2 1");
    assert.equal(directory.blob("out.dat"), directory.blob("out.dat"));
    const given = bytes("6 7");
    const plain = await split({ files: { "input.txt": given } });
    assert.deepEqual([plain.files["input.txt"] === given, text(plain.files["out.dat"])], [true, "7 6"]);
    await assert.rejects(split({ directory, files: {} }), TypeError);
  });

  test("the files it drops serve the next runs, once no run of it goes; the caller's bytes and plain results never do", async () => {
    // Larger than any buffer of the test before, so that only this test's
    // memory fits these runs.
    const given = bytes("8 ".repeat(100000));
    const directory = new programs.WorkingDirectory({ "input.txt": given });
    const read = (name) => text(directory.read(name));
    const reversed = text(given.slice().reverse());

    await split({ directory });
    const first = log.at(-1).wrote;
    const copy = directory.read("out.dat");
    directory.delete("out.dat");
    await split({ directory });
    assert.equal(log.at(-1).wrote, first, "a deleted file's memory is the next run's");
    assert.equal(text(copy), reversed);

    // A plain run's files stay the caller's: its out.dat is never given to
    // a later run.
    const plain = await split({ files: { "input.txt": given } });
    const plainMemory = log.at(-1).wrote;
    assert.notEqual(plainMemory, first);

    // A file that a run replaces comes back at that run's end: here out.dat
    // goes to the run as a file too, so its output needs a larger buffer.
    await split({ directory });
    const second = log.at(-1).wrote;
    assert.notEqual(second, first);
    directory.delete("out.dat");
    await split({ directory });
    assert.deepEqual(log.at(-1).stores.sort(), [first, second].sort());

    // Deleted while a run of the directory goes, a file is still being
    // copied for it: another run gets its memory only after that run ends.
    const going = split({ directory });
    const held = log.at(-1).wrote;
    directory.delete("out.dat");
    await split({ files: { "input.txt": given } });
    assert.ok(!log.at(-1).stores.includes(held), JSON.stringify(log.at(-1)));
    await going;
    directory.delete("out.dat");
    await split({ directory });
    assert.ok(log.at(-1).stores.includes(held), JSON.stringify(log.at(-1)));

    assert.equal(read("input.txt"), text(given));
    assert.equal(read("out.dat"), reversed);
    // Emptied, the directory gives back its own memory alone.
    directory.clear();
    await split({ files: { "input.txt": given } });
    assert.ok(log.every((entry) => !entry.stores.includes(plainMemory)));
    assert.equal(text(plain.files["out.dat"]), reversed);
    assert.equal(text(given), "8 ".repeat(100000));
  });
});
