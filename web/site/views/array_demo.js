// array_demo's section: run it, read what it printed.
import { control, runFromButton, showResult } from "./common.js";

export function createArrayDemoView({ playground }) {
  control("array_demo", "run").addEventListener("click", () =>
    runFromButton("array_demo", "nothing of it is shown.", async (signal, start) => {
      const result = await playground.run("array_demo", { signal });
      showResult("array_demo", result, performance.now() - start);
    }),
  );
  return { program: "array_demo" };
}
