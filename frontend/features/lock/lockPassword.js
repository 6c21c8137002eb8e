/*
 * The lock screen's password record: PBKDF2 with SHA-256 through WebCrypto over the
 * trimmed password, a random 16-byte salt and 600,000 iterations (the current OWASP
 * figure for PBKDF2-HMAC-SHA256). The record names its algorithm and parameters, so
 * a later change of the figure still verifies the records already stored.
 *
 * Stored text: {"alg":"PBKDF2-SHA256","iterations":600000,"salt":"<base64>","hash":"<base64>"}
 */
export const LOCK_PASSWORD_ALG = 'PBKDF2-SHA256'
export const LOCK_PASSWORD_ITERATIONS = 600000
export const LOCK_SALT_BYTES = 16
export const LOCK_HASH_BYTES = 32
// A stored record asking for more work than this is refused rather than run.
const MAX_ITERATIONS = 10000000

const subtle = () => globalThis.crypto?.subtle

const toBase64 = (bytes) => btoa(String.fromCharCode(...bytes))

function fromBase64(text) {
  try {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0))
  } catch {
    return null
  }
}

async function derive(password, salt, iterations, bytes) {
  const key = await subtle().importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveBits'])
  const bits = await subtle().deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, key, bytes * 8)
  return new Uint8Array(bits)
}

const normalise = (password) => String(password ?? '').trim()

// The record of a password (trimmed first); empty passwords have none.
export async function createLockPasswordRecord(password, { iterations = LOCK_PASSWORD_ITERATIONS } = {}) {
  const text = normalise(password)
  if (text === '') throw new Error('empty lock password')
  const salt = globalThis.crypto.getRandomValues(new Uint8Array(LOCK_SALT_BYTES))
  const hash = await derive(text, salt, iterations, LOCK_HASH_BYTES)
  return JSON.stringify({ alg: LOCK_PASSWORD_ALG, iterations, salt: toBase64(salt), hash: toBase64(hash) })
}

// The parsed record, or null when it is not one this client can check.
export function parseLockPasswordRecord(raw) {
  let record
  try {
    record = JSON.parse(String(raw ?? ''))
  } catch {
    return null
  }
  if (!record || typeof record !== 'object' || record.alg !== LOCK_PASSWORD_ALG) return null
  const { iterations } = record
  if (!Number.isSafeInteger(iterations) || iterations < 1 || iterations > MAX_ITERATIONS) return null
  const salt = typeof record.salt === 'string' ? fromBase64(record.salt) : null
  const hash = typeof record.hash === 'string' ? fromBase64(record.hash) : null
  if (!salt || salt.length === 0 || !hash || hash.length === 0) return null
  return { iterations, salt, hash }
}

// Whether the (trimmed) entry matches the record; an unreadable record matches nothing.
export async function verifyLockPassword(entry, raw) {
  const text = normalise(entry)
  const record = parseLockPasswordRecord(raw)
  if (text === '' || !record) return false
  const hash = await derive(text, record.salt, record.iterations, record.hash.length)
  let difference = 0
  for (let i = 0; i < hash.length; i++) difference |= hash[i] ^ record.hash[i]
  return difference === 0
}
