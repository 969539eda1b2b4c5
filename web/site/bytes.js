// Bytes as the page, the worker and the links pass them: UTF-8 for text, the
// same memory without a copy where the data are bytes already.

const encoder = new TextEncoder();

// A string's UTF-8, or a copy of the given bytes in an array of their own.
export const toBytes = (data) => (typeof data === "string" ? encoder.encode(data) : new Uint8Array(data));

// The given Uint8Array itself, a Uint8Array of the same memory as another
// view, or a string's UTF-8.
export function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return toBytes(data);
}

export function concat(parts) {
  const whole = new Uint8Array(parts.reduce((sum, part) => sum + part.byteLength, 0));
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.byteLength;
  }
  return whole;
}

// Base64 of bytes and back, through the "binary string" that btoa and atob
// take: one character per byte. In slices, since one spread of millions of
// arguments overflows the stack.
export function toBase64(bytes) {
  let binary = "";
  for (let at = 0; at < bytes.byteLength; at += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary);
}

export const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

// base64url (RFC 4648, section 5) without padding, for URLs.
export const toBase64Url = (bytes) => toBase64(bytes).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
export const fromBase64Url = (text) => fromBase64(text.replace(/-/g, "+").replace(/_/g, "/"));
