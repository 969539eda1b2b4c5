// "Look inside" in oddeven_split's section: a block of 64 bytes of input.txt
// as the program's reader sees it, its masks, numbers and files, drawn by
// tools/block_picture built for WebAssembly (programs/block_picture.wasm):
// the same code as the reading guide's pictures, not a copy in JavaScript
// (picture.js, which window.playground.picture uses too).
import { picture } from "../picture.js";
import { section } from "./common.js";

const BLOCK = 64;
// Where the site holds the reading guide (web/CMakeLists.txt copies it).
const GUIDE = "guide/oddeven_split.txt";

// Adds "Look inside" to oddeven_split's section, for input.txt of
// `directory` (the section's WorkingDirectory). The picture is drawn again
// whenever it is open and the chosen block changes, or the directory tells
// a "change". The picture is no live region (a screen reader would read its
// 45 lines at each key); a short status line says when it was drawn anew.
export function createLookInside({ directory, embedded }) {
  const place = section("oddeven_split");
  const details = document.createElement("details");
  details.className = "look-inside";
  const summary = document.createElement("summary");
  summary.textContent = "Look inside: a block of input.txt as the reader sees it";
  const about = document.createElement("p");
  about.append(
    "The reader looks at 64 bytes at a time and turns them into bit masks, one row of marks under the bytes " +
      "for each (byte 0, bit 0, on the left). The picture is drawn by the program's own code (tools/block_picture); ",
  );
  if (embedded === undefined) {
    const link = document.createElement("a");
    link.href = GUIDE;
    link.textContent = "the reading guide";
    about.append(link, " (docs/oddeven_split.md) explains every row, in its sections 4 and 5.");
  } else {
    about.append("the reading guide, docs/oddeven_split.md in the sources, explains every row, in its sections 4 and 5.");
  }
  const chooser = document.createElement("p");
  const label = document.createElement("label");
  label.append("Block ");
  const number = document.createElement("input");
  number.type = "number";
  number.min = "1";
  number.value = "1";
  number.className = "block-number";
  label.append(number);
  const count = document.createElement("span");
  count.className = "block-count";
  chooser.append(label, count);
  const drawn = document.createElement("pre");
  drawn.className = "picture";
  drawn.tabIndex = 0;
  drawn.setAttribute("role", "region");
  drawn.setAttribute("aria-label", "The picture of the block");
  const said = document.createElement("p");
  said.className = "picture-status";
  said.setAttribute("role", "status");
  details.append(summary, about, chooser, said, drawn);
  place.append(details);

  let drawing = 0;
  let pending;
  // Typing redraws a moment after the last key, not on each.
  const soon = () => {
    clearTimeout(pending);
    pending = setTimeout(draw, 150);
  };
  async function draw() {
    if (!details.open) return;
    const mine = ++drawing;
    const size = directory.sizeOf("input.txt") ?? 0;
    const blocks = Math.ceil(size / BLOCK);
    number.max = String(Math.max(blocks, 1));
    const chosen = Math.min(Math.max(Number.parseInt(number.value, 10) || 1, 1), Math.max(blocks, 1));
    const from = (chosen - 1) * BLOCK;
    count.textContent =
      blocks === 0
        ? " (input.txt is empty or missing: below, the reading guide's own block)"
        : ` of ${blocks}: bytes ${from} to ${Math.min(from + BLOCK, size) - 1} of input.txt. ` +
          "(The program's own blocks start where the region before ended, not every 64 bytes.)";
    try {
      const text = await picture(directory.read("input.txt", from, from + BLOCK) ?? new Uint8Array(0), embedded);
      if (mine !== drawing || drawn.textContent === text) return;
      drawn.textContent = text;
      said.textContent = blocks === 0 ? "The picture shows the reading guide's block." : `The picture shows block ${chosen} of ${blocks}.`;
    } catch (error) {
      if (mine !== drawing) return;
      drawn.textContent = `The picture could not be drawn: ${error.message}`;
      said.textContent = "The picture could not be drawn.";
      console.error(error);
    }
  }

  details.addEventListener("toggle", draw);
  number.addEventListener("input", soon);
  directory.addEventListener("change", soon);
  return { draw };
}
