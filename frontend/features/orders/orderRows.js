// What a list row or card shows of an order: labels, details, proof slots and the guide.
import { formatBeanCents, formatIncomeCents } from '../../shared/format/money.js'
import { orderGuideFor } from './orderGuides.js'
import { orderStatusLabel, orderStatusTone } from './orderLabels.js'
import { monthDayTime } from './orderTimes.js'
import { hasFinishProof, hasStartProof, isCompanionOrder, kindMark, missingProofKind, proofKindsOf, proofLabel } from './proofKinds.js'

const SLOT_STATES = new Set(['ACCEPTED', 'IN_SERVICE', 'SUBMITTED', 'REVIEW', 'COMPLETED', 'DISPUTE'])
const EXPECTING = new Set(['ACCEPTED', 'IN_SERVICE'])

// Game, zone and region, then schedule and duration (companion) or the current rank (coaching).
export function orderDetails(order) {
  const tail = isCompanionOrder(order) ? [order.scheduleText, order.durationText] : [order.currentRank]
  return [order.gameName, order.zoneName, order.region, ...tail].filter(Boolean).join(' · ')
}

// The start and finish slots from ACCEPTED on: done, expected now ("待传"), or not uploaded.
export function proofSlots(order) {
  if (!SLOT_STATES.has(order.status)) return []
  const kinds = proofKindsOf(order)
  const missing = EXPECTING.has(order.status) ? missingProofKind(order) : null
  return [
    [kinds.start, hasStartProof(order)],
    [kinds.finish, hasFinishProof(order)],
  ].map(([kind, done]) => {
    const label = proofLabel(kind)
    if (done) return { kind, state: 'done', text: label }
    return kind === missing ? { kind, state: 'expected', text: `${label} 待传` } : { kind, state: 'missing', text: `${label} 未上传` }
  })
}

export function providerCardOf(order, now = Date.now()) {
  return {
    order,
    buyer: [order.customerName || '老板', order.roleName].filter(Boolean).join(' · '),
    amount: order.providerIncomeCents > 0 ? formatIncomeCents(order.providerIncomeCents) : formatBeanCents(order.totalCents),
    label: orderStatusLabel(order),
    tone: orderStatusTone(order),
    mark: kindMark(order),
    details: orderDetails(order),
    note: order.buyerNote ? `备注：${order.buyerNote}` : '',
    slots: proofSlots(order),
    guide: orderGuideFor(order, { now }),
    created: order.createTime ? `下单 ${monthDayTime(order.createTime)}` : '',
  }
}

export function buyerRowOf(order, now = Date.now()) {
  const guide = orderGuideFor(order, { now })
  return {
    order,
    title: order.packageName || order.gameName || '服务订单',
    counterpart: order.masterName || '等待大神接单',
    details: orderDetails(order),
    note: order.buyerNote ? `备注：${order.buyerNote}` : '',
    meta: [order.orderNo, order.createTime ? `下单 ${monthDayTime(order.createTime)}` : ''].filter(Boolean).join(' · '),
    hint: guide.hint,
    label: orderStatusLabel(order),
    tone: orderStatusTone(order),
    amount: formatBeanCents(order.totalCents),
    primary: guide.primary?.label ?? '',
  }
}
