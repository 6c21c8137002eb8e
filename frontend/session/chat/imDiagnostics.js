// Console reports about payloads the chat client did not expect (edits, revokes, tips it
// cannot place), capped per page so that a busy service cannot flood the console, and
// cut down so that one report stays readable.
import { isPlainObject } from '../readers.js'

export const REPORT_CAPS = Object.freeze({ modified: 20, revoked: 20, revokeLike: 20, unresolvedGroupTip: 12, lastMessageSnapshot: 12 })
const LIST_LIMIT = 6
const KEY_LIMIT = 40

const counts = new Map()

// A copy of `value` nested at most `depth` levels, lists cut at 6 entries and objects at 40 keys.
export function cutForReport(value, depth = 3) {
  if (Array.isArray(value)) {
    if (depth <= 0) return `[list of ${value.length}]`
    const head = value.slice(0, LIST_LIMIT).map((entry) => cutForReport(entry, depth - 1))
    return value.length > LIST_LIMIT ? [...head, `… ${value.length - LIST_LIMIT} more`] : head
  }
  if (isPlainObject(value)) {
    if (depth <= 0) return '{…}'
    const keys = Object.keys(value)
    const copy = Object.fromEntries(keys.slice(0, KEY_LIMIT).map((key) => [key, cutForReport(value[key], depth - 1)]))
    if (keys.length > KEY_LIMIT) copy['…'] = `${keys.length - KEY_LIMIT} more keys`
    return copy
  }
  return value
}

// Answers whether the report was written (false once the kind's cap is reached).
export function reportUnusualPayload(kind, label, value, depth = 3) {
  const count = counts.get(kind) ?? 0
  if (count >= (REPORT_CAPS[kind] ?? 0)) return false
  counts.set(kind, count + 1)
  console.debug(`[imService] ${label}`, cutForReport(value, depth))
  return true
}

export function resetUnusualPayloadReports() {
  counts.clear()
}
