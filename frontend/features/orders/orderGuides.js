// What an order asks of its viewer: a hint, the primary action and the secondary ones.
// The owner of a split plan is held back by the split blocker; a split member has a guide
// of their own.
import { formatCents } from '../../shared/format/money.js'
import { OrderStatus, isProviderSide, orderStatusLabel } from './orderLabels.js'
import { SplitSlotStatus, memberName, percentText } from './splits/orderSplits.js'
import { monthDayTime } from './orderTimes.js'
import { hasStartProof, missingProofKind, proofKindsOf, proofLabel } from './proofKinds.js'

export const OrderAction = Object.freeze({
  PAY: 'PAY',
  CANCEL: 'CANCEL',
  DISPUTE: 'DISPUTE',
  CONFIRM: 'CONFIRM',
  REVIEW: 'REVIEW',
  CANCEL_DISPUTE: 'CANCEL_DISPUTE',
  GRAB: 'GRAB',
  ACCEPT: 'ACCEPT',
  REJECT: 'REJECT',
  START: 'START',
  PROOF: 'PROOF',
  SUBMIT: 'SUBMIT',
  SPLIT_ACCEPT: 'SPLIT_ACCEPT',
  SPLIT_REJECT: 'SPLIT_REJECT',
})

const act = (action, label, danger = false) => Object.freeze({ action, label, danger })
const guide = (hint, primary = null, secondary = []) => ({ hint, primary, secondary })

// ---- groups and the after-sale window ----

const GROUP_SOURCES = new Set(['HOME_DISPATCH', 'HOME_CUSTOM', 'CS_ENTRY', 'EXTERNAL_CHANNEL'])
const GROUP_ENDED = new Set([OrderStatus.REVIEW, OrderStatus.COMPLETED, OrderStatus.CANCELLED, OrderStatus.REFUNDED])

export const hasOrderGroup = (order) => GROUP_SOURCES.has(order.orderSource) || Boolean(order.groupChatId)
export const isGroupDissolved = (order) => GROUP_ENDED.has(order.status)

// Open strictly before the deadline.
export const isAfterSaleOpen = (order, now = Date.now()) =>
  order.afterSaleDeadline !== null && order.afterSaleDeadline !== undefined && now < order.afterSaleDeadline

// ---- disputes ----

const DISPUTE_TEXTS = Object.freeze({
  OPEN: '纠纷已提交，等待平台处理',
  PROCESSING: '平台正在处理本次纠纷',
  REJECTED: '纠纷已驳回，订单已恢复',
  CANCELLED: '纠纷已撤回，订单已恢复',
})

export function disputeText(dispute) {
  if (dispute?.status === 'RESOLVED') return dispute.decisionReason || '纠纷已裁定'
  return DISPUTE_TEXTS[dispute?.status] ?? '纠纷处理中，客服会联系你'
}

const cancelDispute = (order) => (order.dispute?.canCancel ? [act(OrderAction.CANCEL_DISPUTE, '撤回纠纷', true)] : [])

// ---- the two sides ----

const CANCEL = act(OrderAction.CANCEL, '取消订单', true)
const INTERVENE = act(OrderAction.DISPUTE, '申请介入')
const AFTER_SALE = act(OrderAction.DISPUTE, '申请售后')

function closedGuide(order) {
  if (order.status === OrderStatus.CANCELLED) return guide('订单已取消，款项已原路退回')
  if (order.status === OrderStatus.REFUNDED) return guide('订单已退款')
  return guide('订单状态更新中')
}

