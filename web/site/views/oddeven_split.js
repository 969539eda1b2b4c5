// oddeven_split's section: a working directory that stays between runs (a
// playground.WorkingDirectory, which holds the files), with input.txt
// editable, and every file shown and downloadable.
import { siteText } from "../site-files.js";
import { control, runFromButton, section, showLink, showResult } from "./common.js";
import { createLookInside } from "./look_inside.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const LARGEST_EDITABLE = 256 * 1024;
const PREVIEW = 4096;

export function createView({ playground, editsOf }) {
  const directory = new playground.WorkingDirectory();
  const inputText = document.getElementById("input-text");
  const list = section("oddeven_split").querySelector(".files");
  let example = new Uint8Array(0);

  // A download URL per file as it is (the directory's Blob of it), made
  // when first asked for and kept while the file stays so: typing into
  // input.txt makes none, its link gets one when followed.
  const urls = new Map();
  const urlOf = (name) => {
    const blob = directory.blob(name);
    let url = urls.get(blob);
    if (url === undefined) {
      url = URL.createObjectURL(blob);
      urls.set(blob, url);
    }
    return url;
  };
  const forgetUrls = () => {
    const held = new Set(directory.names().map((name) => directory.blob(name)));
    for (const [blob, url] of urls) {
      if (!held.has(blob)) {
        URL.revokeObjectURL(url);
        urls.delete(blob);
      }
    }
  };

  function showInputText() {
    const size = directory.sizeOf("input.txt");
    inputText.readOnly = false;
    inputText.placeholder = "No input.txt in the working directory: type here to create it.";
    if (size === undefined) {
      inputText.value = "";
    } else if (size > LARGEST_EDITABLE) {
      inputText.readOnly = true;
      inputText.value = `input.txt holds ${size} bytes, too many to edit here; Example or Empty the directory starts afresh.`;
    } else {
      inputText.value = decoder.decode(directory.read("input.txt"));
    }
  }

  const sizeText = (size) => `${size} ${size === 1 ? "byte" : "bytes"}`;

  function showFiles() {
    forgetUrls();
    list.replaceChildren();
    if (directory.size === 0) {
      const nothing = document.createElement("li");
      nothing.textContent = "(empty)";
      list.append(nothing);
    }
    for (const name of directory.names().sort()) {
      const bytes = directory.sizeOf(name);
      const item = document.createElement("li");
      const heading = document.createElement("div");
      heading.className = "file-heading";
      const title = document.createElement("code");
      title.textContent = name;
      const size = document.createElement("span");
      size.className = "size";
      size.dataset.file = name;
      size.textContent = sizeText(bytes);
      const download = document.createElement("a");
      download.href = urlOf(name);
      download.download = name;
      download.textContent = "Download";
      download.setAttribute("aria-label", `Download ${name}`);
      // The bytes of now, should they have changed since it was shown.
      download.addEventListener("click", () => {
        if (directory.has(name)) download.href = urlOf(name);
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
        content.textContent = decoder.decode(directory.read(name, 0, PREVIEW));
        if (bytes > PREVIEW) content.textContent += `… (${bytes - PREVIEW} more bytes)`;
        if (bytes === 0) content.classList.add("empty");
        item.append(content);
      }
      list.append(item);
    }
  }

  // Typing changes input.txt and its size alone; the list is drawn again
  // only when input.txt appears.
  inputText.addEventListener("input", () => {
    const existed = directory.has("input.txt");
    directory.write("input.txt", inputText.value);
    const size = list.querySelector('.size[data-file="input.txt"]');
    if (existed && size !== null) size.textContent = sizeText(directory.sizeOf("input.txt"));
    else showFiles();
  });

  document.getElementById("input-upload").addEventListener("change", async (event) => {
    const [file] = event.target.files;
    if (file === undefined) return;
    directory.write("input.txt", new Uint8Array(await file.arrayBuffer()));
    event.target.value = "";
    showInputText();
    showFiles();
  });

  control("oddeven_split", "example").addEventListener("click", () => {
    directory.write("input.txt", example);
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
        // The run's files replace the directory's, but for what the user
        // changed while it went (an edit of input.txt, an upload, a
        // deletion), which stays.
        const result = await playground.run("oddeven_split", { directory, signal });
        const milliseconds = performance.now() - start;
        showResult("oddeven_split", result, milliseconds);
        showInputText();
        showFiles();
      },
    ),
  );

  control("oddeven_split", "link").addEventListener("click", () =>
    showLink(playground, editsOf, "oddeven_split", { program: "oddeven_split", files: directory.files() }),
  );

  // The example input.txt, in the directory once it is read.
  const ready = siteText("examples/oddeven_split/input.txt")
    .then((text) => encoder.encode(text), () => new Uint8Array(0))
    .then((bytes) => {
      example = bytes;
      directory.write("input.txt", example);
      showInputText();
      showFiles();
    });

  createLookInside({
    directory,
    embedded: window.playgroundEmbedded?.programs,
  });

  return {
    program: "oddeven_split",
    ready,
    // A link's case: its files in the working directory.
    openCase(held) {
      directory.clear();
      for (const [name, data] of Object.entries(held.files)) directory.write(name, data);
      showInputText();
      showFiles();
    },
  };
}
