/*
 * Request ids of what the server takes once per id (money moves, purchases, gift sends).
 * An id is kept across retries while the outcome is unknown (the failure carries
 * `outcomeUnknown`: no answer was read, so the server may have done it), and dropped once
 * an answer came, success or refusal, so the next request is a new one; after an unknown
 * outcome only a success drops it. Sent again, the same id is answered with the first
 * result: paid at most once.
 */

// What a money move whose answer never came tells the user: not a failure.
export const UNKNOWN_OUTCOME_TEXT = '网络异常，结果待确认。再次提交只会确认结果，不会重复扣款'

// A prefix, the epoch milliseconds and 8 hexadecimal digits.
export function newRequestId(prefix = '', { now = Date.now, random = (bytes) => crypto.getRandomValues(bytes) } = {}) {
  const hex = Array.from(random(new Uint8Array(4)), (byte) => byte.toString(16).padStart(2, '0')).join('')
  return `${prefix}${now()}${hex}`
}

// A random (version 4) UUID, for the order attempts and their payments. Built from random
// bytes where the page's context offers no randomUUID (it needs a secure origin).
export function newRequestUuid({ random = (bytes) => crypto.getRandomValues(bytes), uuid = globalThis.crypto?.randomUUID?.bind(globalThis.crypto) } = {}) {
  if (typeof uuid === 'function') return uuid()
  const bytes = random(new Uint8Array(16))
  bytes[6] = (bytes[6] & 0x0f) | 0x40
  bytes[8] = (bytes[8] & 0x3f) | 0x80
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`
}

const unknown = (error) => error?.outcomeUnknown === true

/*
 * One id per key (what is asked: a pool number, a gift to a receiver; '' for a page's one
 * move). `id` and `settle(error)` are the unkeyed form. An attempt whose outcome is unknown
 * is kept with what it asked (`details`), so a screen made later can offer it again.
 */
export function createRequestIdKeeper(makeId = () => newRequestId()) {
  if (typeof makeId !== 'function') throw new TypeError('createRequestIdKeeper: makeId must be a function')
  const open = new Map()
  const unsettled = new Map() // key -> { key, requestId, details }
  const idFor = (key = '') => {
    if (!open.has(key)) open.set(key, makeId())
    return open.get(key)
  }
  const settle = (error = null, key = '', details = undefined) => {
    if (unknown(error)) {
      unsettled.delete(key)
      unsettled.set(key, { key, requestId: idFor(key), details: details ?? unsettled.get(key)?.details })
      return
    }
    // A refusal of a retry speaks of the retry only (a wrong fund password, say): the first
    // attempt may still have been done, so its id stays until a success or a later answer
    // tells. Only a success, or an answer to an attempt with nothing unknown behind it, ends it.
    if (error && unsettled.has(key)) return
    open.delete(key)
    unsettled.delete(key)
  }

  return Object.freeze({
    get id() {
      return idFor()
    },
    idFor,
    settle,
    // The key's attempt whose outcome is unknown ({ key, requestId, details }), or null.
    pending: (key = '') => unsettled.get(key) ?? null,
    // Every such attempt, the latest last.
    pendingAll: () => [...unsettled.values()],
    reset: () => {
      open.clear()
      unsettled.clear()
    },
    // Runs attempt(requestId) under the key's id; an unknown outcome is asked again at
    // once up to `retries` times before the caller hears of it, and is kept with `details`.
    async run(key, attempt, { retries = 0, details } = {}) {
      const requestId = idFor(key)
      for (let tries = 0; ; tries += 1) {
        try {
          const result = await attempt(requestId)
          settle(null, key)
          return result
        } catch (error) {
          settle(error, key, details)
          if (!unknown(error) || tries >= retries) throw error
        }
      }
    },
  })
}

/*
 * The window's money moves of one kind (an income transfer, a withdrawal, a membership
 * payment, a premium id purchase), one keeper per kind and account for the window's life:
 * a dialog or page made again finds the attempt whose outcome is still unknown and sends
 * it under the same id. `makeId` counts for the first call of a kind and account.
 */
const moneyMoveKeepers = new Map()

export function moneyMoves(kind, { account = '', makeId } = {}) {
  const name = JSON.stringify([String(account ?? ''), String(kind)])
  if (!moneyMoveKeepers.has(name)) moneyMoveKeepers.set(name, createRequestIdKeeper(makeId ?? (() => newRequestId())))
  return moneyMoveKeepers.get(name)
}
