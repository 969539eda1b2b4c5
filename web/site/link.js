// A case held in a link: the program, its working directory's files, its
// standard input and the files of its sources that were edited, in the URL's
// fragment, which never reaches a server. A file or input that is not UTF-8
// text is held as {base64}.
//
// Formats, told apart by what follows "#case=":
//   v2.DATA  (made now) DATA is base64url of the deflate-raw compression
//            (CompressionStream) of the JSON {program, files?, stdin?, edits?,
//            cases?}, `edits` being {path: text} of the edited sources and
//            `cases` the learner's own cases of Check ([{stdin} | {files}])
//   DATA     (the first links) base64url of the JSON {program, files?, stdin?}
import { fromBase64, fromBase64Url, toBase64, toBase64Url, toBytes } from "./bytes.js";

// The longest link made: past some tens of thousands of characters, mail,
// chat and some browsers cut or refuse a URL. A larger case is refused,
// never cut.
export const LONGEST_LINK = 16 * 1024;
// The largest case a link holds, its JSON once decompressed: a link made
// here never holds more, and one that does is refused before its memory is
// taken (a link of 16 KiB can hold a thousand times as much).
export const LARGEST_CASE = 1024 * 1024;
const VERSION = "v2.";

const tooLarge = () =>
  new RangeError(`This link holds a case larger than the page opens (${LARGEST_CASE / 1024 / 1024} MiB once decompressed), so it was not opened.`);

const utf8 = new TextDecoder("utf-8", { fatal: true });

function held(data) {
  const bytes = toBytes(data);
  try {
    return utf8.decode(bytes);
  } catch {
    return { base64: toBase64(bytes) };
  }
}

const given = (value) => (typeof value === "string" ? toBytes(value) : fromBase64(value.base64));

// `bytes` through a transform stream; past `largest` bytes out, it stops
// and rejects with tooLarge().
async function through(bytes, transform, largest = Infinity) {
  const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
  const parts = [];
  let length = 0;
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    length += value.byteLength;
    if (length > largest) {
      await reader.cancel().catch(() => {});
      throw tooLarge();
    }
    parts.push(value);
  }
  const joined = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    joined.set(part, at);
    at += part.byteLength;
  }
  return joined;
}

// The URL of `page` (its fragment replaced) that reopens the case. Rejects
// with a RangeError for a case too large for a link.
export async function caseLink(page, { program, files = {}, stdin = "", edits = {}, cases = [] }) {
  if (typeof CompressionStream !== "function") {
    throw new RangeError("This browser cannot compress a link (it has no CompressionStream), so the page makes none.");
  }
  const kept = { program };
  if (Object.keys(files).length > 0) {
    kept.files = Object.fromEntries(Object.entries(files).map(([name, data]) => [name, held(data)]));
  }
  if (toBytes(stdin).byteLength > 0) kept.stdin = held(stdin);
  if (Object.keys(edits).length > 0) kept.edits = edits;
  if (cases.length > 0) kept.cases = cases;
  const json = toBytes(JSON.stringify(kept));
  if (json.byteLength > LARGEST_CASE) {
    throw new RangeError(
      `This case is too large for a link: ${json.byteLength} bytes, and a link holds at most ${LARGEST_CASE}. ` +
        "Nothing was cut; send its files instead.",
    );
  }
  const compressed = await through(json, new CompressionStream("deflate-raw"));
  const url = new URL(page);
  url.hash = `case=${VERSION}${toBase64Url(compressed)}`;
  if (url.href.length > LONGEST_LINK) {
    throw new RangeError(
      `This case is too large for a link: ${url.href.length} characters, and a link holds at most ` +
        `${LONGEST_LINK}. Nothing was cut; send its files instead.`,
    );
  }
  return url.href;
}

// The case held by `url`: {program, files: {name: bytes}, stdin: bytes,
// edits: {path: text}, cases: [{stdin} | {files: {name: text}}]}, or null
// where it holds none. Rejects for a link that is damaged or of a format this
// page does not know, and with a RangeError for one whose case is larger than
// LARGEST_CASE.
export async function linkedCase(url) {
  const { hash } = new URL(url);
  if (!hash.startsWith("#case=")) return null;
  const match = /^#case=(v\d+\.)?([A-Za-z0-9_-]*)$/.exec(hash);
  if (match === null) throw new Error("a link with characters that no case holds");
  const [, version, data] = match;
  let json;
  if (version === undefined) {
    // Base64url: three bytes for every four characters.
    if (data.length > (LARGEST_CASE / 3) * 4) throw tooLarge();
    json = new TextDecoder().decode(fromBase64Url(data));
  } else if (version === VERSION) {
    if (typeof DecompressionStream !== "function") throw new Error("this browser cannot decompress a link");
    json = new TextDecoder().decode(await through(fromBase64Url(data), new DecompressionStream("deflate-raw"), LARGEST_CASE));
  } else {
    throw new Error(`a link of format ${version.slice(0, -1)}, newer than this page`);
  }
  const { program, files = {}, stdin = "", edits = {}, cases = [] } = JSON.parse(json);
  return {
    program,
    files: Object.fromEntries(Object.entries(files).map(([name, value]) => [name, given(value)])),
    stdin: given(stdin),
    edits: Object.fromEntries(Object.entries(edits).filter(([, text]) => typeof text === "string")),
    cases: Array.isArray(cases) ? cases.filter(ownCase) : [],
  };
}

// A learner's case as a link may hold it: typed lines, or an input.txt.
function ownCase(held) {
  if (held === null || typeof held !== "object") return false;
  if (typeof held.stdin === "string") return Object.keys(held).length === 1;
  const files = held.files;
  return (
    Object.keys(held).length === 1 &&
    files !== null &&
    typeof files === "object" &&
    Object.values(files).every((text) => typeof text === "string")
  );
}
