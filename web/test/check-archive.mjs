// Serves an unpacked site (the web archive's) from 127.0.0.1, opens it in
// Chromium and builds array_demo in it with the compiler it holds, as a user
// would: the build must succeed and its run give the transcript. Prints one
// line on success; any failure is one line on standard error and status 1.
//
//   node web/test/check-archive.mjs SITE TRANSCRIPT
// The environment's CHROMIUM names the browser (engines.mjs).
import { readFileSync } from "node:fs";
import { ENGINES } from "./engines.mjs";
import { serveSite } from "./static-server.mjs";

const [site, transcriptFile] = process.argv.slice(2);
if (site === undefined || transcriptFile === undefined) {
  console.error("usage: node web/test/check-archive.mjs SITE TRANSCRIPT");
  process.exit(2);
}
const transcript = readFileSync(transcriptFile, "latin1");
const { server, origin } = await serveSite(site);

let browser;
try {
  browser = await ENGINES.chromium.launch();
  const page = await browser.open(`${origin}/`);
  const seen = await page.evaluate(async () => {
    for (let waited = 0; window.playground === undefined; waited += 50) {
      if (waited > 30000) throw new Error("the page made no window.playground in 30 s");
      await new Promise((wait) => setTimeout(wait, 50));
    }
    await window.playground.ready;
    const built = await window.playground.build("array_demo", {});
    const run = await window.playground.run("array_demo");
    return { ok: built.ok, diagnostics: built.diagnostics, ms: built.ms, stdout: new TextDecoder().decode(run.stdout) };
  });
  if (!seen.ok) throw new Error(`the build failed: ${JSON.stringify(seen.diagnostics)}`);
  if (seen.stdout !== transcript) throw new Error("the program it built does not print the transcript");
  const logged = await page.messages();
  if (logged.length > 0) throw new Error(`the page logged: ${logged.join(" | ")}`);
  console.log(`web archive: served, array_demo built in the page in ${(seen.ms / 1000).toFixed(1)} s, its run the transcript`);
} catch (error) {
  console.error(`check-archive: ${error.message}`);
  process.exitCode = 1;
} finally {
  await browser?.close();
  server.close();
}
