// Money and service kinds as the business views show them. Amounts are turned into
// whole cents from their decimal text, so no binary fraction decides a rounding
// (1.005 shows as 1.01, where Number#toFixed gives 1.00).
import { serverTime } from './envelope.js'

const DECIMAL = /^([+-]?)(\d*)(?:\.(\d*))?(?:e([+-]?\d+))?$/i
// No amount needs more; a text like "1e999999999" would otherwise tie the page up in BigInt powers.
const MAX_EXPONENT = 30

// Whole cents of an amount (a number or a decimal text), rounded half away from zero;
// null when it is not a finite amount.
export function toCentsBig(amount) {
  let source
  if (typeof amount === 'bigint') return amount * 100n
  if (typeof amount === 'number') {
    if (!Number.isFinite(amount)) return null
    source = String(amount)
  } else if (typeof amount === 'string') {
    source = amount.trim()
  } else {
    return null
  }
  const match = DECIMAL.exec(source)
  if (!match || (!match[2] && !match[3])) return null
  const [, sign, whole = '', fraction = '', exponent = '0'] = match
  if (Math.abs(Number(exponent)) > MAX_EXPONENT) return null
  const digits = BigInt((whole + fraction) || '0')
  // value = digits * 10^(exponent - fraction.length); cents = value * 100
  const shift = Number(exponent) - fraction.length + 2
  let cents
  if (shift >= 0) {
    cents = digits * 10n ** BigInt(shift)
  } else {
    const divisor = 10n ** BigInt(-shift)
    cents = digits / divisor
    if ((digits % divisor) * 2n >= divisor) cents += 1n
  }
  return sign === '-' ? -cents : cents
}

export function toCents(amount) {
  const cents = toCentsBig(amount)
  return cents === null ? 0 : Number(cents)
}

// "12.50" from 1250 cents; a sign only for amounts below zero.
export function formatCents(cents) {
  const value = BigInt(cents)
  const negative = value < 0n
  const magnitude = negative ? -value : value
  const fraction = String(magnitude % 100n).padStart(2, '0')
  return `${negative ? '-' : ''}${magnitude / 100n}.${fraction}`
}

function centsOrZero(amount) {
  return toCentsBig(amount) ?? 0n
}

export function formatBeans(amount) {
  return `${formatCents(centsOrZero(amount))} 金豆`
}

export function formatIncome(amount) {
  return `¥${formatCents(centsOrZero(amount))}`
}

export function formatDeposit(amount) {
  const cents = centsOrZero(amount)
  return cents < 0n ? `-¥${formatCents(-cents)}` : `¥${formatCents(cents)}`
}

const two = (value) => String(value).padStart(2, '0')

export function formatStaffDate(date, dateOnly = false) {
  if (date === null || date === undefined || date === '') return '—'
  // Texts are server times: without a zone they are UTC+08:00.
  const ms = date instanceof Date ? date.getTime() : typeof date === 'string' ? serverTime(date) : typeof date === 'number' ? date : NaN
  if (ms === null || !Number.isFinite(ms)) return '—'
  const value = new Date(ms)
  const day = `${value.getFullYear()}-${two(value.getMonth() + 1)}-${two(value.getDate())}`
  return dateOnly ? day : `${day} ${two(value.getHours())}:${two(value.getMinutes())}`
}

export const ServiceType = Object.freeze({ COACHING: 'COACHING', COMPANION: 'COMPANION' })

const SERVICE_TYPE_COLORS = Object.freeze({ COACHING: '#FF6B35', COMPANION: '#EC4899' })

function normalizedServiceType(type) {
  return String(type ?? '').trim().toUpperCase()
}

export function serviceTypeLabel(type) {
  return normalizedServiceType(type) === ServiceType.COMPANION ? '陪' : '练'
}

export const serviceTypeTag = serviceTypeLabel

export function serviceTypeColor(type) {
  return SERVICE_TYPE_COLORS[normalizedServiceType(type)] ?? SERVICE_TYPE_COLORS.COACHING
}
