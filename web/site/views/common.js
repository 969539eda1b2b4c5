// What the views of the three programs share: their section's elements, how
// a run's end is said, and a run started by a Run button.
const decoder = new TextDecoder();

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
    shown.textContent = decoder.decode(result[stream]);
    shown.classList.toggle("empty", result[stream].byteLength === 0);
  }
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
// (`editsOf(program)`) in the section's .link, ready to copy, or why there
// is none.
export async function showLink(playground, editsOf, program, held) {
  const place = section(program).querySelector(".link");
  try {
    const url = await playground.link({ ...held, edits: await editsOf(program) });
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
