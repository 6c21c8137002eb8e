// Phone numbers as the views show them (masked, or a label when too short to mask), the
// mobile number pattern, digit-only code fields, and the SMS code button's text.
import { text } from '../../api/envelope.js'

export const MOBILE_PHONE_PATTERN = /^1[3-9]\d{9}$/

export function maskPhone(phone) {
  const value = text(phone)
  return `${value.slice(0, 3)}****${value.slice(-4)}`
}

export function phoneBindingLabel(phone) {
  const value = text(phone)
  if (!value) return '未绑定'
  return value.length < 7 ? '已绑定' : maskPhone(value)
}

export function boundPhoneMask(phone) {
  const value = text(phone)
  return value.length < 7 ? '已绑定' : maskPhone(value)
}

export function boundPhoneMaskOrLabel(phone) {
  const value = text(phone)
  return value.length < 7 ? '已绑定手机号' : maskPhone(value)
}

export function spacedPhoneMask(phone) {
  const value = text(phone)
  if (value.length < 7) return value || '未绑定'
  return `${value.slice(0, 3)} **** ${value.slice(-4)}`
}

export function phoneOfUser(user) {
  if (!user || typeof user !== 'object') return ''
  for (const key of ['phonenumber', 'phoneNumber', 'phone', 'mobile']) {
    const value = typeof user[key] === 'object' ? '' : text(user[key])
    if (value) return value
  }
  return ''
}

export function digitsOnly(value, max = Infinity) {
  return text(value).replace(/\D/g, '').slice(0, max)
}

// A paste into a digit field: the digits of the field with the pasted text in place of
// the selection, taken first and only then cut to the length, so letters around a
// pasted code cost none of its digits. Answers the value and the caret after the paste.
export function pasteDigits(value, { start, end, pasted, max = Infinity }) {
  const text = String(value ?? '')
  const from = Math.max(0, Math.min(start ?? text.length, text.length))
  const to = Math.max(from, Math.min(end ?? from, text.length))
  const before = digitsOnly(text.slice(0, from))
  const next = digitsOnly(before + digitsOnly(pasted) + digitsOnly(text.slice(to)), max)
  return { value: next, caret: Math.min(next.length, before.length + digitsOnly(pasted).length) }
}

export const SMS_SENDING_LABEL = '发送中…'
export const SMS_SEND_LABEL = '发送验证码'

export function smsButtonLabel(seconds, sending = false) {
  if (seconds > 0) return `${seconds}s`
  return sending ? SMS_SENDING_LABEL : SMS_SEND_LABEL
}
