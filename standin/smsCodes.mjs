// SMS codes as the stand-in "sends" them: kept per phone number and purpose with an
// expiry, one send per phone and purpose per resend interval, a few wrong tries at most.
// Nothing leaves the process; tests read the codes through the admin API.
import { randomInt } from 'node:crypto'

export const SMS_TYPES = Object.freeze(['login', 'forgot'])
export const MAX_WRONG_TRIES = 5

// What a check found. `ok` spends the code; `tooMany` drops it.
export const SmsCheck = Object.freeze({ ok: 'ok', missing: 'missing', expired: 'expired', wrong: 'wrong', tooMany: 'tooMany' })

export function createSmsCodeStore({ now, ttlMs, resendMs }) {
  const codes = new Map() // "type:phone" -> { code, sentAt, expireAt, wrongTries }
  const keyOf = (phonenumber, type) => `${type}:${phonenumber}`

  return {
    // { code, expireAt }, or { retryAfterMs } while the last send is too recent.
    send(phonenumber, type) {
      const key = keyOf(phonenumber, type)
      const last = codes.get(key)
      const at = now()
      for (const [other, entry] of codes) if (entry.expireAt <= at && at - entry.sentAt >= resendMs) codes.delete(other)
      if (last && at - last.sentAt < resendMs) return { retryAfterMs: resendMs - (at - last.sentAt) }
      const entry = { code: String(randomInt(0, 1_000_000)).padStart(6, '0'), sentAt: at, expireAt: at + ttlMs, wrongTries: 0 }
      codes.set(key, entry)
      return { code: entry.code, expireAt: entry.expireAt }
    },
    check(phonenumber, type, code) {
      const key = keyOf(phonenumber, type)
      const entry = codes.get(key)
      if (!entry || entry.spent) return SmsCheck.missing
      if (entry.expireAt <= now()) return SmsCheck.expired
      if (entry.code !== code.trim()) {
        entry.wrongTries += 1
        if (entry.wrongTries < MAX_WRONG_TRIES) return SmsCheck.wrong
        entry.spent = true
        return SmsCheck.tooMany
      }
      // Spent, but kept until the resend interval allows the next send.
      entry.spent = true
      return SmsCheck.ok
    },
    // The admin API's view of the last code sent, or null.
    peek(phonenumber, type) {
      const entry = codes.get(keyOf(phonenumber, type))
      if (!entry) return null
      return { phonenumber, type, code: entry.code, sentAt: entry.sentAt, expireAt: entry.expireAt, expired: entry.expireAt <= now(), spent: Boolean(entry.spent) }
    },
    clear: () => codes.clear(),
  }
}
