// The three browser engines the playground is tested in, and everything that
// differs between them: how each is launched and driven, and which way of
// waiting for typed input it has. No browser or driver is downloaded: each is
// Debian's, found at the path given.
//
//   chromium  Debian's chromium, headless, through playwright-core (CDP)
//   firefox   Debian's firefox-esr, headless, through puppeteer-core (WebDriver BiDi)
//   webkit    WebKitGTK's MiniBrowser --automation under Xvfb, through
//             Debian's WebKitWebDriver and selenium-webdriver (no JSPI)
//
// launch() resolves to a browser: open(url) resolves to a page with
//   evaluate(fn, arg)  runs the async function `fn` in the page, on a
//                      JSON-like `arg`, and resolves to its JSON-like result
//   click(selector), type(text), press(key)  ("Enter", "Backspace", "Escape", "F8",
//                      "Tab", or a modifier and a key: "Control+D", "Control+Enter", "Shift+F8";
//                      at the focused element)
//   upload(selector, path), resize(width, height), screenshot(path)
//   messages()         what the page has logged to its console, and its
//                      uncaught errors
//   close()
// and, where the driver can (Chromium), offline(true or false) turns the
// network off or on for all its pages.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

const WIDTH = 1280;
const HEIGHT = 900;

// Playwright and Puppeteer serialise the function themselves.
const direct = (page) => ({
  evaluate: (fn, arg) => page.evaluate(fn, arg ?? null),
});

