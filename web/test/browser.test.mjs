// The site in a real browser: Debian's chromium, headless, driven by
// playwright-core (which never downloads a browser of its own). The site is
// served from a subpath of a local server, as a static host would serve it.
//
// Environment: SITE (the built site folder), CHROMIUM (the browser),
// SCREENSHOTS (where the screenshots go), GOLDEN (tests/golden), EXAMPLE
// (the example input.txt). Prints the page's ready time and the time of a
// 16 MiB split.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { chromium } from "playwright-core";

const SITE = resolve(process.env.SITE ?? "build/web/site");
const CHROMIUM = process.env.CHROMIUM ?? "/usr/bin/chromium";
const SCREENSHOTS = resolve(process.env.SCREENSHOTS ?? "build/web");
const ROOT = new URL("../..", import.meta.url).pathname;
const GOLDEN = process.env.GOLDEN ?? join(ROOT, "tests/golden");
const EXAMPLE = process.env.EXAMPLE ?? join(ROOT, "oddeven_split/example/input.txt");
const SUBPATH = "/some/where/playground/";

const TRANSCRIPT = readFileSync(join(GOLDEN, "array_demo.txt"));
const STRING_RESULTS = "6\nCDE\nBCDEF\nBwxyzEF\n";
const PROMPT = "Put string: ";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
};

let server;
let origin;
let profile;
let context;
const consoleErrors = [];

before(async () => {
  server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    if (!path.startsWith(SUBPATH)) {
      response.writeHead(404).end();
      return;
    }
    const file = normalize(join(SITE, path.slice(SUBPATH.length) || "index.html"));
    if (!file.startsWith(SITE)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file.endsWith("/") ? join(file, "index.html") : file);
      response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  origin = `http://127.0.0.1:${server.address().port}`;

  profile = mkdtempSync(join(tmpdir(), "playground-profile-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
    viewport: { width: 1280, height: 900 },
    acceptDownloads: true,
  });
});

after(async () => {
  await context?.close();
  await new Promise((closed) => (server ? server.close(closed) : closed()));
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// A fresh page of the site, its console errors collected, its programs loaded.
async function openPage(query = "") {
  const page = await context.newPage();
  page.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(`${page.url()}: ${message.text()}`);
  });
  page.on("pageerror", (error) => consoleErrors.push(`${page.url()}: ${error.message}`));
  await page.goto(`${origin}${SUBPATH}${query}`);
  await page.evaluate(() => window.playground.ready);
  await page.getByText(/^Ready/).waitFor();
  return page;
}

// What the terminal of string_demo shows, one string per row, trailing
// blanks removed, and the empty rows at its end dropped.
async function terminalText(page) {
  const rows = await page
    .locator("#string_demo .xterm-rows > div")
    .evaluateAll((divs) => divs.map((div) => div.textContent.replace(/\u00a0/g, " ").trimEnd()));
  while (rows.length > 0 && rows.at(-1) === "") rows.pop();
  return rows.join("\n");
}

// Waits until the terminal shows `expected` (xterm.js draws what it is
// given at its next frame), then checks it.
async function expectTerminal(page, expected) {
  let shown;
  for (const start = Date.now(); Date.now() - start < 10000; await page.waitForTimeout(50)) {
    shown = await terminalText(page);
    if (shown === expected) break;
  }
  assert.equal(shown, expected);
}

