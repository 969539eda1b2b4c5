// oddeven_split's section: a working directory that stays between runs, with
// input.txt editable, and every file shown and downloadable.
import { siteText } from "../site-files.js";
import { control, runFromButton, section, showLink, showResult } from "./common.js";
import { createLookInside } from "./look_inside.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const LARGEST_EDITABLE = 256 * 1024;
const PREVIEW = 4096;

export function createView({ playground, editsOf }) {
  const directory = new Map();
  const inputText = document.getElementById("input-text");
  const list = section("oddeven_split").querySelector(".files");
  let example = new Uint8Array(0);

  // A download URL per file's bytes, made when first asked for and kept
  // while those bytes are in the directory: typing into input.txt makes
  // none, its link gets one when followed.
  const urls = new Map();
  const urlOf = (data) => {
    let url = urls.get(data);
    if (url === undefined) {
      url = URL.createObjectURL(new Blob([data], { type: "application/octet-stream" }));
      urls.set(data, url);
    }
    return url;
  };
  const forgetUrls = () => {
    const held = new Set(directory.values());
    for (const [data, url] of urls) {
      if (!held.has(data)) {
        URL.revokeObjectURL(url);
        urls.delete(data);
      }
    }
  };

  function showInputText() {
    const input = directory.get("input.txt");
    inputText.readOnly = false;
    inputText.placeholder = "No input.txt in the working directory: type here to create it.";
    if (input === undefined) {
      inputText.value = "";
    } else if (input.byteLength > LARGEST_EDITABLE) {
      inputText.readOnly = true;
      inputText.value = `input.txt holds ${input.byteLength} bytes, too many to edit here; Example or Empty the directory starts afresh.`;
    } else {
      inputText.value = decoder.decode(input);
    }
  }

  const sizeText = (data) => `${data.byteLength} ${data.byteLength === 1 ? "byte" : "bytes"}`;

  // Told of every change of the working directory (a run, an upload,
  // Example, Delete, typing): Look inside.
  const directoryChanges = new EventTarget();
  const changed = () => directoryChanges.dispatchEvent(new Event("change"));

  function showFiles() {
    changed();
    forgetUrls();
    list.replaceChildren();
    if (directory.size === 0) {
      const nothing = document.createElement("li");
      nothing.textContent = "(empty)";
      list.append(nothing);
    }
    for (const name of [...directory.keys()].sort()) {
      const data = directory.get(name);
      const item = document.createElement("li");
      const heading = document.createElement("div");
      heading.className = "file-heading";
      const title = document.createElement("code");
      title.textContent = name;
      const size = document.createElement("span");
      size.className = "size";
      size.dataset.file = name;
      size.textContent = sizeText(data);
      const download = document.createElement("a");
      download.href = urlOf(data);
      download.download = name;
      download.textContent = "Download";
      download.setAttribute("aria-label", `Download ${name}`);
      // The bytes of now, should they have changed since it was shown.
      download.addEventListener("click", () => {
        if (directory.has(name)) download.href = urlOf(directory.get(name));
      });
      const remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "Delete";
      remove.setAttribute("aria-label", `Delete ${name}`);
      remove.addEventListener("click", () => {
        directory.delete(name);
        showFiles();
        if (name === "input.txt") showInputText();
      });
      heading.append(title, size, download, remove);
      item.append(heading);
      if (name !== "input.txt") {
        const content = document.createElement("pre");
        content.className = "file-content";
        content.tabIndex = 0;
        content.setAttribute("role", "region");
        content.setAttribute("aria-label", `Contents of ${name}`);
        content.dataset.file = name;
        content.textContent = decoder.decode(data.subarray(0, PREVIEW));
        if (data.byteLength > PREVIEW) content.textContent += `… (${data.byteLength - PREVIEW} more bytes)`;
        if (data.byteLength === 0) content.classList.add("empty");
        item.append(content);
      }
      list.append(item);
    }
  }

  // Typing changes input.txt and its size alone; the list is drawn again
  // only when input.txt appears.
  inputText.addEventListener("input", () => {
    const existed = directory.has("input.txt");
    directory.set("input.txt", encoder.encode(inputText.value));
    changed();
    const size = list.querySelector('.size[data-file="input.txt"]');
    if (existed && size !== null) size.textContent = sizeText(directory.get("input.txt"));
    else showFiles();
  });

  document.getElementById("input-upload").addEventListener("change", async (event) => {
    const [file] = event.target.files;
    if (file === undefined) return;
    directory.set("input.txt", new Uint8Array(await file.arrayBuffer()));
    event.target.value = "";
    showInputText();
    showFiles();
  });

  control("oddeven_split", "example").addEventListener("click", () => {
    directory.set("input.txt", example);
    showInputText();
    showFiles();
  });

  control("oddeven_split", "clear").addEventListener("click", () => {
    directory.clear();
    showInputText();
    showFiles();
  });

  control("oddeven_split", "run").addEventListener("click", () =>
    runFromButton(
      "oddeven_split",
      "its files are dropped, and the working directory is as it was before the run.",
      async (signal, start) => {
        const given = new Map(directory);
        const result = await playground.run("oddeven_split", { files: Object.fromEntries(given), signal });
        const milliseconds = performance.now() - start;
        // The run's directory, but for what the user changed while it went
        // (an edit of input.txt, an upload, a deletion), which stays.
        const after = new Map(Object.entries(result.files));
        for (const name of new Set([...given.keys(), ...directory.keys()])) {
          if (directory.get(name) === given.get(name)) continue;
          if (directory.has(name)) after.set(name, directory.get(name));
          else after.delete(name);
        }
        directory.clear();
        for (const [name, data] of [...after].sort(([a], [b]) => (a < b ? -1 : 1))) directory.set(name, data);
        // The files no longer shown serve the next runs.
        const still = new Set([...directory.values()].map((data) => data.buffer));
        const gone = [...given, ...Object.entries(result.files)].filter(([, data]) => !still.has(data.buffer));
        playground.release(...gone.map(([name, data]) => ({ files: { [name]: data } })));
        showResult("oddeven_split", result, milliseconds);
        showInputText();
        showFiles();
      },
    ),
  );

  control("oddeven_split", "link").addEventListener("click", () =>
    showLink(playground, editsOf, "oddeven_split", { program: "oddeven_split", files: Object.fromEntries(directory) }),
  );

  // The example input.txt, in the directory once it is read.
  const ready = siteText("examples/oddeven_split/input.txt")
    .then((text) => encoder.encode(text), () => new Uint8Array(0))
    .then((bytes) => {
      example = bytes;
      directory.set("input.txt", example);
      showInputText();
      showFiles();
    });

  createLookInside({
    inputOf: () => directory.get("input.txt"),
    directory: directoryChanges,
    embedded: window.playgroundEmbedded?.programs,
  });

  return {
    program: "oddeven_split",
    ready,
    // A link's case: its files in the working directory.
    openCase(held) {
      directory.clear();
      for (const [name, data] of Object.entries(held.files)) directory.set(name, data);
      showInputText();
      showFiles();
    },
  };
}
