// Money as the business views show it. Amounts are turned into whole cents from their
// decimal text, so no binary fraction decides a rounding (1.005 shows as 1.01, where
// Number#toFixed gives 1.00).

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
  const digits = BigInt(whole + fraction || '0')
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

// Strict whole cents of a typed or wire decimal text: an optional sign, digits, an optional
// point with digits; decimals past the second must be zeros ("12.340" is 1234, "12.345" is
// refused); no exponent. null when the text is not such an amount or leaves the safe range.
const STRICT_DECIMAL = /^([+-]?)(\d+)(?:\.(\d*))?$/

export function parseCents(value) {
  if (typeof value !== 'string') return null
  const match = STRICT_DECIMAL.exec(value.trim())
  if (!match) return null
  const [, sign, whole, fraction = ''] = match
  if (/[^0]/.test(fraction.slice(2))) return null
  const cents = BigInt(whole) * 100n + BigInt(fraction.slice(0, 2).padEnd(2, '0'))
  const signed = sign === '-' ? -cents : cents
  if (signed > BigInt(Number.MAX_SAFE_INTEGER) || signed < BigInt(Number.MIN_SAFE_INTEGER)) return null
  return Number(signed) || 0
}

// Cents as the text an amount field holds: "12.5" for 1250, "12" for 1200.
export function centsToInputText(cents) {
  const text = formatCents(cents)
  return text.replace(/\.?0+$/, '') || '0'
}

// Whole cents as yuan: "¥12.50", a negative amount with a leading "-" ("-¥3.00"), and with
// `signed` a positive one with "+".
export function formatIncomeCents(cents, { signed = false } = {}) {
  const value = BigInt(cents)
  const magnitude = `¥${formatCents(value < 0n ? -value : value)}`
  if (value < 0n) return `-${magnitude}`
  return signed && value > 0n ? `+${magnitude}` : magnitude
}

// Whole cents as beans: "12.50 金豆", with `signed` "+12.50 金豆" above zero.
export function formatBeanCents(cents, { signed = false } = {}) {
  const value = BigInt(cents)
  return `${signed && value > 0n ? '+' : ''}${formatCents(value)} 金豆`
}

// A price from whole cents: "¥" with whole yuan ("¥30") or with two decimals ("¥9.90").
export function formatPriceCents(cents) {
  const value = BigInt(cents)
  const magnitude = value < 0n ? -value : value
  const yuan = magnitude % 100n === 0n ? String(magnitude / 100n) : formatCents(magnitude)
  return `${value < 0n ? '-' : ''}¥${yuan}`
}
