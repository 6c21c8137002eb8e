/*
 * Request ids of what the server takes once per id (money moves, purchases, gift sends).
 * An id is kept across retries while the outcome is unknown (the failure carries
 * `outcomeUnknown`: no answer was read, so the server may have done it), and dropped once
 * an answer came, success or refusal, so the next request is a new one. Sent again, the
 * same id is answered with the first result: paid at most once.
 */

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
 * move). `id` and `settle(error)` are the unkeyed form.
 */
export function createRequestIdKeeper(makeId = () => newRequestId()) {
  if (typeof makeId !== 'function') throw new TypeError('createRequestIdKeeper: makeId must be a function')
  const open = new Map()
  const idFor = (key = '') => {
    if (!open.has(key)) open.set(key, makeId())
    return open.get(key)
  }
  const settle = (error = null, key = '') => {
    if (!unknown(error)) open.delete(key)
  }

  return Object.freeze({
    get id() {
      return idFor()
    },
    idFor,
    settle,
    reset: () => open.clear(),
    // Runs attempt(requestId) under the key's id; an unknown outcome is asked again at
    // once up to `retries` times before the caller hears of it.
    async run(key, attempt, { retries = 0 } = {}) {
      const requestId = idFor(key)
      for (let tries = 0; ; tries += 1) {
        try {
          const result = await attempt(requestId)
          settle(null, key)
          return result
        } catch (error) {
          settle(error, key)
          if (!unknown(error) || tries >= retries) throw error
        }
      }
    },
  })
}
