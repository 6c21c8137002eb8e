// SMS codes as the stand-in "sends" them, the one store of every route that sends or checks
// a code: six random digits per phone number and purpose with an expiry, one send per phone
// and purpose per resend interval, a few wrong tries at most. Nothing leaves the process and
// no code reaches a log line or the admin state: tests read a live code through the admin API.
import { randomInt, timingSafeEqual } from 'node:crypto'

// Signing in and the forgotten-password reset ask at "/resource/sms/code"; the security
// routes send to the bound phone; a new number gets its own code before it is bound.
export const SmsPurpose = Object.freeze({
  login: 'login',
  forgot: 'forgot',
  currentPhone: 'security_phone',
  password: 'security_password',
  fundPassword: 'security_fund_password',
  cancel: 'account_cancel',
  newPhone: 'bind_phone_new',
  minorReset: 'minor_reset',
})
export const SMS_PURPOSES = Object.freeze(Object.values(SmsPurpose))
export const MAX_WRONG_TRIES = 5

// What a check found; each route words its own refusal. `blank` counts no try.
export const SmsCheck = Object.freeze({ ok: 'ok', blank: 'blank', missing: 'missing', expired: 'expired', wrong: 'wrong', tooMany: 'tooMany' })

const keyOf = (phone, purpose) => `${purpose}\n${phone}`
const sameCode = (a, b) => a.length === b.length && timingSafeEqual(Buffer.from(a), Buffer.from(b))

export function createSmsCodeStore({ now, ttlMs, resendMs }) {
  // A spent or dropped code stays until the resend interval allows the next send, so using
  // a code never lifts the limit.
  const codes = new Map() // purpose + phone -> { code, sentAt, expiresAt, wrongTries, spent }
  const live = (entry) => Boolean(entry) && !entry.spent && entry.expiresAt > now()

  function check(phone, purpose, given) {
    const code = String(given ?? '').trim()
    if (!code) return SmsCheck.blank
    const entry = codes.get(keyOf(phone, purpose))
    if (!entry || entry.spent) return SmsCheck.missing
    if (entry.expiresAt <= now()) return SmsCheck.expired
    if (sameCode(code, entry.code)) return SmsCheck.ok
    entry.wrongTries += 1
    if (entry.wrongTries < MAX_WRONG_TRIES) return SmsCheck.wrong
    entry.spent = true
    return SmsCheck.tooMany
  }

  return {
    // A fresh code replacing the one before: { code, expiresAt }, or { retryAfterMs } while
    // the last send for the same phone and purpose is too recent.
    issue(phone, purpose) {
      const at = now()
      for (const [key, entry] of codes) if (!live(entry) && at - entry.sentAt >= resendMs) codes.delete(key)
      const last = codes.get(keyOf(phone, purpose))
      if (last && at - last.sentAt < resendMs) return { retryAfterMs: resendMs - (at - last.sentAt) }
      const entry = { code: String(randomInt(0, 1_000_000)).padStart(6, '0'), sentAt: at, expiresAt: at + ttlMs, wrongTries: 0, spent: false }
      codes.set(keyOf(phone, purpose), entry)
      return { code: entry.code, expiresAt: entry.expiresAt }
    },
    // Checks each [phone, purpose, code] in order and answers the first check that failed;
    // only when all passed are they all spent (SmsCheck.ok), so a request that needs several
    // codes uses none of them up on a refusal. A wrong code counts against its live one.
    redeem(entries) {
      for (const [phone, purpose, given] of entries) {
        const found = check(phone, purpose, given)
        if (found !== SmsCheck.ok) return found
      }
      for (const [phone, purpose] of entries) codes.get(keyOf(phone, purpose)).spent = true
      return SmsCheck.ok
    },
    // For the admin API: the live code as the phone received it, or null.
    peek(phone, purpose) {
      const entry = codes.get(keyOf(phone, purpose))
      return live(entry) ? { code: entry.code, expiresAt: entry.expiresAt } : null
    },
    count: () => [...codes.values()].filter(live).length,
    clear: () => codes.clear(),
  }
}
