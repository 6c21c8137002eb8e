// Obfuscation (not encryption) for runtime config baked into the build: it keeps the
// text out of plain sight in the bundle and yields only [0-9a-f], which survives any
// quoting. Used by the page and by scripts/encode-runtime-config.mjs under Node.

const SEED = 0x5a17c0de
const INVALID = 'invalid runtime secret payload'

// Each byte's key depends only on its index, so encode and decode need no shared state.
function keyByte(index) {
  let x = (SEED ^ Math.imul(index + 1, 0x9e3779b9)) >>> 0
  if (x === 0) x = SEED
  for (let round = 0; round < 3; round++) {
    x ^= x << 13
    x ^= x >>> 17
    x ^= x << 5
    x >>>= 0
  }
  return (x >>> 24) ^ (x & 0xff)
}

const reverse = (text) => text.split('').reverse().join('')

export function encodeRuntimeSecret(jsonText) {
  if (typeof jsonText !== 'string') throw new TypeError('runtime secret must be a string')
  const bytes = new TextEncoder().encode(jsonText)
  let hex = ''
  for (let i = 0; i < bytes.length; i++) {
    hex += (bytes[i] ^ keyByte(i)).toString(16).padStart(2, '0')
  }
  return reverse(hex)
}

export function decodeRuntimeSecret(payload) {
  const text = String(payload ?? '').trim()
  if (text === '') return ''
  if (text.length % 2 !== 0 || !/^[0-9a-fA-F]+$/.test(text)) throw new Error(INVALID)
  const hex = reverse(text)
  const bytes = new Uint8Array(hex.length / 2)
  for (let i = 0; i < bytes.length; i++) {
    bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16) ^ keyByte(i)
  }
  try {
    // ignoreBOM keeps a leading U+FEFF, so decoding returns exactly what was encoded.
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes)
  } catch {
    throw new Error(INVALID)
  }
}
