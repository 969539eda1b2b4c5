// The site's service worker: what makes the served site open, and build,
// with the network off once it has been visited. Online, every request of
// the site goes to the network, and past the browser's HTTP cache the
// server is asked whether its copy is still current (a request with
// `cache: "no-cache"`), so that a reload after a new site was put up shows
// that site whole, never its new page with an old module; a copy of the
// answer is kept. Offline, the kept copy answers.
// The site's files are kept when it installs (precache.json, written when
// the site is built); the compiler's large files, fetched at the first
// Build, are kept by the compiler's worker in a cache of their own
// (compiler-worker.js), which fetches them past the HTTP cache itself.
const SITE = "site-v1";
// The compiler's large files (.wasm.gz, .tar.gz, the precompiled header), fetched
// and kept by its worker alone.
const COMPILER = /\/vendor\/clang\/[^/]*\.(wasm|tar)(\.gz)?$|\.pch(\.gz)?$/;
// A module of the compiler as its worker keeps it, decompressed, under its
// hash (compiler-worker.js): answered from that cache alone, by the kept
// response itself, which is what lets Chromium keep the module's compiled
// code beside it.
const COMPILER_CACHE = "compiler-v2";
const MODULE = /\/vendor\/clang\/[^/]*\.wasm$/;

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(SITE);
      const files = await (await fetch("precache.json", { cache: "no-cache" })).json();
      await cache.addAll(["./", ...files].map((file) => new Request(file, { cache: "no-cache" })));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const { request } = event;
  if (request.method !== "GET" || !request.url.startsWith(self.registration.scope)) return;
  const url = new URL(request.url);
  if (MODULE.test(url.pathname) && url.searchParams.has("sha256")) {
    event.respondWith(
      caches
        .open(COMPILER_CACHE)
        .then((cache) => cache.match(request))
        .then((kept) => kept ?? new Response(null, { status: 404, statusText: "Not kept" })),
    );
    return;
  }
  if (COMPILER.test(url.pathname)) return;
  event.respondWith(
    (async () => {
      try {
        const response = await fetch(request, { cache: "no-cache" });
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(SITE).then((cache) => cache.put(request, copy)));
        }
        return response;
      } catch (error) {
        const kept = await caches.match(request, { ignoreSearch: true });
        if (kept !== undefined) return kept;
        throw error;
      }
    })(),
  );
});