export function buyerGuide(order, { now = Date.now() } = {}) {
  const open = isAfterSaleOpen(order, now)
  switch (order.status) {
    case OrderStatus.PENDING_PAYMENT:
      return guide(
        order.payDeadline ? `请在 ${monthDayTime(order.payDeadline)} 前完成支付，超时订单将自动关闭` : '付款后订单才会派给大神',
        act(OrderAction.PAY, '去支付'),
        [CANCEL],
      )
    case OrderStatus.PENDING_DISPATCH:
      return guide('客服正在为你匹配大神，请耐心等待', null, [CANCEL])
    case OrderStatus.HALL_OPEN:
      return guide(order.hallDeadline ? `${monthDayTime(order.hallDeadline)} 前可抢，超时可能取消` : '正在等待大神接单', null, [CANCEL])
    case OrderStatus.WAITING_ACCEPT:
      return guide('等待大神接单，超时未接会自动退款', null, [CANCEL])
    case OrderStatus.ACCEPTED:
      return guide('大神已接单，等待开始服务', null, [INTERVENE])
    case OrderStatus.IN_SERVICE:
      return guide(order.progress > 0 ? `大神正在服务，进度 ${Math.min(order.progress, 100)}%` : '订单进行中', null, [INTERVENE])
    case OrderStatus.SUBMITTED:
      return guide(
        order.frozen ? '订单客服核查中，自动确认已暂停；核对无误可手动确认' : '大神已提交完成凭证，请核对后确认',
        act(OrderAction.CONFIRM, '确认完成'),
        [INTERVENE],
      )
    case OrderStatus.REVIEW:
      return guide('订单已结算，评价一下本次服务', act(OrderAction.REVIEW, '评价大神'), open ? [AFTER_SALE] : [])
    case OrderStatus.COMPLETED: {
      const done = order.reviewed && order.rating ? `已完成，你的评分 ${order.rating} 星` : '订单已完成'
      const window = open ? `，${monthDayTime(order.afterSaleDeadline)} 前可申请售后` : ''
      return guide(done + window, null, open ? [AFTER_SALE] : [])
    }
    case OrderStatus.DISPUTE:
      return guide(disputeText(order.dispute), null, cancelDispute(order))
    default:
      return closedGuide(order)
  }
}

// context.splitBlocker: the owner's blocker text of a split plan, or null.
export function providerGuide(order, { splitBlocker = null } = {}) {
  const kinds = proofKindsOf(order)
  switch (order.status) {
    case OrderStatus.PENDING_PAYMENT:
      return guide(order.payDeadline ? `等待老板付款，${monthDayTime(order.payDeadline)} 前未付款订单将自动关闭` : '老板还没付款，支付后会自动通知你')
    case OrderStatus.HALL_OPEN:
      return guide(order.hallDeadline ? `${monthDayTime(order.hallDeadline)} 前可抢，超时可能取消` : '先到先得，抢到即归你', act(OrderAction.GRAB, '抢单'))
    case OrderStatus.PENDING_DISPATCH:
      return guide('客服正在安排大神，暂无需操作')
    case OrderStatus.WAITING_ACCEPT:
      return guide('老板已付款，等待你接单', act(OrderAction.ACCEPT, '接单'), [act(OrderAction.REJECT, '拒绝接单', true)])
    case OrderStatus.ACCEPTED: {
      const started = hasStartProof(order)
      const hint = splitBlocker || (started ? `已接单，开始服务后上传${proofLabel(kinds.finish)}` : `已接单，记得上传${proofLabel(kinds.start)}`)
      const secondary = started ? [INTERVENE] : [act(OrderAction.PROOF, `上传${proofLabel(kinds.start)}`), INTERVENE]
      return guide(hint, splitBlocker ? null : act(OrderAction.START, '开始服务'), secondary)
    }
    case OrderStatus.IN_SERVICE: {
      const missing = missingProofKind(order)
      if (missing) return guide(`${proofLabel(missing)}还没传`, act(OrderAction.PROOF, `上传${proofLabel(missing)}`), [INTERVENE])
      if (splitBlocker) return guide(splitBlocker, null, [INTERVENE])
      return guide('开始和完成凭证已齐，提交给老板确认', act(OrderAction.SUBMIT, '申请结单'), [INTERVENE])
    }
    case OrderStatus.SUBMITTED: {
      if (order.frozen) return guide('订单客服核查中，自动确认已暂停', null, [INTERVENE])
      const hint = order.autoConfirmTime ? `待老板核对，${monthDayTime(order.autoConfirmTime)} 前未处理将自动确认` : '待老板核对，超时将自动确认并结算'
      return guide(hint, null, [INTERVENE])
    }
    case OrderStatus.REVIEW:
      return guide('款项已结算，等老板评价')
    case OrderStatus.COMPLETED:
      if (order.settled && order.settledCents > 0) return guide(`订单已完成，已结算 ¥${formatCents(order.settledCents)}`)
      if (order.giftName) return guide(`订单已完成，收到 ${order.giftName}`)
      return guide('订单已完成')
    case OrderStatus.DISPUTE:
      return guide(disputeText(order.dispute), null, cancelDispute(order))
    default:
      return closedGuide(order)
  }
}

