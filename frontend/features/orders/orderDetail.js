// What the order detail sheet shows of an order for its viewer: the heading, amount and
// summary lines, people, requirements, facts, the frozen line, the dispute block and the
// proofs with the kinds that may still be added. Rows without a value are left out.
import { formatStaffDate } from '../../shared/format/dates.js'
import { formatBeanCents, formatCents, formatIncomeCents } from '../../shared/format/money.js'
import { hasOrderGroup, isGroupDissolved } from './orderGuides.js'
import { disputeStatusLabel, isProviderSide, orderStatusLabel } from './orderLabels.js'
import { PROOF_LIMIT, addableProofKinds, kindMark, missingProofKind, ownProofCount, proofLabel } from './proofKinds.js'

const row = (label, value) => ({ label, value })
const filled = (rows) => rows.filter((entry) => entry.value !== '' && entry.value !== null && entry.value !== undefined)
const when = (ms) => (ms ? formatStaffDate(ms) : '')

const ADDING_STATUSES = new Set(['ACCEPTED', 'IN_SERVICE'])

export function counterpartOf(order) {
  if (order.viewerRole === 'MEMBER') return { label: '主接单人', name: order.masterName, contact: '联系大神' }
  if (isProviderSide(order)) return { label: '老板', name: order.customerName, contact: '联系老板' }
  return { label: '接单大神', name: order.masterName, contact: '联系大神' }
}

export function participantsOf(order) {
  const provider = isProviderSide(order)
  const split = Boolean(order.split)
  const rows = [row('下单用户', order.customerName), row(split ? '主接单大神' : '服务大神', order.masterName || '等待大神接单')]
  if (!provider) for (const partner of order.splitPartners ?? []) rows.push(row('协助大神', partner.name))
  rows.push(row('订单客服', order.csStaffName))
  return filled(rows)
}

export const requirementsOf = (order) =>
  filled([
    row('服务套餐', order.packageName),
    row('服务规格', order.serviceSpec),
    row('区服', order.zoneName),
    row('游戏大区', order.region),
    row('游戏昵称', order.roleName),
    row('当前段位', order.currentRank),
    row('偏好', order.preference),
    row('预约时间', order.scheduleText),
    row('备注', order.buyerNote),
  ])

export function groupText(order) {
  if (isGroupDissolved(order)) return '订单已结束，订单群已解散'
  return order.groupNo || '大神接单后建立'
}

export function factsOf(order) {
  const provider = isProviderSide(order)
  return filled([
    row('订单群', hasOrderGroup(order) ? groupText(order) : ''),
    row('下单时间', when(order.createTime)),
    row('支付时间', when(order.payTime)),
    row('完成时间', when(order.completeTime)),
    row('结算时间', when(order.settledAt)),
    row('结算金额', provider && order.settled ? formatIncomeCents(order.settledCents) : ''),
    row('用户评价', order.rating ? `${order.rating} 星${order.reviewText ? ` · ${order.reviewText}` : ''}` : ''),
  ])
}

export const frozenLine = (order) => (order.frozen ? `客服核查中，自动确认已暂停${order.frozenReason ? `（${order.frozenReason}）` : ''}` : '')

export function disputeBlockOf(order) {
  const dispute = order.dispute
  if (!dispute) return null
  return {
    title: '纠纷处理',
    number: dispute.disputeNo,
    rows: filled([
      row('状态', disputeStatusLabel(dispute.status)),
      row('原因', dispute.reason || '—'),
      row('说明', dispute.description),
      row('裁定说明', dispute.decisionReason),
      row('关闭原因', dispute.closeReason),
      row('退款', dispute.buyerRefundCents > 0 ? formatBeanCents(dispute.buyerRefundCents) : ''),
      row('保证金罚款', dispute.depositPenaltyCents > 0 ? `¥${formatCents(dispute.depositPenaltyCents)}` : ''),
    ]),
  }
}

const splitName = (order, proof) =>
  proof.mine ? '我' : (order.splitPartners ?? []).find((partner) => partner.userId === proof.uploaderUserId)?.name || '分份成员'

// Thumbnails, the missing kind (provider side) and the add tiles.
export function proofsOf(order) {
  const provider = isProviderSide(order)
  const pictures = order.proofs
    .filter((proof) => proof.url)
    .map((proof) => ({ ...proof, title: order.split ? `${splitName(order, proof)} · ${proofLabel(proof.kind)}` : proofLabel(proof.kind) }))
  const missing = provider && ADDING_STATUSES.has(order.status) ? missingProofKind(order) : null
  const tiles = provider
    ? addableProofKinds(order).map((kind) => {
        const count = ownProofCount(order, kind)
        const label = proofLabel(kind)
        return { kind, count: `${count}/${PROOF_LIMIT}`, text: `${count ? '补传' : '上传'}${label}`, tip: `${label}最多 ${PROOF_LIMIT} 张，提交后不能删除` }
      })
    : []
  return {
    pictures,
    missing: missing ? `还差「${proofLabel(missing)}」` : '',
    tiles,
    empty: pictures.length === 0 && tiles.length === 0 ? '开始服务与完成服务时各上传截图，每类最多 9 张' : '',
  }
}

export function summaryOf(order) {
  return [order.gameName, order.zoneName, kindMark(order), order.serviceSpec].filter(Boolean).join(' · ')
}

// The heading and the amount line.
export function headOf(order) {
  const provider = isProviderSide(order)
  return {
    title: provider ? '接单详情' : '订单详情',
    subtitle: order.orderNo,
    status: orderStatusLabel(order),
    income: provider && order.providerIncomeCents > 0 ? `预计到手 ${formatIncomeCents(order.providerIncomeCents)}` : '',
    amount: provider ? `订单 ${formatBeanCents(order.totalCents)}` : `订单金额 ${formatBeanCents(order.totalCents)}`,
    progress: Math.min(100, Math.max(0, order.progress)),
  }
}

// Newest first.
export const eventsOf = (order) => [...order.events].sort((a, b) => (b.time ?? 0) - (a.time ?? 0)).map((event) => ({ ...event, when: when(event.time) }))

// The order group's entry: { text, joinFirst, groupId } or null when there is none to show.
export function groupEntryOf(order) {
  if (!hasOrderGroup(order) || isGroupDissolved(order)) return null
  const joinFirst = order.viewerRole === 'BUYER' && order.orderSource === 'EXTERNAL_CHANNEL' && Boolean(order.providerUserId)
  return { text: '进入订单群（订单客服 · 大神 · 你）', joinFirst, groupId: order.groupChatId, pendingText: order.groupChatId ? '' : '订单群将在大神接单后建立' }
}

// The report context for the other party.
export function reportTargetOf(order) {
  const provider = isProviderSide(order)
  return provider
    ? {
        label: '举报老板',
        sceneType: 'ORDER',
        targetKind: 'user',
        targetPublicUserId: order.buyerUserId,
        targetDisplayName: order.customerName,
        orderNo: order.orderNo,
      }
    : {
        label: '举报大神',
        sceneType: 'ORDER',
        targetKind: 'provider',
        targetPublicUserId: order.providerUserId,
        targetDisplayName: order.masterName,
        orderNo: order.orderNo,
      }
}
