// A case held in a link: the program, its working directory's files and its
// standard input, as base64url of their JSON in the URL's fragment (#case=),
// which never reaches a server. A file or input that is not UTF-8 text is
// held as {base64}.
import { fromBase64, fromBase64Url, toBase64, toBase64Url, toBytes } from "./bytes.js";

// The longest link made: past some tens of thousands of characters, mail,
// chat and some browsers cut or refuse a URL. A larger case is refused,
// never cut.
export const LONGEST_LINK = 16 * 1024;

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

// The URL of `page` (its fragment replaced) that reopens the case.
export function caseLink(page, { program, files = {}, stdin = "" }) {
  const kept = { program };
  if (Object.keys(files).length > 0) {
    kept.files = Object.fromEntries(Object.entries(files).map(([name, data]) => [name, held(data)]));
  }
  if (toBytes(stdin).byteLength > 0) kept.stdin = held(stdin);
  const url = new URL(page);
  url.hash = `case=${toBase64Url(toBytes(JSON.stringify(kept)))}`;
  if (url.href.length > LONGEST_LINK) {
    throw new RangeError(
      `This case is too large for a link: ${url.href.length} characters, and a link holds at most ` +
        `${LONGEST_LINK}. Nothing was cut; send its files instead.`,
    );
  }
  return url.href;
}

// The case held by `url`: {program, files: {name: bytes}, stdin: bytes}, or
// null where it holds none.
export function linkedCase(url) {
  const match = /^#case=([A-Za-z0-9_-]*)$/.exec(new URL(url).hash);
  if (match === null) return null;
  const json = new TextDecoder().decode(fromBase64Url(match[1]));
  const { program, files = {}, stdin = "" } = JSON.parse(json);
  return {
    program,
    files: Object.fromEntries(Object.entries(files).map(([name, value]) => [name, given(value)])),
    stdin: given(stdin),
  };
}
