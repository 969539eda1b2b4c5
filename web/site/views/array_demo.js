// array_demo's section: run it, read what it printed.
import { control, runFromButton, showLink, showResult } from "./common.js";

export function createView({ playground, editsOf }) {
  control("array_demo", "run").addEventListener("click", () =>
    runFromButton("array_demo", "nothing of it is shown.", async (signal, start) => {
      const result = await playground.run("array_demo", { signal });
      showResult("array_demo", result, performance.now() - start);
    }),
  );
  control("array_demo", "link").addEventListener("click", () =>
    showLink(playground, editsOf, "array_demo", { program: "array_demo" }),
  );
  return { program: "array_demo" };
}
