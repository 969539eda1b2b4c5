// The files of the site that the page reads as text (sources, the example
// input): from the one-file page itself, which holds them, or fetched.
const embedded = globalThis.window?.playgroundEmbedded;

export async function siteText(path) {
  if (embedded !== undefined) {
    if (!Object.hasOwn(embedded.files, path)) throw new Error("not in this page");
    return embedded.files[path];
  }
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
  return response.text();
}
