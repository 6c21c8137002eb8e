// Turning answer bodies into values: large ids kept as text, JSON recognised by its
// brackets, and the answers that say the sign-in no longer counts.

const LARGE_ID_MEMBERS = new Set(['id', 'assetId', 'packId'])
const LARGE_ID_MIN_DIGITS = 16

function isWhite(ch) {
  return ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r'
}

// End index (exclusive) of the string token that starts at `start` (a quote), or -1.
function stringEnd(text, start) {
  for (let i = start + 1; i < text.length; i++) {
    const ch = text[i]
    if (ch === '\\') i++
    else if (ch === '"') return i + 1
  }
  return -1
}

function skipWhite(text, i) {
  while (i < text.length && isWhite(text[i])) i++
  return i
}

// Integers of 16 or more digits lose digits as JavaScript numbers, so the members that
// carry ids are quoted before parsing. A scanner rather than a pattern, so that text
// inside string values is never rewritten.
export function quoteLargeIntFields(jsonText) {
  if (typeof jsonText !== 'string') return jsonText
  let out = ''
  let copied = 0
  let i = 0
  while (i < jsonText.length) {
    if (jsonText[i] !== '"') {
      i++
      continue
    }
    const end = stringEnd(jsonText, i)
    if (end < 0) break
    const name = jsonText.slice(i + 1, end - 1)
    i = end
    if (!LARGE_ID_MEMBERS.has(name)) continue
    const colon = skipWhite(jsonText, end)
    if (jsonText[colon] !== ':') continue
    const valueStart = skipWhite(jsonText, colon + 1)
    let valueEnd = valueStart
    if (jsonText[valueEnd] === '-') valueEnd++
    const digitsStart = valueEnd
    while (valueEnd < jsonText.length && jsonText[valueEnd] >= '0' && jsonText[valueEnd] <= '9') valueEnd++
    if (valueEnd - digitsStart < LARGE_ID_MIN_DIGITS) continue
    const after = jsonText[skipWhite(jsonText, valueEnd)]
    if (after !== ',' && after !== '}' && after !== ']') continue
    out += jsonText.slice(copied, valueStart) + '"' + jsonText.slice(valueStart, valueEnd) + '"'
    copied = valueEnd
    i = valueEnd
  }
  return copied === 0 ? jsonText : out + jsonText.slice(copied)
}

export function parseIfJsonText(value) {
  if (typeof value !== 'string') return value
  const trimmed = value.trim()
  const first = trimmed[0]
  const last = trimmed[trimmed.length - 1]
  if (!((first === '{' && last === '}') || (first === '[' && last === ']'))) return value
  try {
    return JSON.parse(quoteLargeIntFields(trimmed))
  } catch {
    return value
  }
}

export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
}

const UNAUTHORIZED_WORDS = ['认证失败', '登录状态已失效', '会话已过期']

export function isUnauthorizedPayload(body) {
  if (!isPlainObject(body)) return false
  const code = typeof body.code === 'number' ? body.code : Number.parseInt(String(body.code ?? '').trim(), 10)
  if (code === 401) return true
  if (code === 200 || code === 0) return false
  return typeof body.msg === 'string' && UNAUTHORIZED_WORDS.some((word) => body.msg.includes(word))
}
