// A built site served from 127.0.0.1 as a plain static host serves it, for
// the benches and the web archive's check: each file with its type, no
// compression, nothing outside the site's folder.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";

// Each file's Content-Type, by its extension (others are
// application/octet-stream).
export const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
  ".json": "application/json",
};

// Serves `folder` from `subpath` (a path ending in "/") of a server of its
// own; `answer(path, response)`, where given, answers a path first and
// returns whether it did. Resolves to {server, origin}.
export async function serveSite(folder, { subpath = "/", answer = () => false } = {}) {
  const root = normalize(folder);
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    if (answer(path, response)) return;
    if (!path.startsWith(subpath)) return response.writeHead(404).end();
    let file = normalize(join(root, path.slice(subpath.length) || "index.html"));
    if (!file.startsWith(root)) return response.writeHead(403).end();
    if (file.endsWith("/")) file = join(file, "index.html");
    let body;
    try {
      body = readFileSync(file);
    } catch {
      return response.writeHead(404).end();
    }
    response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" }).end(body);
  });
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// The sites named on a bench's command line, LABEL=FOLDER each, served side
// by side as serveSite serves them: [{label, server, origin}].
export async function serveLabelled(named, options) {
  const sites = [];
  for (const entry of named) {
    const at = entry.indexOf("=");
    sites.push({ label: entry.slice(0, at), ...(await serveSite(entry.slice(at + 1), options)) });
  }
  return sites;
}