// Runs cases through window.playground.run in the page; every byte string
// crosses as a latin1 string.
async function runInPage(page, cases) {
  const results = await page.evaluate(async (runs) => {
    const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
    const text = (data) => Array.from(data, (b) => String.fromCharCode(b)).join("");
    const done = [];
    for (const { program, args, stdin, files } of runs) {
      const result = await window.playground.run(program, {
        args,
        stdin: stdin === undefined ? undefined : bytes(stdin),
        files: Object.fromEntries(Object.entries(files ?? {}).map(([name, data]) => [name, bytes(data)])),
      });
      done.push({
        status: result.status,
        stdout: text(result.stdout),
        stderr: text(result.stderr),
        files: Object.fromEntries(Object.entries(result.files).map(([name, data]) => [name, text(data)])),
      });
    }
    return done;
  }, cases.map(({ expected, ...run }) => run));
  return results.map((result) => ({
    status: result.status,
    stdout: Buffer.from(result.stdout, "latin1"),
    stderr: Buffer.from(result.stderr, "latin1"),
    files: Object.fromEntries(Object.entries(result.files).map(([name, data]) => [name, Buffer.from(data, "latin1")])),
  }));
}

// A deterministic input of at least `size` bytes: pseudo-random 32-bit
// integers, ten to a line. Runs here and, serialised, in the page.
function largeInput(size) {
  let seed = 2463534242;
  const parts = [];
  let length = 0;
  for (let i = 0; length < size; i++) {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    seed >>>= 0;
    const part = `${seed | 0}${i % 10 === 9 ? "\n" : " "}`;
    parts.push(part);
    length += part.length;
  }
  return parts.join("");
}

