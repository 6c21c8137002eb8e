// Recording an outside order: the custom amount as text (compared with the range in whole
// cents, sent as typed), each step's check, and the request id the server takes the order
// once by.
import { formatCents, parseCents } from '../../shared/format/money.js'
import { sanitizeAmountText } from '../../shared/composables/useAmountInput.js'

export const CUSTOM_AMOUNT_LIMITS = Object.freeze({ maxIntegerDigits: 7, maxDecimals: 2 })
export const CUSTOM_TITLE_MAX = 64
export const CUSTOM_DESCRIPTION_MAX = 300

// Digits and one point, at most 7 integer digits and 2 decimals: "12.345" types as "12.34".
export const customAmountText = (raw) => sanitizeAmountText(raw, CUSTOM_AMOUNT_LIMITS)

// The amount as it is sent: the typed text without a dangling point.
export const sentAmount = (typed) => String(typed ?? '').replace(/\.$/, '')

// { minCents, maxCents } from the options (null where the server gave none).
export function amountRange(options) {
  return { minCents: parseCents(options?.customMinAmount ?? null), maxCents: parseCents(options?.customMaxAmount ?? null) }
}

// "¥1.00 ~ ¥50000.00", "¥1.00 起", "最多 ¥…", or '' without a range.
export function rangeText({ minCents, maxCents }) {
  const yuan = (cents) => `¥${formatCents(cents)}`
  if (minCents !== null && maxCents !== null) return `${yuan(minCents)} ~ ${yuan(maxCents)}`
  if (minCents !== null) return `${yuan(minCents)} 起`
  if (maxCents !== null) return `最多 ${yuan(maxCents)}`
  return ''
}

// '' when the typed amount is positive and inside the range, else what is wrong.
export function customAmountError(typed, range) {
  const cents = parseCents(sentAmount(typed))
  if (cents === null || cents <= 0) return '请填写订单金额'
  if ((range.minCents !== null && cents < range.minCents) || (range.maxCents !== null && cents > range.maxCents)) return `订单金额需在 ${rangeText(range)} 之间`
  return ''
}

// Step one: game, zone (when the game has zones), and a package or a custom title and amount.
export function serviceStepError(form, { zones = [], range }) {
  if (!form.gameId) return '请先选择游戏'
  if (zones.length > 0 && !form.zoneId) return '请选择区服'
  if (!form.custom) return form.packageTemplateId ? '' : '请选择服务套餐'
  if (!form.customTitle.trim()) return '请填写订单标题'
  return customAmountError(form.customAmount, range)
}

// Step two: the outside order number, and the buyer's identifier or a found account.
export function buyerStepError(form) {
  if (!form.externalOrderNo.trim()) return '请填写第三方订单号'
  if (!form.registered) return form.externalBuyerRef.trim() ? '' : '请填写买家标识'
  if (!form.buyerAccount.trim()) return '请填写买家账号'
  return form.buyer ? '' : '请先查询并确认买家账号'
}

// "cs-" and the current time in whole microseconds since the epoch.
export function csRequestId(clock = globalThis.performance) {
  return `cs-${Math.floor((clock.timeOrigin + clock.now()) * 1000)}`
}

export function emptyCreateForm() {
  return {
    serviceType: '',
    gameId: '',
    zoneId: '',
    custom: false,
    packageTemplateId: '',
    customTitle: '',
    customDescription: '',
    customAmount: '',
    externalOrderNo: '',
    registered: false,
    externalBuyerRef: '',
    buyerAccount: '',
    buyer: null,
    scheduleText: '',
    buyerNote: '',
  }
}

// The found buyer belongs to the account it was found by: another account needs a new lookup.
export function withBuyerAccount(form, account) {
  return account === form.buyerAccount ? form : { ...form, buyerAccount: account, buyer: null }
}
