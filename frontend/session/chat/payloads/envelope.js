// The versioned payload envelope {type, ver, data} that server cards and the client's
// own cards share, and the readers of a custom element's payload text.
import { decodeText, isPlainObject, parseJsonObject, strictInt, text } from '../../readers.js'

export const PAYLOAD_VERSION = 1

// The payload of a custom element: `data`, else `extension`, else `text`.
export function customElementData(element) {
  if (!isPlainObject(element)) return ''
  for (const key of ['data', 'extension', 'text']) {
    const value = decodeText(element[key]).trim()
    if (value) return value
  }
  return ''
}

// {type, data} of an envelope of version 1, or null. The type is trimmed and
// lower-cased; `data` may be an object or the JSON text of one.
export function readEnvelope(payload) {
  const outer = typeof payload === 'string' ? parseJsonObject(payload) : null
  if (!outer) return null
  const type = text(outer.type).toLowerCase()
  if (!type || strictInt(outer.ver) !== PAYLOAD_VERSION) return null
  let data = outer.data
  if (typeof data === 'string') data = data.trim().startsWith('{') ? parseJsonObject(data) : null
  if (!isPlainObject(data)) return null
  return { type, data }
}

// Integer fields of a card: 0 when absent or not an integer.
export const intField = (value) => strictInt(value) ?? 0

// Serialises an envelope; `dataJson` is the data object's JSON text.
export const envelopeText = (type, dataJson) => `{"type":${JSON.stringify(type)},"ver":${PAYLOAD_VERSION},"data":${dataJson}}`
