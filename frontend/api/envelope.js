// The reply envelope {code, msg, data}, its pages, the field readers the repositories
// share, and the error type their decoders throw.
import { toCentsBig } from '../shared/format/money.js'
import { isPlainObject } from './payload.js'
import { PathSegmentError } from './apiPath.js'

// A request that did not succeed: the server's message, or the operation's fixed text when
// there is none to show, and the server's code (-1 without one).
export class ApiError extends Error {
  constructor(message, code = -1) {
    super(message)
    this.name = 'ApiError'
    this.code = Number.isInteger(code) ? code : -1
  }

  get forbidden() {
    return this.code === 403
  }
}

// ---- field readers ----

export function text(value) {
  return value === null || value === undefined ? '' : String(value).trim()
}

// A web address (http or https, no blanks inside), else '': nothing else is loaded or drawn.
export function httpUrl(value) {
  const address = text(value)
  return /^https?:\/\/[^\s]+$/i.test(address) ? address : ''
}

export const isHttpUrl = (value) => httpUrl(value) !== ''

// A member under its camelCase name, else its snake_case twin (walletStatus, wallet_status).
export function field(source, name) {
  const value = source?.[name]
  return value === undefined || value === null ? source?.[name.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`)] : value
}

export function nullableText(value) {
  return text(value) || null
}

export function id(value, label) {
  const result = text(value)
  if (!result) throw new ApiError(`${label} 格式异常`)
  return result
}

export function nullableInt(value) {
  const parsed = Number.parseInt(text(value), 10)
  return Number.isNaN(parsed) ? null : parsed
}

export function int(value) {
  return nullableInt(value) ?? 0
}

// An amount as whole cents, read digit by digit from its decimal text (a JSON number
// from its text form), half a cent rounded away from zero as shared/format/money.js
// shows it: "1.005" is 101. null when absent, not a decimal amount, or beyond what
// a number holds exactly.
export function money(value) {
  if (typeof value !== 'string' && typeof value !== 'number') return null
  const cents = toCentsBig(value)
  if (cents === null) return null
  const whole = Number(cents)
  return Number.isSafeInteger(whole) ? whole : null
}

const TRUE_WORDS = new Set(['1', 'true', 'yes', 'y'])

export function bool(value) {
  if (value === true || value === 1) return true
  if (typeof value !== 'string') return false
  return TRUE_WORDS.has(value.trim().toLowerCase())
}

export function objects(value, mapper = (item) => item) {
  if (!Array.isArray(value)) return []
  return value.filter(isPlainObject).map((item) => mapper(item))
}

export function strings(value) {
  if (!Array.isArray(value)) return []
  return value.map(text).filter(Boolean)
}

export function asObject(value) {
  return isPlainObject(value) ? value : null
}

const ZONE_SUFFIX = /(?:Z|[+-]\d{2}:?\d{2})$/
const ZONE_WITHOUT_COLON = /([+-]\d{2})(\d{2})$/
const SERVER_ZONE = '+08:00'

// Milliseconds since the epoch. The server writes local times of UTC+08:00 without a zone.
export function serverTime(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null
  const raw = text(value)
  if (!raw) return null
  let iso = raw.replace(' ', 'T')
  iso = ZONE_SUFFIX.test(iso) ? iso.replace(ZONE_WITHOUT_COLON, '$1:$2') : iso + SERVER_ZONE
  const ms = Date.parse(iso)
  return Number.isNaN(ms) ? null : ms
}

// ---- envelope ----

export function envelopeCode(envelope) {
  const code = envelope?.code
  if (typeof code === 'number') return code
  const parsed = Number.parseInt(text(code), 10)
  return Number.isNaN(parsed) ? -1 : parsed
}

function isSuccessCode(code) {
  return code === 200 || code === 0
}

export function envelopeBody(raw, fallback) {
  if (!isPlainObject(raw)) throw new ApiError(fallback)
  const code = envelopeCode(raw)
  if (!isSuccessCode(code)) throw new ApiError(text(raw.msg) || fallback, code)
  return raw
}

export function decodeData(raw, fallback) {
  return envelopeBody(raw, fallback).data
}

export function decodeObject(raw, mapper, fallback) {
  const data = decodeData(raw, fallback)
  if (!isPlainObject(data)) throw new ApiError(`${fallback}：对象格式异常`)
  return mapper(data)
}

export function decodePage(raw, mapper, fallback) {
  const body = envelopeBody(raw, fallback)
  const page = Object.hasOwn(body, 'rows') ? body : asObject(body.data)
  if (!page) throw new ApiError(`${fallback}：分页 data 格式异常`)
  if (!Array.isArray(page.rows)) throw new ApiError(`${fallback}：rows 格式异常`)
  return { rows: objects(page.rows, mapper), total: int(page.total) }
}

// ---- failures ----

// A body as JSON when it is JSON text; null when it is unreadable text.
export function parsedErrorBody(data) {
  if (typeof data !== 'string') return data
  try {
    return JSON.parse(data)
  } catch {
    return null
  }
}

export function toApiError(error, fallback) {
  if (error instanceof ApiError) return error
  const response = error?.response
  if (response) {
    const body = parsedErrorBody(response.data)
    const status = Number.isInteger(response.status) ? response.status : -1
    if (!isPlainObject(body)) return new ApiError(fallback, status)
    const code = envelopeCode(body)
    return new ApiError(text(body.msg) || fallback, code > 0 ? code : status)
  }
  const own = typeof error === 'string' ? error : text(error?.message)
  const generic = error instanceof PathSegmentError || !own || /^request failed/i.test(own) || /network error/i.test(own)
  return new ApiError(generic ? fallback : own)
}

export function errorMessage(error, fallback = '操作失败') {
  return toApiError(error, fallback).message || fallback
}

// ---- the repositories' own envelope checks ----
// Each throws a plain Error; they differ in how they read the code and the message.

function checked(raw, code, message) {
  if (isSuccessCode(code)) return raw
  throw new Error(message)
}

// Sign-in repository: only a numeric code counts; `msg` when it is text and not blank (a
// blank one would leave the failure without words).
export function checkAuthEnvelope(raw, fallback) {
  const body = isPlainObject(raw) ? raw : {}
  const code = typeof body.code === 'number' ? body.code : -1
  return checked(raw, code, typeof body.msg === 'string' && body.msg.trim() ? body.msg : fallback)
}

// Settings repository: only a numeric code counts; `msg` when not blank.
export function checkSettingsEnvelope(raw, fallback) {
  const body = isPlainObject(raw) ? raw : {}
  const code = typeof body.code === 'number' ? body.code : -1
  return checked(raw, code, text(body.msg) ? body.msg : fallback)
}

// Upload repository: a numeric code or its integer text; `msg` whenever it is text.
export function checkUploadEnvelope(raw, fallback) {
  const body = isPlainObject(raw) ? raw : {}
  return checked(raw, envelopeCode(body), typeof body.msg === 'string' ? body.msg : fallback)
}
