// The small value readers every layer above the request layer shares. Server and chat
// objects come in several shapes (SDK instances, snapshots, server bodies), so every
// field is read defensively.
import { quoteLargeIntFields, isPlainObject } from '../api/payload.js'

export { isPlainObject }

// Ids and tokens come as text or as numbers; anything else counts as absent.
export function textOf(value) {
  if (typeof value === 'string') return value.trim()
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  if (typeof value === 'bigint') return value.toString()
  return ''
}

export function text(value) {
  if (value === null || value === undefined) return ''
  if (typeof value === 'object') return ''
  return String(value).trim()
}

// The first listed key of `source` whose value is a non-blank text.
export function firstText(source, keys) {
  if (!isPlainObject(source)) return ''
  for (const key of keys) {
    const value = text(source[key])
    if (value) return value
  }
  return ''
}

// The same over several sources, source by source.
export function firstTextOf(sources, keys) {
  for (const source of sources) {
    const value = firstText(source, keys)
    if (value) return value
  }
  return ''
}

// A finite number from a number or a numeric text; null otherwise.
export function finite(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value.trim())
    return Number.isFinite(parsed) ? parsed : null
  }
  return null
}

// The first listed value that is a finite number above 0, floored; 0 when none.
export function firstPositive(source, keys) {
  if (!isPlainObject(source)) return 0
  for (const key of keys) {
    const value = finite(source[key])
    if (value !== null && value > 0) return Math.floor(value)
  }
  return 0
}

export function firstPositiveOf(sources, keys) {
  for (const source of sources) {
    const value = firstPositive(source, keys)
    if (value > 0) return value
  }
  return 0
}

// The first listed finite value; null when none.
export function nullableNumber(source, keys) {
  if (!isPlainObject(source)) return null
  for (const key of keys) {
    const value = finite(source[key])
    if (value !== null) return value
  }
  return null
}

// Booleans as stored JSON writes them: true, a non-zero number, "true" or "1".
export function storedBool(value) {
  if (value === true) return true
  if (typeof value === 'number') return Number.isFinite(value) && value !== 0
  if (typeof value === 'string') {
    const word = value.trim().toLowerCase()
    return word === 'true' || word === '1'
  }
  return false
}

// An integer written as a number (truncated) or as a base-10 text; null otherwise.
export function strictInt(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? Math.trunc(value) : null
  if (typeof value === 'string' && /^[+-]?\d+$/.test(value.trim())) {
    const parsed = Number.parseInt(value.trim(), 10)
    return Number.isSafeInteger(parsed) ? parsed : null
  }
  return null
}

// A JSON object from its text; ids of 16 or more digits stay exact. null when the
// text is not an object.
export function parseJsonObject(value) {
  if (isPlainObject(value)) return value
  if (typeof value !== 'string') return null
  const trimmed = value.trim()
  if (!trimmed.startsWith('{')) return null
  try {
    const parsed = JSON.parse(quoteLargeIntFields(trimmed))
    return isPlainObject(parsed) ? parsed : null
  } catch {
    return null
  }
}

const utf8 = new TextDecoder('utf-8')

// Custom data may arrive as text or as bytes.
export function decodeText(value) {
  if (typeof value === 'string') return value
  if (value instanceof ArrayBuffer) return utf8.decode(new Uint8Array(value))
  if (ArrayBuffer.isView(value)) return utf8.decode(new Uint8Array(value.buffer, value.byteOffset, value.byteLength))
  if (value === null || value === undefined || typeof value === 'object') return ''
  return String(value)
}

// Drops links and folds white space, for one-line previews.
export function cleanPreviewText(value) {
  return decodeText(value)
    .replace(/https?:\/\/\S*/g, '')
    .replace(/\s+/g, ' ')
    .trim()
}

// Cut to `limit` characters counted by code point, "…" appended when cut.
export function cutText(value, limit) {
  const chars = [...value]
  return chars.length > limit ? chars.slice(0, limit).join('') + '…' : value
}