async function chromium(executable) {
  const { chromium: playwright } = await import("playwright-core");
  const profile = mkdtempSync(join(tmpdir(), "playground-chromium-"));
  const context = await playwright.launchPersistentContext(profile, {
    executablePath: executable,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--no-first-run"],
    viewport: { width: WIDTH, height: HEIGHT },
  });
  return {
    async open(url) {
      const page = await context.newPage();
      const logged = [];
      page.on("console", (message) => logged.push(`${message.type()}: ${message.text()}`));
      page.on("pageerror", (error) => logged.push(`uncaught: ${error.message}`));
      // The console of the workers that run the programs too.
      page.on("worker", (worker) =>
        worker.on("console", (message) => logged.push(`worker ${message.type()}: ${message.text()}`)));
      await page.goto(url);
      return {
        ...direct(page),
        page,
        click: (selector) => page.click(selector),
        type: (text) => page.keyboard.type(text),
        press: (key) => page.keyboard.press(key),
        upload: (selector, path) => page.setInputFiles(selector, path),
        resize: (width, height) => page.setViewportSize({ width, height }),
        screenshot: (path) => page.screenshot({ path, fullPage: true }),
        messages: async () => logged,
        close: () => page.close(),
      };
    },
    // The network off (true) or on again, for every page of the browser.
    offline: (off) => context.setOffline(off),
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function firefox(executable) {
  const { default: puppeteer } = await import("puppeteer-core");
  const profile = mkdtempSync(join(tmpdir(), "playground-firefox-"));
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: executable,
    headless: true,
    userDataDir: profile,
    defaultViewport: { width: WIDTH, height: HEIGHT },
  });
  return {
    async open(url) {
      const page = await browser.newPage();
      const logged = [];
      page.on("console", (message) => logged.push(`${message.type()}: ${message.text()}`));
      page.on("pageerror", (error) => logged.push(`uncaught: ${error.message}`));
      await page.goto(url);
      return {
        ...direct(page),
        click: (selector) => page.click(selector),
        type: (text) => page.keyboard.type(text),
        async press(key) {
          const [modifier, name] = key.includes("+") ? key.split("+") : [null, key];
          if (modifier !== null) await page.keyboard.down(modifier);
          await page.keyboard.press(name.length === 1 ? name.toLowerCase() : name);
          if (modifier !== null) await page.keyboard.up(modifier);
        },
        upload: async (selector, path) => (await page.$(selector)).uploadFile(path),
        resize: (width, height) => page.setViewport({ width, height }),
        screenshot: (path) => page.screenshot({ path, fullPage: true }),
        messages: async () => logged,
        close: () => page.close(),
      };
    },
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A free port on the loopback interface, for WebKitWebDriver.
async function freePort() {
  const probe = createServer();
  await new Promise((listening) => probe.listen(0, "127.0.0.1", listening));
  const { port } = probe.address();
  await new Promise((closed) => probe.close(closed));
  return port;
}

// Starts `command`, and resolves once `ready(output)` holds for what it has
// printed on standard output and error (at once without `ready`).
function start(command, args, ready, env = process.env) {
  const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  return new Promise((resolve, reject) => {
    if (ready === null) resolve({ child, output });
    const seen = (chunk) => {
      output += chunk;
      if (ready(output)) resolve({ child, output });
    };
    child.stdout.on("data", seen);
    child.stderr.on("data", seen);
    child.on("exit", (code) => reject(new Error(`${command} ended (${code}) before it was ready: ${output}`)));
  });
}

async function webkit({ driver, miniBrowser }) {
  const { Builder, By, Key } = await import("selenium-webdriver");
  // Xvfb picks a free display and prints its number on the descriptor given,
  // in a line of its own: its warnings on standard error may come first.
  const xvfb = await start(process.env.XVFB ?? "Xvfb", ["-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
    (output) => /^\d+$/m.test(output));
  const display = `:${/^(\d+)$/m.exec(xvfb.output)[1]}`;
  const port = await freePort();
  const webDriver = await start(driver, [`--port=${port}`, "--host=127.0.0.1"], null,
    { ...process.env, DISPLAY: display });
  // The driver takes a moment to listen: the session is retried until it does.
  let session;
  for (let tries = 0; session === undefined; tries++) {
    try {
      session = await new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: "MiniBrowser",
          "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
        })
        .build();
    } catch (error) {
      if (tries > 50) throw error;
      await new Promise((wait) => setTimeout(wait, 100));
    }
  }
  await session.manage().setTimeouts({ script: 300000, pageLoad: 60000 });
  await session.manage().window().setRect({ width: WIDTH, height: HEIGHT });
  const keys = { Enter: Key.ENTER, Backspace: Key.BACK_SPACE, Escape: Key.ESCAPE, Tab: Key.TAB, F8: Key.F8 };
  const modifiers = { Control: Key.CONTROL, Shift: Key.SHIFT, Meta: Key.META };

  return {
    async open(url) {
      // A URL that differs from the page's only after its # would not load
      // the page anew.
      await session.get("about:blank");
      await session.get(url);
      // WebDriver classic gives no console here: the page's console is
      // wrapped as soon as the page has loaded, so what is logged on load
      // before that, and in a worker, goes unseen in this engine.
      await session.executeScript(() => {
        window.consoleSeen = [];
        for (const level of ["log", "info", "warn", "error", "debug"]) {
          const original = console[level].bind(console);
          console[level] = (...args) => {
            window.consoleSeen.push(`${level}: ${args.map(String).join(" ")}`);
            original(...args);
          };
        }
        window.addEventListener("error", (event) => window.consoleSeen.push(`uncaught: ${event.message}`));
        window.addEventListener("unhandledrejection", (event) =>
          window.consoleSeen.push(`uncaught: ${event.reason}`));
      });
      const evaluate = async (fn, arg) => {
        const outcome = await session.executeAsyncScript(
          `const done = arguments[arguments.length - 1];
           Promise.resolve().then(() => (${fn})(arguments[0])).then((value) => done({ value: value === undefined ? null : value }),
             (error) => done({ error: String(error) + " " + (error && error.stack) }));`,
          arg ?? null,
        );
        if (outcome.error !== undefined) throw new Error(outcome.error);
        return outcome.value;
      };
      return {
        evaluate,
        click: async (selector) => (await session.findElement(By.css(selector))).click(),
        type: (text) => session.actions().sendKeys(text).perform(),
        async press(key) {
          const [modifier, name] = key.includes("+") ? key.split("+") : [null, key];
          if (modifier !== null) {
            const held = modifiers[modifier];
            await session.actions().keyDown(held).sendKeys(keys[name] ?? name.toLowerCase()).keyUp(held).perform();
          } else {
            await session.actions().sendKeys(keys[key]).perform();
          }
        },
        upload: async (selector, path) => (await session.findElement(By.css(selector))).sendKeys(path),
        resize: (width, height) => session.manage().window().setRect({ width, height }),
        async screenshot(path) {
          // The whole page: the window as tall as the page, then back.
          const { width, height } = await session.manage().window().getRect();
          const tall = await session.executeScript(() => document.documentElement.scrollHeight);
          await session.manage().window().setRect({ width, height: Math.min(tall + 100, 4000) });
          await new Promise((drawn) => setTimeout(drawn, 300));
          writeFileSync(path, Buffer.from(await session.takeScreenshot(), "base64"));
          await session.manage().window().setRect({ width, height });
        },
        messages: () => session.executeScript(() => window.consoleSeen),
        close: async () => {},
      };
    },
    async close() {
      await session.quit();
      webDriver.child.kill();
      xvfb.child.kill();
    },
  };
}

// Each engine: how it is launched, and whether its programs can wait for
// typed input (JSPI) or are run again on each typed line. The build checks
// run in all three; WebKit's builds are the slowest (its first in a page
// runs the compiler's code in its interpreter before its compilers take it
// over, docs/performance.md).
export const ENGINES = {
  chromium: {
    launch: () => chromium(process.env.CHROMIUM ?? "/usr/bin/chromium"),
    suspends: true,
    axe: true,
  },
  firefox: {
    launch: () => firefox(process.env.FIREFOX ?? "/usr/bin/firefox-esr"),
    suspends: true,
    // What Firefox logs by itself, as an uncaught error, when a download that
    // WebAssembly.compileStreaming reads breaks off (the compiler's, cut short):
    // the page's code rejects and says so, but cannot catch that report.
    logsBrokenDownload: /^uncaught: Failed to read data from the ReadableStream: “TypeError: Error in input stream”\.$/,
  },
  webkit: {
    launch: () =>
      webkit({
        driver: process.env.WEBKIT_DRIVER ?? "/usr/bin/WebKitWebDriver",
        miniBrowser: process.env.MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
      }),
    suspends: false,
  },
};
