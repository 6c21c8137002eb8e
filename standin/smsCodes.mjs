// SMS verification codes: one live code per phone number and purpose, random, valid for
// five minutes, spent by the request that uses it, dropped after too many wrong tries.
// The stand-in sends no message: tests and demos read a code through the admin API. A
// code never reaches a log line or the admin state.
import { randomInt, timingSafeEqual } from 'node:crypto'

export const SMS_CODE_TTL_MS = 5 * 60 * 1000
export const SMS_RESEND_INTERVAL_MS = 60 * 1000
export const SMS_CODE_MAX_TRIES = 5

export const SmsCodeText = Object.freeze({
  tooSoon: '验证码发送过于频繁，请稍后再试',
  missing: '请先获取验证码',
  expired: '验证码已过期，请重新获取',
  wrong: '验证码错误',
  tooManyTries: '验证码错误次数过多，请重新获取',
})

const keyOf = (phone, purpose) => `${purpose}\n${phone}`
const sameCode = (a, b) => a.length === b.length && timingSafeEqual(Buffer.from(a), Buffer.from(b))

export function createSmsCodeStore({ now }) {
  const codes = new Map() // purpose + phone -> { code, sentAt, expiresAt, wrongTries }

  function live(phone, purpose) {
    const entry = codes.get(keyOf(phone, purpose))
    if (!entry) return null
    if (entry.expiresAt <= now()) {
      codes.delete(keyOf(phone, purpose))
      return null
    }
    return entry
  }

  return {
    // A fresh code for the number, replacing the one before; refused within a minute of
    // the last one sent for the same purpose. Answers { code, expiresAt } or { refused }.
    issue(phone, purpose) {
      const previous = codes.get(keyOf(phone, purpose))
      if (previous && now() - previous.sentAt < SMS_RESEND_INTERVAL_MS) return { refused: SmsCodeText.tooSoon }
      const entry = { code: String(randomInt(0, 1_000_000)).padStart(6, '0'), sentAt: now(), expiresAt: now() + SMS_CODE_TTL_MS, wrongTries: 0 }
      codes.set(keyOf(phone, purpose), entry)
      return { code: entry.code, expiresAt: entry.expiresAt }
    },
    // The refusal text when `code` is not the live code, else null. A wrong code counts
    // against the live one; nothing is spent here, so a request that checks several
    // things spends its codes only once all of them passed.
    check(phone, purpose, code) {
      const entry = codes.get(keyOf(phone, purpose))
      if (!entry) return SmsCodeText.missing
      if (!live(phone, purpose)) return SmsCodeText.expired
      if (sameCode(String(code ?? '').trim(), entry.code)) return null
      entry.wrongTries += 1
      if (entry.wrongTries < SMS_CODE_MAX_TRIES) return SmsCodeText.wrong
      codes.delete(keyOf(phone, purpose))
      return SmsCodeText.tooManyTries
    },
    spend(phone, purpose) {
      codes.delete(keyOf(phone, purpose))
    },
    // For the admin API: the live code, or null.
    peek(phone, purpose) {
      const entry = live(phone, purpose)
      return entry ? { code: entry.code, expiresAt: entry.expiresAt } : null
    },
    clear: () => codes.clear(),
    count: () => codes.size,
  }
}
