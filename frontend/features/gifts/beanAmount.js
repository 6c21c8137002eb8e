// How a bean amount reads: two decimals, a separate minus, and in compact mode 万 and
// 亿 cut (not rounded) to two decimals from 100000 up, with the full amount as tooltip.
import { formatCents, toCentsBig } from '../../shared/format/money.js'

export const COMPACT_FROM = 100000

const group = (digits) => digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',')

export function beanAmountParts(amount, compact = false) {
  const value = typeof amount === 'number' && Number.isFinite(amount) ? amount : 0
  const negative = value < 0
  const magnitude = Math.abs(value)
  const cents = toCentsBig(magnitude) ?? 0n
  const full = formatCents(cents)
  let shown = full
  let title = ''
  if (compact && magnitude >= COMPACT_FROM) {
    shown = magnitude >= 1e8 ? `${formatCents(cents / 10n ** 8n)}亿` : `${formatCents(cents / 10n ** 4n)}万`
    const [whole, fraction] = full.split('.')
    title = `${negative ? '-' : ''}${group(whole)}.${fraction}`
  }
  return { sign: negative && cents > 0n ? '-' : '', text: shown, title }
}
