// The picture of a block of oddeven_split's input as its reader sees it:
// tools/block_picture built for WebAssembly (programs/block_picture.wasm),
// run as the programs are (programs.js). The same code as the reading
// guide's pictures, not a copy in JavaScript.
import { toBytes } from "./bytes.js";
import { load, run } from "./programs.js";

const decoder = new TextDecoder();
let tool = null;

// picture(bytes): resolves to the picture of the first 64 of `bytes` (a
// string or a Uint8Array), exactly what `block_picture` prints for them on
// its standard input: the reading guide's block when there are none, and a
// note when there are fewer than 64. `embedded`: the one-file page's
// programs, or undefined to fetch the tool beside the others.
export async function picture(bytes, embedded) {
  tool ??= load(["block_picture"], new URL("./programs/", import.meta.url), embedded).catch((error) => {
    tool = null;
    throw error;
  });
  const { block_picture: module } = await tool;
  // `-`: the page's standard input looks like a terminal to a program, and
  // the tool reads a terminal only when asked.
  const result = await run(module, "block_picture", { args: ["-"], stdin: toBytes(bytes ?? "") });
  if (result.status !== 0) {
    throw new Error(`block_picture: ${decoder.decode(result.stderr).trim() || `exit status ${result.status}`}`);
  }
  return decoder.decode(result.stdout);
}
