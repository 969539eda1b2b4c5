// window.playground: what the page's own buttons do, for a test or a script.
// The README documents it.
import { Input, NeedInput, canSuspend } from "./input.js";
import { check } from "./check.js";
import { build, compilerUnavailable, originalSources, prepare } from "./compiler.js";
import { oldEditsMoved, storedEdits } from "./edits.js";
import { forgetBuild, keepBuild, keptBuilds } from "./kept-builds.js";
import { caseLink } from "./link.js";
import { WorkingDirectory, load, prepareWorkers, run } from "./programs.js";
import { createTaskApi } from "./tasks-api.js";
import { picture } from "./picture.js";

// The programs, as the site build lists them (cmake/Programs.cmake, written
// into program-list.js by web/CMakeLists.txt).
import { PROGRAMS } from "./program-list.js";

export { PROGRAMS };
const RESTORE_WAIT = 3000;

// `embedded`: the one-file page's worker code and programs, or undefined to
// fetch them beside this module.
export function createPlayground({ embedded }) {
  // Typed input waits inside the running program where the browser can
  // suspend it; `?input=rerun` asks for the way other browsers get (to try
  // it here).
  const suspend = canSuspend && new URLSearchParams(location.search).get("input") !== "rerun";
  let modules = null;
  // Each program's own build, where one was made: {module, at, files}.
  const built = {};
  // The programs built or reset in this page: a build read back from the
  // last visit takes Run's place only in the others.
  const decided = new Set();
  const known = (program) => {
    if (!PROGRAMS.includes(program)) throw new Error(`no program named ${JSON.stringify(program)}`);
  };
  prepareWorkers(embedded?.worker);
  const loaded = load(PROGRAMS, new URL("programs/", import.meta.url), embedded?.programs);
  // The builds a visit before this one left, run again as they were; where
  // the browser cannot read them back, the original runs, and the page says
  // which one Run runs.
  // The page is ready once they are back, or after RESTORE_WAIT ms where
  // the browser's storage is slower (WebKit's answers late while it stores
  // the compiler): those read back later still take Run's place when they come
  // (`restored` resolves then), unless the learner built or reset that
  // program meanwhile. Each is compiled however long that takes: WebKit's
  // compile of one can wait seconds behind the compiler's
  // (docs/performance.md).
  const restoring =
    embedded !== undefined
      ? Promise.resolve()
      : keptBuilds(PROGRAMS)
          .catch(() => ({}))
          .then((kept) =>
            Promise.all(
              Object.entries(kept).map(async ([program, { wasm, at, files }]) => {
                // One that no longer compiles is left out; the original runs.
                const module = await WebAssembly.compile(wasm).catch(() => null);
                if (module !== null && !decided.has(program)) built[program] ??= { module, at, files };
              }),
            ),
          )
          .then(() => {});
  const waited = new Promise((given) => setTimeout(given, RESTORE_WAIT));

  const playground = {
    // Resolves once the three programs are fetched and compiled.
    ready: Promise.all([loaded, Promise.race([restoring, waited])]).then(([compiled]) => {
      modules = compiled;
      playground.readyAt = performance.now();
    }),

    // Resolves once the builds kept from the last visit are read back, each
    // then run by run() (at once where the page keeps none; never where the
    // browser's storage never answers). `ready` waits for it 3 s at most.
    restored: restoring,

    // run(program, {args, stdin, files, directory, signal}) resolves to
    // {status, stdout, stderr, files}; see programs.js. `stdin` may also be a
    // playground.Input that the page fills as the user types, `onOutput(fd,
    // bytes)` sees each write, and `signal` (an AbortSignal) stops the run:
    // it then rejects with an AbortError. In place of `files`, `directory`
    // (a playground.WorkingDirectory) is given to the run and gets its
    // files, and the result has none.
    async run(program, options = {}) {
      await playground.ready;
      known(program);
      return run(built[program]?.module ?? modules[program], program, { suspend, ...options });
    },

    // sources(program): the original files of the program, {path: text},
    // main.cpp first, each path as in the repository.
    async sources(program) {
      known(program);
      return originalSources(program);
    },

    // build(program, {files, signal, onProgress, onWaiting, onStart}):
    // compiles the original sources with `files` ({path: text}) in place of
    // those of the same path, with the web build's flags; warnings do not
    // stop it. One build runs at a time: another waits its turn
    // (`onWaiting()` is called when it must, `onStart()` when it starts).
    // Resolves to {ok, diagnostics: [{file, line, column, severity,
    // message}], notes, ms, spent}, `spent` saying where the time went
    // (compiler-protocol.js's BUILT, with `worker`, the worker's whole
    // time, and `program`, the build's result compiled here); after ok,
    // run() runs this build until reset(program). A failed build leaves
    // the program that ran before.
    async build(program, { files = {}, signal, onProgress, onWaiting, onStart } = {}) {
      known(program);
      const start = performance.now();
      const sources = originalSources(program).then((originals) => ({ ...originals, ...files }));
      sources.catch(() => {}); // said by build(), in its turn
      const made = await build(program, sources, { signal, onProgress, onWaiting, onStart });
      const spent = { ...made.spent, worker: made.ms };
      if (made.ok) {
        const compiling = performance.now();
        const module = await WebAssembly.compile(made.wasm);
        spent.program = performance.now() - compiling;
        const at = new Date();
        built[program] = { module, at, files };
        decided.add(program);
        // Kept for the next visit, while the build resolves; a browser that
        // refuses keeps it for this one.
        keepBuild(program, made.wasm, at, files).catch(() => {});
      }
      return { ok: made.ok, diagnostics: made.diagnostics, notes: made.notes, ms: performance.now() - start, spent };
    },

    // prepareBuild(program): loads the compiler now, where the browser
    // kept it from an earlier visit, and builds the program's original
    // sources with it unseen, so that the first build finds it loaded and
    // warm; resolves to {ready, ms} once done, see compiler.js.
    prepareBuild(program) {
      known(program);
      return prepare(program);
    },

    // whyNoBuild(): why this page cannot build (opened from disk, the
    // one-file page, a browser without workers), a sentence, or null.
    whyNoBuild() {
      return compilerUnavailable();
    },

    // check(program, {seed, signal, cases, timeLimit}): runs this
    // program's build (or, with none, the original) and the original on the
    // same cases, the learner's `cases` ({stdin} or {files}) last; resolves
    // to the rows, {name, same, differences, timedOut?}, see check.js.
    // `signal` (an AbortSignal) stops it, rejecting with an AbortError;
    // each run stops at `timeLimit` ms.
    async check(program, { seed = 1, signal, cases = [], timeLimit } = {}) {
      await playground.ready;
      known(program);
      const runWith = (module) => (options) => run(module, program, { suspend, ...options });
      return check(program, seed, runWith(modules[program]), runWith(built[program]?.module ?? modules[program]), {
        own: cases,
        signal,
        timeLimit,
      });
    },

    // edits(program): resolves to the learner's stored edits of the
    // program's sources, {path: text} (those of the page where the browser
    // refuses to store them).
    async edits(program) {
      known(program);
      await oldEditsMoved();
      return storedEdits(program);
    },

    // reset(program): run() runs the original program again, in this visit
    // and the next; the promise it returns resolves once the kept build is
    // gone from the browser's storage too.
    reset(program) {
      known(program);
      delete built[program];
      decided.add(program);
      return forgetBuild(program).catch(() => {});
    },

    // The edited sources ({path: text}) of the build that run() runs, or
    // null for the original.
    builtFrom(program) {
      known(program);
      return built[program]?.files ?? null;
    },

    // When the program that run() runs was built here (a Date), or null for
    // the original.
    builtAt(program) {
      known(program);
      return built[program]?.at ?? null;
    },

    // picture(bytes): resolves to the text that tools/block_picture prints
    // for the first 64 of `bytes` (a string or a Uint8Array): oddeven_split's
    // reader's view of that block (picture.js).
    picture(bytes) {
      return picture(bytes, embedded?.programs);
    },

    // link({program, files, stdin, edits}): resolves to the URL of this
    // page that reopens that case, `edits` ({path: text}) the edited sources;
    // rejects with a RangeError for a case too large for a URL.
    async link(held) {
      known(held?.program);
      return caseLink(location.href, held);
    },

    Input,
    NeedInput,
    WorkingDirectory,
    suspend,
    readyAt: null,
  };
  // tasks, checkTask, taskLink (tasks-api.js).
  Object.assign(
    playground,
    createTaskApi({
      known,
      modules: async (program) => {
        await playground.ready;
        return { original: modules[program], build: built[program]?.module ?? null };
      },
      built: (program) => built[program] ?? null,
      runModule: (module, program, options) => run(module, program, { suspend, ...options }),
      originalSources,
    }),
  );
  return playground;
}