// ---- split plans ----

/*
 * What keeps the owner of a split plan from starting or submitting, or null. Before the
 * start only unaccepted parts block: members cannot add their finish pictures before the
 * service starts, so waiting on them there would block the start for good.
 */
export function splitBlocker(order) {
  const plan = order.split
  if (!plan || plan.viewerRole !== 'OWNER' || !plan.slots.length) return null
  const open = plan.slots.filter((slot) => slot.status !== SplitSlotStatus.ACCEPTED).length
  if (order.status === OrderStatus.ACCEPTED) return open ? `拆分的订单还有 ${open} 份没被接受，全部接受后才能开始` : null
  if (order.status !== OrderStatus.IN_SERVICE) return null
  if (open) return `还有 ${open} 份没人接受，收回或等对方接受后才能结单`
  const lagging = plan.slots.find((slot) => !slot.startProof || !slot.finishProof)
  if (!lagging) return null
  const name = memberName(lagging, '分份成员')
  if (lagging.stalledReclaimable) return `「${name}」超时没传开始截图，可在下方拆单分成里收回这份后再结单`
  if (lagging.startProof) return `等「${name}」完成服务并上传完单截图后才能结单，长时间没有完成请联系客服`
  return `等「${name}」上传开始和完单截图后才能结单（超过 ${plan.proofTimeoutHours} 小时仍未传开始截图可收回）`
}

const SPLIT_ACCEPT = act(OrderAction.SPLIT_ACCEPT, '接受分份')

// The guide of a split member (viewer role "MEMBER").
export function splitMemberGuide(order) {
  const plan = order.split
  const slot = plan?.slots.find((entry) => entry.slotNo === plan.viewerSlotNo) ?? null
  const serving = order.status === OrderStatus.ACCEPTED || order.status === OrderStatus.IN_SERVICE
  if (plan?.viewerSlotStatus === SplitSlotStatus.INVITED) {
    if (!serving) return guide('订单已提交完成或已结束，这份邀请已失效')
    const share = slot && slot.percentBp > 0 ? percentText(slot.percentBp) : '约定比例'
    return guide(`接受后需上传自己的开始和完单截图，收入按 ${share} 分成`, SPLIT_ACCEPT, [act(OrderAction.SPLIT_REJECT, '拒绝', true)])
  }
  const missing = missingProofKind(order)
  const proof = (kind) => act(OrderAction.PROOF, `上传${proofLabel(kind)}`)
  switch (order.status) {
    case OrderStatus.ACCEPTED: {
      const leave = [act(OrderAction.SPLIT_REJECT, '退出分份', true)]
      if (!hasStartProof(order)) return guide(`你的${proofLabel(missing)}还没传`, proof(missing), leave)
      return guide('已就绪，等主接单人开始服务', null, leave)
    }
    case OrderStatus.IN_SERVICE:
      if (missing) return guide(`你的${proofLabel(missing)}还没传`, proof(missing))
      return guide('你的开始和完成截图已齐，等主接单人提交结单')
    case OrderStatus.REVIEW:
    case OrderStatus.COMPLETED: {
      const cents = slot?.amountCents ?? order.settledCents
      return guide(order.settled && cents > 0 ? `订单已完成，你分到 ¥${formatCents(cents)}` : '订单已完成')
    }
    default:
      return guide(orderStatusLabel(order))
  }
}

// viewer: { now, splitBlocker } (the blocker is read from the order's plan when not given).
export function orderGuideFor(order, viewer = {}) {
  if (order.viewerRole === 'MEMBER') return splitMemberGuide(order)
  if (!isProviderSide(order)) return buyerGuide(order, viewer)
  return providerGuide(order, { ...viewer, splitBlocker: viewer.splitBlocker ?? splitBlocker(order) })
}