describe("the playground page", () => {
  test("loads its programs with no console error, and says how long that took", async () => {
    const page = await openPage();
    const readyAt = await page.evaluate(() => window.playground.readyAt);
    const navigation = await page.evaluate(() => {
      const [entry] = performance.getEntriesByType("navigation");
      const fetched = performance.getEntriesByType("resource")
        .reduce((sum, resource) => sum + resource.encodedBodySize, entry.encodedBodySize);
      return { loaded: entry.loadEventEnd, fetched };
    });
    const sinceLoad = readyAt - navigation.loaded;
    console.log(`ready: the programs loaded ${readyAt.toFixed(0)} ms after navigation start, ` +
      `${Math.abs(sinceLoad).toFixed(0)} ms ${sinceLoad < 0 ? "before" : "after"} the load event ` +
      `(${(navigation.fetched / 1024).toFixed(0)} KiB fetched)`);
    assert.equal(typeof readyAt, "number");
    for (const name of ["Run array_demo", "Run string_demo", "Run oddeven_split"]) {
      assert.ok(await page.getByRole("button", { name }).isEnabled(), name);
    }
    assert.deepEqual(consoleErrors, []);
    await page.close();
  });

  test("array_demo: Run, then its transcript, empty stderr and status 0", async () => {
    const page = await openPage();
    // Keyboard alone: focus the button and press Enter.
    await page.getByRole("button", { name: "Run array_demo" }).focus();
    await page.keyboard.press("Enter");
    const place = page.locator("#array_demo");
    await assert.doesNotReject(place.getByText(/^Exit status 0/).waitFor());
    assert.equal(await place.locator("pre.stdout").textContent(), TRANSCRIPT.toString());
    assert.equal(await place.locator("pre.stderr").textContent(), "");
    await page.close();
  });

  for (const [mode, query] of [["suspended while it waits", ""], ["run again on each line", "?input=rerun"]]) {
    test(`string_demo (${mode}): its prompt, a typed line, Ctrl-D and the button`, async () => {
      const page = await openPage(query);
      const place = page.locator("#string_demo");
      assert.equal(await page.evaluate(() => window.playground.suspend), query === "");

      await page.getByRole("button", { name: "Run string_demo" }).click();
      await page.waitForFunction(() =>
        document.querySelector("#string_demo .xterm-rows").textContent.includes("Put string:"));
      await expectTerminal(page, `${STRING_RESULTS}${PROMPT}`.trimEnd());
      assert.match(await place.locator(".status").textContent(), /^Running/);
      // The keyboard is not trapped: Escape, then Tab, leaves the terminal.
      const inTerminal = () => page.evaluate(() =>
        document.activeElement === document.querySelector("#string_demo .xterm-helper-textarea"));
      assert.ok(await inTerminal());
      await page.keyboard.press("Escape");
      await page.keyboard.press("Tab");
      assert.ok(!(await inTerminal()));
      await page.locator("#string_demo .xterm-helper-textarea").focus();
      await page.keyboard.type("Hello, world");
      await page.keyboard.press("Backspace");
      await page.keyboard.press("Enter");
      await place.getByText(/^Exit status 0/).waitFor();
      await expectTerminal(page, `${STRING_RESULTS}${PROMPT}Hello, worl\nHello, wo\nHeill, wo`);

      // Ctrl-D at once: the end of input, read as an empty line.
      await page.getByRole("button", { name: "Run string_demo" }).click();
      await page.waitForFunction(() =>
        document.querySelector("#string_demo .xterm-rows").textContent.includes("Put string:"));
      await page.keyboard.press("Control+D");
      await place.getByText(/^Exit status 0/).waitFor();
      await expectTerminal(page, `${STRING_RESULTS}${PROMPT}`.trimEnd());

      // Text, then the button: the text is sent unended, then the input ends.
      // As at a terminal, the program's line follows the echo on its row.
      await page.getByRole("button", { name: "Run string_demo" }).click();
      await page.waitForFunction(() =>
        document.querySelector("#string_demo .xterm-rows").textContent.includes("Put string:"));
      await page.keyboard.type("Hi");
      await page.getByRole("button", { name: "End input (Ctrl-D)" }).click();
      await page.getByRole("button", { name: "End input (Ctrl-D)" }).click();
      await place.getByText(/^Exit status 0/).waitFor();
      await expectTerminal(page, `${STRING_RESULTS}${PROMPT}HiHi\nHiill`);
      assert.deepEqual(consoleErrors, []);
      await page.close();
    });
  }

  test("oddeven_split: the example, an edit, an upload, a missing input.txt, downloads", async () => {
    const page = await openPage();
    const place = page.locator("#oddeven_split");
    const run = page.getByRole("button", { name: "Run oddeven_split" });
    const shown = (name) => place.locator(`pre.file-content[data-file="${name}"]`).textContent();

    assert.equal(await page.getByLabel("input.txt", { exact: true }).inputValue(),
      readFileSync(EXAMPLE, "utf8"));
    await run.click();
    await place.getByText(/^Exit status 0/).waitFor();
    assert.equal(await shown("odd.dat"), "7 -3 41 2147483647 5 ");
    assert.equal(await shown("even.dat"), "12 0 8 -16 -2147483648 10 ");

    const download = page.waitForEvent("download");
    await page.getByRole("link", { name: "Download even.dat" }).click();
    const saved = await (await download).path();
    assert.equal(readFileSync(saved, "utf8"), "12 0 8 -16 -2147483648 10 ");

    await page.getByLabel("input.txt", { exact: true }).fill("3 x 4");
    await run.click();
    await place.getByText(/^Exit status 1/).waitFor();
    assert.equal(await place.locator("pre.stderr").textContent(),
      "oddeven_split: input.txt:1:3: not an integer\n");
    assert.equal(await place.locator("pre.stdout").textContent(), "");
    assert.equal(await shown("odd.dat"), "3 ");
    assert.equal(await shown("even.dat"), "");

    await page.locator("#input-upload").setInputFiles({
      name: "numbers.txt", mimeType: "text/plain", buffer: Buffer.from("-7 0 -8 +6 007\n"),
    });
    // The page reads the chosen file asynchronously.
    await page.waitForFunction(() => document.getElementById("input-text").value !== "3 x 4");
    assert.equal(await page.getByLabel("input.txt", { exact: true }).inputValue(), "-7 0 -8 +6 007\n");
    await run.click();
    await place.getByText(/^Exit status 0/).waitFor();
    assert.equal(await shown("odd.dat"), "-7 7 ");
    assert.equal(await shown("even.dat"), "0 -8 6 ");

    // Without input.txt, the outputs left by the run before are emptied.
    await page.getByRole("button", { name: "Delete input.txt" }).click();
    await run.click();
    await place.getByText(/^Exit status 1/).waitFor();
    assert.equal(await place.locator("pre.stderr").textContent(),
      "oddeven_split: input.txt: No such file or directory\n");
    assert.equal(await shown("odd.dat"), "");
    assert.equal(await shown("even.dat"), "");
    assert.deepEqual(await place.locator(".files code").allTextContents(), ["even.dat", "odd.dat"]);
    assert.deepEqual(consoleErrors, []);
    await page.close();
  });

  test("each program's main.cpp, one click away, is the checkout's", async () => {
    const page = await openPage();
    for (const program of ["array_demo", "oddeven_split", "string_demo"]) {
      await page.getByText(`Source: ${program}/main.cpp`).click();
      const code = page.locator(`#${program} details.source pre code`);
      await page.waitForFunction((p) =>
        document.querySelector(`#${p} details.source pre code`).textContent !== "Loading…", program);
      assert.equal(await code.textContent(), readFileSync(join(ROOT, program, "main.cpp"), "utf8"), program);
    }
    await page.close();
  });

  test("window.playground.run gives the native bytes", async () => {
    const page = await openPage();
    const err = (text) => Buffer.from(`oddeven_split: ${text}\n`);
    const split = (input, odd, even, status, stderr = Buffer.alloc(0)) => ({
      program: "oddeven_split",
      files: input === null ? { "odd.dat": "stale" } : { "input.txt": input },
      expected: { status, stdout: Buffer.alloc(0), stderr, odd, even },
    });
    const typed = (line, shown) => ({
      program: "string_demo",
      stdin: line,
      expected: { status: 0, stdout: Buffer.from(STRING_RESULTS + PROMPT + shown), stderr: Buffer.alloc(0) },
    });
    const cases = [
      { program: "array_demo", expected: { status: 0, stdout: TRANSCRIPT, stderr: Buffer.alloc(0) } },
      typed("Hello\n", "Hello\nHeill\n"),
      typed("", "\n\n"),
      typed("Q\n", "Q\nQ\n"),
      typed("abcd\n", "abcd\nabill\n"),
      typed("123456789\n", "123456789\n12ill6789\n"),
      typed("abcdefghijkl\n", "abcdefghi\nabillfghi\n"),
      typed("\ta\tb\n", "\ta\tb\n\taill\n"),
      typed("Hello", "Hello\nHeill\n"),
      typed("ab\ncd\n", "ab\nabill\n"),
      split("1 2 3 4 5", "1 3 5 ", "2 4 ", 0),
      split("-7 0 -8 +6 007", "-7 7 ", "0 -8 6 ", 0),
      split("3 x 4", "3 ", "", 1, err("input.txt:1:3: not an integer")),
      split("12abc 7", "", "12 ", 1, err("input.txt:1:3: not an integer")),
      split("1 2147483648", "1 ", "", 1, err("input.txt:1:3: integer out of range")),
      split(null, "", "", 1, err("input.txt: No such file or directory")),
      {
        program: "oddeven_split",
        args: ["--version"],
        expected: { status: 0, stdout: Buffer.from("oddeven_split 1.0.0\n"), stderr: Buffer.alloc(0) },
      },
      {
        program: "string_demo",
        args: ["extra"],
        expected: {
          status: 2,
          stdout: Buffer.alloc(0),
          stderr: Buffer.from("string_demo: unexpected argument 'extra'\nTry 'string_demo --help'.\n"),
        },
      },
    ];
    const results = await runInPage(page, cases);
    for (const [i, { program, args, stdin, files, expected }] of cases.entries()) {
      const label = JSON.stringify({ program, args, stdin, files });
      const result = results[i];
      assert.equal(result.status, expected.status, label);
      assert.deepEqual(result.stdout, expected.stdout, label);
      assert.deepEqual(result.stderr, expected.stderr, label);
      if (expected.odd !== undefined) {
        assert.deepEqual(result.files["odd.dat"], Buffer.from(expected.odd), label);
        assert.deepEqual(result.files["even.dat"], Buffer.from(expected.even), label);
      } else {
        assert.deepEqual(result.files, {}, label);
      }
    }
    assert.deepEqual(consoleErrors, []);
    await page.close();
  });

  test("window.playground.run splits 16 MiB, and says how long it took", async () => {
    const page = await openPage();
    const size = 16 * 1024 * 1024;
    const input = largeInput(size);
    const numbers = input.split(/\s+/).filter((word) => word !== "").map(Number);
    const joined = (wanted) => Buffer.from(numbers.filter(wanted).map((n) => `${n} `).join(""));
    const sha256 = (data) => createHash("sha256").update(data).digest("hex");
    const odd = joined((n) => n % 2 !== 0);
    const even = joined((n) => n % 2 === 0);

    const measured = await page.evaluate(async ({ source, size }) => {
      // eslint-disable-next-line no-new-func
      const text = new Function(`return (${source})(${size})`)();
      const files = { "input.txt": new TextEncoder().encode(text) };
      const start = performance.now();
      const result = await window.playground.run("oddeven_split", { files });
      const milliseconds = performance.now() - start;
      const hex = async (data) =>
        Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", data)), (b) =>
          b.toString(16).padStart(2, "0")).join("");
      return {
        milliseconds,
        bytes: files["input.txt"].byteLength,
        status: result.status,
        stderr: new TextDecoder().decode(result.stderr),
        stdout: result.stdout.byteLength,
        odd: { size: result.files["odd.dat"].byteLength, sha256: await hex(result.files["odd.dat"]) },
        even: { size: result.files["even.dat"].byteLength, sha256: await hex(result.files["even.dat"]) },
      };
    }, { source: largeInput.toString(), size });

    console.log(`16 MiB split: ${measured.bytes} bytes of input.txt (${numbers.length} integers) ` +
      `in ${measured.milliseconds.toFixed(0)} ms`);
    assert.equal(measured.bytes, Buffer.byteLength(input));
    assert.equal(measured.status, 0);
    assert.equal(measured.stderr, "");
    assert.equal(measured.stdout, 0);
    assert.deepEqual(measured.odd, { size: odd.length, sha256: sha256(odd) });
    assert.deepEqual(measured.even, { size: even.length, sha256: sha256(even) });
    await page.close();
  });

  test("screenshots, wide and at a phone's width, with nothing wider than the screen", async () => {
    const page = await openPage();
    await page.getByRole("button", { name: "Run array_demo" }).click();
    await page.getByRole("button", { name: "Run oddeven_split" }).click();
    await page.getByRole("button", { name: "Run string_demo" }).click();
    await page.waitForFunction(() =>
      document.querySelector("#string_demo .xterm-rows").textContent.includes("Put string:"));
    await page.keyboard.type("Hello");
    await page.keyboard.press("Enter");
    await page.locator("#string_demo").getByText(/^Exit status 0/).waitFor();
    await expectTerminal(page, `${STRING_RESULTS}${PROMPT}Hello\nHello\nHeill`);
    await page.screenshot({ path: join(SCREENSHOTS, "playground.png"), fullPage: true });

    await page.setViewportSize({ width: 375, height: 812 });
    await page.waitForTimeout(200); // the terminal refits itself to the narrower column
    await page.screenshot({ path: join(SCREENSHOTS, "playground-phone.png"), fullPage: true });
    const widths = await page.evaluate(() => ({
      page: document.documentElement.scrollWidth,
      screen: window.innerWidth,
      terminal: document.querySelector("#string_demo .xterm-screen").getBoundingClientRect().right,
    }));
    assert.ok(widths.page <= widths.screen, JSON.stringify(widths));
    assert.ok(widths.terminal <= widths.screen, JSON.stringify(widths));
    assert.deepEqual(consoleErrors, []);
    await page.close();
  });
});
