// What the quote sheet shows of a quote: its title, hero line and amount or hint, the
// counterpart, the notes, the footer and the questions asked before ending or cancelling.
import { formatBeanCents, formatIncomeCents } from '../../../shared/format/money.js'
import { QuoteStatus, isAwaitingReception, isConsultation, isIssuer, isOpen, isProviderSent, pendingForClosing, quoteLine } from './quoteRecord.js'

export const MAX_BUYER_NOTE = 200
const DIRECT_REQUIREMENT = '订单客服在私聊中直接发单'

export const QuoteText = Object.freeze({
  failedTitle: '报价详情',
  failed: '报价单暂时打不开',
  loading: '正在加载报价单',
  paid: '支付成功',
  received: '已接待，欢迎语已发给买家',
  // Received by opening the buyer's chat.
  receivedInChat: '已接待，欢迎语已发给对方',
  ended: '已结束咨询',
  noStaffChat: '客服还没分配好，请稍后再试',
  noBuyerChat: '暂时无法打开与买家的会话，请稍后再试',
  payTitle: '支付自定义订单',
})

const two = (value) => String(value).padStart(2, '0')
// "M-DD HH:MM" in the viewer's clock, the month without a leading zero.
export function quoteTime(ms) {
  if (!Number.isFinite(ms)) return ''
  const date = new Date(ms)
  return `${date.getMonth() + 1}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`
}

export function sheetTitle(quote) {
  if (quote.quoteKind === 'PACKAGE') return '套餐订单'
  return isConsultation(quote) ? '客服咨询' : '自定义订单'
}

const openRequested = (quote) => isConsultation(quote) && quote.status === QuoteStatus.REQUESTED

// Beans for the buyer, yuan for the issuer; an open consultation still in "REQUESTED" shows
// a hint instead: { amount } or { hint }.
export function heroFigure(quote) {
  if (openRequested(quote)) {
    const awaiting = isAwaitingReception(quote)
    if (isIssuer(quote)) return { hint: awaiting ? '接待后自动给买家发送你的欢迎语' : '在私聊里用「发套餐」或「自定义订单」给买家发单' }
    return { hint: awaiting ? '等待订单客服接待' : '在私聊里和客服聊需求，客服会发专属订单' }
  }
  return { amount: isIssuer(quote) ? formatIncomeCents(quote.amountCents) : formatBeanCents(quote.amountCents) }
}

export const heroLine = (quote) => quoteLine(quote, quote.serviceSpec, quote.quoteNo)

export function counterpartLine(quote) {
  if (isIssuer(quote)) return `买家 · ${quote.buyerName || '—'}`
  return `${isProviderSent(quote) ? '接单大神' : '订单客服'} · ${quote.issuerName || '—'}`
}

export function showsRequirement(quote) {
  if (!quote.requirementText) return false
  if (!isConsultation(quote)) return true
  return !quote.requirementText.includes('「找客服」') && quote.requirementText !== DIRECT_REQUIREMENT
}

export const hasBuyerNote = (quote) => !isIssuer(quote) && quote.status === QuoteStatus.SENT
const ended = (quote) => !isOpen(quote) && quote.status !== QuoteStatus.PAID

export const showsEndReason = (quote) => ended(quote) && Boolean(quote.endReason)
export const stepsGreyed = ended

export function quoteNotes(quote) {
  const notes = []
  const consultOpen = isConsultation(quote) && isOpen(quote)
  if (consultOpen && isIssuer(quote)) {
    if (isAwaitingReception(quote)) notes.push('接待后会以你的身份自动给买家发送欢迎语。')
    notes.push('在私聊里了解需求后，用聊天输入框上方的「发套餐」或「自定义订单」发单，可以连续发多单，买家逐单付款后进入接单大厅；发错了撤回那一单重新发。')
  } else if (consultOpen) {
    notes.push('在私聊里直接告诉客服你的需求，客服会给你发专属订单，满意再付款；需要几单就让客服发几单。')
  }
  if (isOpen(quote) && quote.expireTime) {
    const time = quoteTime(quote.expireTime)
    notes.push(consultOpen ? `${time} 前没有新动作（接待、发单、付款），咨询会自动结束。` : `请在 ${time} 前处理，超时将自动关闭。`)
  }
  return notes
}

/*
 * The footer: { text?, actions: [{ id, label, primary?, danger? }] }. Ids: "order" (查看订单),
 * "pay", "end" (结束咨询), "accept" (接待), "chat" (联系客服 / 进入私聊), "cancel".
 */
export function quoteFooter(quote) {
  if (quote.status === QuoteStatus.PAID)
    return { text: `已支付，订单已生成（${quote.orderNo || '—'}）`, actions: quote.orderId ? [{ id: 'order', label: '查看订单', primary: true }] : [] }
  if (!isOpen(quote)) return { text: '', actions: [] }
  const issuer = isIssuer(quote)
  if (isConsultation(quote)) {
    const actions = [{ id: 'end', label: '结束咨询', danger: true }]
    if (issuer && isAwaitingReception(quote)) actions.push({ id: 'accept', label: '接待', primary: true })
    else actions.push({ id: 'chat', label: issuer ? '进入私聊' : '联系客服', primary: true })
    return { text: '', actions }
  }
  if (!issuer && quote.status === QuoteStatus.SENT) {
    return {
      text: `应付 ${formatBeanCents(quote.amountCents)}`,
      actions: [
        { id: 'cancel', label: '取消' },
        { id: 'pay', label: '确认并支付', primary: true },
      ],
    }
  }
  return { text: '', actions: [{ id: 'cancel', label: issuer ? '撤回' : '取消', danger: issuer }] }
}

export function endQuestion(quote) {
  const pending = pendingForClosing(quote)
  return {
    title: '结束这次咨询？',
    message:
      pending > 0 ? `还没付款的 ${pending} 单会一并作废，已付款的订单不受影响。之后再点「找客服」会重新分配客服。` : '结束后再点「找客服」会重新分配客服。',
    confirmText: '结束咨询',
    cancelText: '再想想',
    danger: true,
  }
}

// The question and success text of cancelling a quote: a consultation's child or a
// standalone quote, by the buyer or the issuer.
export function cancelQuestion(quote, { issuer = isIssuer(quote) } = {}) {
  if (quote.parentQuoteId) {
    return issuer
      ? { title: '撤回这一单？', message: '撤回后买家无法再支付这一单，咨询仍在进行，可以重新发。', confirmText: '撤回', danger: true, done: '已撤回这一单' }
      : { title: '不要这一单？', message: '取消后这一单不能再支付，咨询仍在进行，可以让客服重新发。', confirmText: '取消这一单', danger: true, done: '已取消' }
  }
  return issuer
    ? { title: '撤回这份报价？', message: '撤回后买家将无法再支付，要改价需重新发送。', confirmText: '撤回', danger: true, done: '已撤回' }
    : { title: '取消这份报价？', message: '取消后需要对方重新发送才能支付。', confirmText: '取消报价', danger: true, done: '已取消' }
}

export function payPromptOf(quote) {
  return {
    title: QuoteText.payTitle,
    subtitle: `订单金额 ${formatBeanCents(quote.amountCents)}，资金由平台托管，服务完成确认后才会结算`,
    details: quote.zoneName ? [{ label: '区服', value: quote.zoneName }] : [],
  }
}

// "本次咨询的订单" header: "已付 N / 共 M 单".
export const childrenCount = (quote) => `已付 ${quote.children.filter((child) => child.status === QuoteStatus.PAID).length} / 共 ${quote.children.length} 单`
