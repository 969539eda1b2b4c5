// What the views of the three programs share: their section's elements, how
// a run's end is said, and a run started by a Run button.
const decoder = new TextDecoder();

const CASES = "playground-cases:"; // + a program: its learner's own cases, as JSON

// The learner's own cases of `program`: [{stdin} | {files: {"input.txt": text}}].
export function storedCases(program) {
  try {
    const held = JSON.parse(localStorage.getItem(CASES + program) ?? "[]");
    return Array.isArray(held) ? held : [];
  } catch {
    return [];
  }
}

export function storeCases(program, cases) {
  try {
    if (cases.length === 0) localStorage.removeItem(CASES + program);
    else localStorage.setItem(CASES + program, JSON.stringify(cases));
  } catch {
    // Storage refused: the cases live as long as the page.
  }
}

export const section = (program) => document.getElementById(program);
export const control = (program, action) => section(program).querySelector(`[data-action="${action}"]`);

// "Exit status 0 (12 ms)"; without the time for a run that waited for typing.
export function describeEnd(result, milliseconds) {
  let took = "";
  if (milliseconds !== undefined) {
    took = ` (${milliseconds < 10 ? milliseconds.toFixed(1) : Math.round(milliseconds)} ms)`;
  }
  if (result.status === null) return `Ended by a WebAssembly trap: ${result.trap}${took}`;
  return `Exit status ${result.status}${took}`;
}

// The status, standard output and error of a run, in the section's .result.
export function showResult(program, result, milliseconds) {
  const place = section(program).querySelector(".result");
  place.hidden = false;
  place.querySelector(".status").textContent = describeEnd(result, milliseconds);
  place.querySelector(".status").classList.toggle("failed", result.status !== 0);
  for (const stream of ["stdout", "stderr"]) {
    const shown = place.querySelector(`.${stream}`);
    showCapped(shown, result[stream]);
    shown.classList.toggle("empty", result[stream].byteLength === 0);
  }
}

// The most of an output that is drawn at once: its first HEAD and last TAIL
// bytes, cut at a line break near there, with a button for the rest, which
// draws all of it up to SHOW_ALL_MOST and otherwise offers it as a file.
// Drawing a hundred megabytes of text would hold the page for a minute.
const HEAD = 32 * 1024;
const TAIL = 8 * 1024;
const SHOW_ALL_MOST = 8 * 1024 * 1024;
const NEWLINE = 0x0a;

const megabytes = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;

// Where to cut near `at`: after a line break within a few kilobytes, or
// else at the start of a character.
function cutNear(bytes, at, forward) {
  const reach = 4096;
  for (let i = 0; i < reach; i++) {
    const j = forward ? at + i : at - i;
    if (j <= 0 || j >= bytes.byteLength) break;
    if (bytes[j - 1] === NEWLINE) return j;
  }
  let j = at;
  while (j > 0 && j < bytes.byteLength && (bytes[j] & 0xc0) === 0x80) j += forward ? 1 : -1;
  return j;
}

export function showCapped(shown, bytes) {
  if (bytes.byteLength <= HEAD + TAIL) {
    shown.textContent = decoder.decode(bytes);
    return;
  }
  const headEnd = cutNear(bytes, HEAD, false);
  const tailStart = cutNear(bytes, bytes.byteLength - TAIL, true);
  const hidden = tailStart - headEnd;
  const more = document.createElement("span");
  more.className = "capped";
  const button = document.createElement("button");
  button.type = "button";
  if (bytes.byteLength <= SHOW_ALL_MOST) {
    button.textContent = "Show all";
    button.addEventListener("click", () => {
      shown.textContent = decoder.decode(bytes);
    });
  } else {
    button.textContent = `Save all (${megabytes(bytes.byteLength)})`;
    button.addEventListener("click", () => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
      link.download = `${shown.classList.contains("stderr") ? "stderr" : "stdout"}.txt`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
    });
  }
  more.append(`\n… ${megabytes(hidden)} more not shown (${megabytes(bytes.byteLength)} in all) `, button, " …\n");
  shown.replaceChildren(decoder.decode(bytes.subarray(0, headEnd)), more, decoder.decode(bytes.subarray(tailStart)));
}

function failed(program, error) {
  const place = section(program).querySelector(".result");
  place.hidden = false;
  const status = place.querySelector(".status");
  status.textContent = `The page could not run ${program}: ${error.message}`;
  status.classList.add("failed");
  console.error(error);
}

// A run started by a Run button: while it goes, the page says so, Run is
// disabled and Stop ends it. `work(signal, start)` does the run; a stopped
// run rejects with an AbortError and shows only that it was stopped, with
// `stopped`, what such a run leaves.
export async function runFromButton(program, stopped, work) {
  const controller = new AbortController();
  const runButton = control(program, "run");
  const stopButton = control(program, "stop");
  const place = section(program).querySelector(".result");
  const status = place.querySelector(".status");
  place.hidden = false;
  place.classList.add("running");
  status.classList.remove("failed");
  status.textContent = `Running ${program}…`;
  runButton.disabled = true;
  stopButton.disabled = false;
  const stop = () => controller.abort();
  stopButton.addEventListener("click", stop);
  const start = performance.now();
  try {
    await work(controller.signal, start);
  } catch (error) {
    if (error?.name !== "AbortError") {
      failed(program, error);
    } else {
      for (const shown of place.querySelectorAll("pre")) {
        shown.textContent = "";
        shown.classList.add("empty");
      }
      status.textContent = `Stopped after ${Math.round(performance.now() - start)} ms: ${stopped}`;
    }
  } finally {
    place.classList.remove("running");
    stopButton.removeEventListener("click", stop);
    stopButton.disabled = true;
    runButton.disabled = false;
  }
}

// Shows the URL that reopens `held` with the program's edited sources
// (`editsOf(program)`) and the learner's own cases of Check in the
// section's .link, ready to copy, or why there
// is none.
export async function showLink(playground, editsOf, program, held) {
  const place = section(program).querySelector(".link");
  try {
    const url = await playground.link({ ...held, edits: await editsOf(program), cases: storedCases(program) });
    place.hidden = false;
    place.replaceChildren();
    const label = document.createElement("label");
    label.textContent = "Link to this case (copy it): ";
    const field = document.createElement("input");
    field.readOnly = true;
    field.value = url;
    label.append(field);
    place.append(label);
    field.select();
    place.classList.remove("failed");
  } catch (error) {
    place.hidden = false;
    place.textContent = error.message;
    place.classList.add("failed");
  }
}
