// Quotes and consultations as the quote views read them, and their rules: labels, titles,
// the consultation summary, pending counts and the step line. Amounts become whole cents
// (beans to the buyer, yuan to the issuer), times epoch milliseconds, kinds upper case.
import { asObject, bool, httpUrl, id, int, money, objects, serverTime, text } from '../../../api/envelope.js'
import { serviceTypeLabel } from '../../../shared/format/serviceTypes.js'
import { isOrderId } from '../serviceOrderRecord.js'

// Quote ids arrive in chat cards anyone can write: digits only reach a request path.
export const isQuoteId = isOrderId

export const QuoteStatus = Object.freeze({ REQUESTED: 'REQUESTED', SENT: 'SENT', PAID: 'PAID', CANCELLED: 'CANCELLED', EXPIRED: 'EXPIRED' })
export const QuoteSource = Object.freeze({ HOME_CUSTOM: 'HOME_CUSTOM', CUSTOM_ORDER: 'CUSTOM_ORDER' })
export const QuoteRole = Object.freeze({ BUYER: 'BUYER', ISSUER: 'ISSUER' })

const upper = (value) => text(value).toUpperCase()

export function orderQuoteOf(raw) {
  const source = asObject(raw) ?? {}
  const quote = {
    id: id(source.id, '报价单主键'),
    quoteNo: text(source.quoteNo),
    version: int(source.version),
    orderSource: upper(source.orderSource),
    issuerType: upper(source.issuerType),
    viewerRole: upper(source.viewerRole),
    quoteKind: upper(source.quoteKind) || 'CUSTOM',
    status: upper(source.status),
    gameId: text(source.gameId),
    gameName: text(source.gameName),
    serviceType: upper(source.serviceType),
    zoneId: text(source.zoneId),
    zoneName: text(source.zoneName),
    serviceSpec: text(source.serviceSpec),
    requirementText: text(source.requirementText),
    title: text(source.title),
    description: text(source.description),
    amountCents: money(source.amount) ?? 0,
    buyerName: text(source.buyerName),
    buyerAvatar: httpUrl(source.buyerAvatar),
    buyerImUserId: text(source.buyerImUserId),
    issuerName: text(source.issuerName),
    issuerAvatar: httpUrl(source.issuerAvatar),
    issuerImUserId: text(source.issuerImUserId),
    csAcceptedTime: serverTime(source.csAcceptedTime),
    sentTime: serverTime(source.sentTime),
    expireTime: serverTime(source.expireTime),
    createTime: serverTime(source.createTime),
    orderId: isOrderId(text(source.orderId)) ? text(source.orderId) : '',
    orderNo: text(source.orderNo),
    endReason: text(source.endReason),
    csOffline: bool(source.csOffline),
    parentQuoteId: text(source.parentQuoteId),
    sentCount: Math.max(0, int(source.sentCount)),
    paidCount: Math.max(0, int(source.paidCount)),
    pendingCount: Math.max(0, int(source.pendingCount)),
    children: [],
  }
  quote.children = orderQuotesOf(source.children)
  return quote
}

// List rows, skipping rows without a key rather than failing the list.
export function orderQuotesOf(rows) {
  return objects(rows).flatMap((row) => {
    try {
      return [orderQuoteOf(row)]
    } catch {
      return []
    }
  })
}

export const isConsultation = (quote) => quote?.orderSource === QuoteSource.HOME_CUSTOM && !quote.parentQuoteId
export const isOpen = (quote) => quote?.status === QuoteStatus.REQUESTED || quote?.status === QuoteStatus.SENT
export const isAwaitingReception = (quote) => isConsultation(quote) && quote.status === QuoteStatus.REQUESTED && !quote.csAcceptedTime
export const isProviderSent = (quote) => quote?.orderSource === QuoteSource.CUSTOM_ORDER
export const isIssuer = (quote) => quote?.viewerRole === QuoteRole.ISSUER

const STATUS_LABELS = Object.freeze({ REQUESTED: '咨询中', SENT: '待支付', PAID: '已支付', CANCELLED: '已取消', EXPIRED: '已超时' })
const STATUS_TONES = Object.freeze({ REQUESTED: 'attention', SENT: 'danger', PAID: 'success' })

export function quoteStatusLabel(quote) {
  if (isAwaitingReception(quote)) return '待接待'
  return STATUS_LABELS[quote?.status] ?? text(quote?.status)
}

export const quoteStatusTone = (quote) => STATUS_TONES[quote?.status] ?? 'closed'

export function quoteTitle(quote) {
  if (quote.title) return quote.title
  if (isConsultation(quote)) return `${quote.gameName}咨询`
  return quote.requirementText || '自定义需求'
}

// "本次咨询已发 N 单 · 已付 N · 待付款 N", or '' while nothing was sent.
export function consultSummary(quote) {
  if (!quote?.sentCount) return ''
  const parts = [`本次咨询已发 ${quote.sentCount} 单`, `已付 ${quote.paidCount}`]
  if (quote.pendingCount > 0) parts.push(`待付款 ${quote.pendingCount}`)
  return parts.join(' · ')
}

// Unpaid orders that ending the consultation voids.
export function pendingForClosing(quote) {
  if (isConsultation(quote) && isOpen(quote) && quote.status === QuoteStatus.SENT) return 1
  return quote?.pendingCount ?? 0
}

const PROVIDER_STEPS = Object.freeze(['大神发单', '确认支付', '自动接单'])
const SERVICE_STEPS = Object.freeze(['客服接待', '发专属订单', '确认支付', '生成订单'])

export const quoteSteps = (quote) => (isProviderSent(quote) ? PROVIDER_STEPS : SERVICE_STEPS)

// Index of the last step reached.
export function quoteStepReached(quote) {
  switch (quote?.status) {
    case QuoteStatus.REQUESTED:
      return isAwaitingReception(quote) ? 0 : 1
    case QuoteStatus.SENT:
      return isProviderSent(quote) ? 1 : 2
    case QuoteStatus.PAID:
      return quoteSteps(quote).length - 1
    default:
      return 0
  }
}

// The quote's game, zone and 陪/练, then the caller's parts (its service details, its number),
// joined with a middle dot; empty parts are left out.
export function quoteLine(quote, ...tail) {
  const parts = [quote.gameName, quote.zoneName, quote.serviceType ? serviceTypeLabel(quote.serviceType) : '', ...tail]
  return parts.filter(Boolean).join(' · ')
}

// The quotes list's source line.
export function quoteSourceLine(quote) {
  if (isConsultation(quote)) return quote.sentCount > 0 ? `找客服咨询 · 已发 ${quote.sentCount} 单 · 已付 ${quote.paidCount}` : '找客服咨询 · 还没发单'
  return isProviderSent(quote) ? '大神自定义订单' : '首页自定义需求'
}

// The three forms of the quotes list: staff, issuer and buyer.
export const QUOTE_LIST_FORMS = Object.freeze({
  staff: { title: '客服咨询', subtitle: '待接待的咨询点「接待」，之后在私聊里发自定义订单', empty: '还没有咨询', issued: true },
  issuer: { title: '报价单', subtitle: '我发出的自定义订单', empty: '还没有报价单', issued: true },
  buyer: { title: '我的报价', subtitle: '客服咨询与收到的自定义订单', empty: '还没有自定义订单', issued: false },
})

export const quoteListEmptyHint = (form) =>
  form === 'buyer'
    ? '首页「找客服」的咨询会出现在这里； 大神在私聊里发给你的自定义订单也在这里。'
    : '买家「找客服」派给你的咨询会出现在这里； 大神在私聊里发出的自定义订单也在这里。'
