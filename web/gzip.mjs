// gzip at its best for the files the site holds compressed (the compiler's,
// the precompiled header): Debian's gzip -9, whose output is 2 to 5% smaller
// than Node's zlib at level 9 on these files (10.7 MB against 11.2 for the
// header), so that the web archive, which holds them as they are, is no
// larger than with the files uncompressed. -n leaves out the name and time,
// so that a build makes the same bytes, and the same hash, each time.
import { execFileSync } from "node:child_process";

export function gzipBest(bytes) {
  return execFileSync("gzip", ["-9", "-n", "-c"], { input: bytes, maxBuffer: 2 * bytes.byteLength + 65536 });
}
