// Split plans of a service order: the plan as the order carries it, the planning rules
// (how many parts, the default shares, what is valid), the extra share taken from the
// owner, and the texts of the split sheet and the order sheet's split block.
//
// Percentages travel as decimals and are kept here as basis points (hundredths of a
// percent), so no binary fraction decides a comparison. Income estimates are whole
// cents: each share rounds down and the owner takes the remainder, so the parts always
// add up to the order's income exactly.
import { asObject, bool, httpUrl, int, money, nullableInt, objects, serverTime, text } from '../../../api/envelope.js'
import { formatIncomeCents } from '../../../shared/format/money.js'
import { shortMonthDayTime } from '../orderTimes.js'

export const SplitSlotStatus = Object.freeze({ OPEN: 'OPEN', INVITED: 'INVITED', ACCEPTED: 'ACCEPTED' })
export const SLOT_STATUS_LABELS = Object.freeze({ OPEN: '待分享', INVITED: '待对方接受', ACCEPTED: '已接受' })
export const slotStatusLabel = (status) => SLOT_STATUS_LABELS[status] ?? status

// The colours of the bar and legend, the owner's first, then one per slot in turn.
export const SPLIT_COLORS = Object.freeze(['#ff6b35', '#8b5cf6', '#f59e0b', '#ec4899', '#10b981', '#f97316', '#3b82f6', '#14b8a6', '#6366f1', '#0ea5e9'])
export const splitColor = (index) => SPLIT_COLORS[index % SPLIT_COLORS.length]

export const SHARE_MIN = 1
export const SHARE_MAX = 98
export const MAX_PART_CHOICES = 10
export const DEFAULT_MAX_PARTS = 5
const WHOLE = 10000 // 100 % in basis points

const upper = (value) => text(value).toUpperCase()
// A percentage ("33", 33.5, "33.33") as basis points; 0 when unreadable.
const basisPoints = (value) => Math.max(0, money(value) ?? 0)

function memberFrom(raw) {
  const source = asObject(raw)
  if (!source) return null
  return {
    userId: text(source.userId),
    publicUserId: text(source.publicUserId),
    nickname: text(source.nickname),
    avatar: httpUrl(source.avatar),
  }
}

function slotFrom(raw) {
  const amount = money(raw.amount)
  return {
    id: text(raw.id),
    slotNo: int(raw.slotNo),
    status: upper(raw.status),
    percentBp: basisPoints(raw.percent),
    member: memberFrom(raw.member),
    amountCents: amount,
    startProof: bool(raw.startProof),
    finishProof: bool(raw.finishProof),
    stalledReclaimable: bool(raw.stalledReclaimable),
    stalledReclaimableAt: serverTime(raw.stalledReclaimableAt),
    // Only an explicit false pins a slot.
    adjustable: raw.adjustable !== false && text(raw.adjustable).toLowerCase() !== 'false',
  }
}

// The plan of an order's `split`; null when there is none.
export function orderSplitOf(raw) {
  const source = asObject(raw)
  if (!source) return null
  const hours = nullableInt(source.proofTimeoutHours)
  return {
    orderId: text(source.orderId),
    orderNo: text(source.orderNo),
    parts: int(source.parts),
    ownerPercentBp: basisPoints(source.ownerPercent),
    owner: memberFrom(source.owner) ?? { userId: '', publicUserId: '', nickname: '', avatar: '' },
    slots: objects(source.slots, slotFrom).sort((a, b) => a.slotNo - b.slotNo),
    viewerRole: upper(source.viewerRole),
    editable: bool(source.editable),
    inService: bool(source.inService),
    allAccepted: bool(source.allAccepted),
    canCreate: bool(source.canCreate),
    maxParts: int(source.maxParts),
    viewerProofDone: bool(source.viewerProofDone),
    viewerSlotNo: nullableInt(source.viewerSlotNo),
    viewerSlotStatus: upper(source.viewerSlotStatus),
    proofTimeoutHours: hours !== null && hours > 0 ? hours : 1,
  }
}

// ---- percentages ----

// "33%" for whole numbers, else two decimals ("33.50%"), as the split sheet shows them.
export function percentText(bp) {
  const value = Math.max(0, Math.trunc(bp))
  if (value % 100 === 0) return `${value / 100}%`
  return `${Math.floor(value / 100)}.${String(value % 100).padStart(2, '0')}%`
}

// The order sheet's form: at most two decimals, trailing zeros dropped ("33.5%").
export function shortPercentText(bp) {
  return percentText(bp)
    .replace(/(\.\d*?)0+%$/, '$1%')
    .replace(/\.%$/, '%')
}

// ---- planning ----

// How many parts (the owner included) may be chosen: 2 to min(10, maxParts), 5 when unset.
export function partChoices(maxParts) {
  const limit = Math.min(MAX_PART_CHOICES, maxParts > 0 ? maxParts : DEFAULT_MAX_PARTS)
  const choices = []
  for (let parts = 2; parts <= limit; parts += 1) choices.push(parts)
  return choices
}

// The other parts' shares in whole percent, floor(100 / parts) each, within 1..98.
export function defaultShares(parts) {
  const each = Math.min(SHARE_MAX, Math.max(SHARE_MIN, Math.floor(100 / Math.max(2, parts))))
  return Array.from({ length: Math.max(1, parts - 1) }, () => each)
}

// What a share field keeps of a typing: digits only, at most two.
export const shareInputText = (typed) =>
  String(typed ?? '')
    .replace(/\D+/g, '')
    .slice(0, 2)

export const PLAN_INVALID = '每份比例需在 1%~98% 之间，且你自己至少留 1%'

// shares: the typed texts (or numbers) of the other parts. { valid, ownerPercent, shares }.
export function checkPlan(shares) {
  const numbers = shares.map((share) => (/^\d{1,2}$/.test(String(share ?? '').trim()) ? Number(share) : NaN))
  const ownerPercent = 100 - numbers.reduce((sum, value) => sum + (Number.isFinite(value) ? value : 0), 0)
  const inRange = numbers.every((value) => Number.isInteger(value) && value >= SHARE_MIN && value <= SHARE_MAX)
  return { valid: inRange && ownerPercent >= 1, ownerPercent, shares: numbers }
}

/**
 * Income per part in whole cents: each share is floor(income × share), the owner takes
 * what is left. sharesBp: the other parts' basis points. { owner, shares }.
 */
export function shareEstimates(incomeCents, sharesBp) {
  const income = BigInt(Math.max(0, Math.trunc(incomeCents || 0)))
  const shares = sharesBp.map((bp) => Number((income * BigInt(Math.max(0, Math.trunc(bp || 0)))) / BigInt(WHOLE)))
  const owner = Number(income) - shares.reduce((sum, cents) => sum + cents, 0)
  return { owner: Math.max(0, owner), shares }
}

export const estimateText = (cents) => `预计 ${formatIncomeCents(cents)}`

// The caption under the bar.
export function splitCaption(plan, planning = null) {
  if (plan.slots.length) {
    const open = plan.slots.filter((slot) => slot.status !== SplitSlotStatus.ACCEPTED).length
    if (open === 0) return plan.inService ? '全部已接受' : '全部已接受，可以开始服务'
    return `还有 ${open} 份未接受`
  }
  if (planning && !planning.valid) return '比例不合法'
  return `你自己拿 ${planning ? planning.ownerPercent : Math.round(plan.ownerPercentBp / 100)}%`
}

// The bar and legend: the owner ("你") and then each part.
export function legendOf(ownerBp, partsBp, partName = (index) => `第 ${index + 1} 份`) {
  const entries = [{ label: '你', bp: ownerBp }, ...partsBp.map((bp, index) => ({ label: partName(index), bp }))]
  return entries.map((entry, index) => ({ ...entry, percent: percentText(entry.bp), color: splitColor(index), width: Math.max(0, entry.bp) / 100 }))
}

export function planningNote(inService) {
  return (
    '比例只分你这单的大神收入，客服、推荐官与平台的分成不变。拆分后把每一份分享给其他大神，对方接受后才算加入；' +
    (inService ? '每一份都被接受后才能提交完成。' : '所有份都被接受才能开始服务。') +
    '所有参与的大神都要上传自己的开始和完单截图。'
  )
}

export function footerNote(plan) {
  if (!plan.editable) return '订单已提交完成或已结束，分配已锁定。'
  if (plan.inService) {
    return '服务中可以再分出一份，找其他大神接手剩下的部分；每一份都被接受后才能提交完成。已接受的成员不能换人或收回，对方超时没传开始截图时可以收回。'
  }
  return '所有份都被接受后才能开始服务。对方拒绝、退出，或长时间没有回应，这份会回到「待分享」，你可以再分享给别人。'
}

// "取消拆分，自己完成" shows while the plan is editable, unless in service with an accepted slot.
export const canCancelPlan = (plan) => plan.editable && !(plan.inService && plan.slots.some((slot) => slot.status === SplitSlotStatus.ACCEPTED))

// "分享给大神" / "换人" and "收回" on a slot.
export function slotActions(plan, slot) {
  if (!plan.editable || !slot.adjustable) return { share: '', reclaim: false }
  return { share: slot.status === SplitSlotStatus.OPEN ? '分享给大神' : '换人', reclaim: slot.status !== SplitSlotStatus.OPEN }
}

// ---- "再分出一份" ----

// The owner may give 1 to floor(owner percent) − 1; max below 1 means nothing to give.
export function extraShareRange(ownerPercentBp) {
  return { min: SHARE_MIN, max: Math.floor(Math.max(0, ownerPercentBp) / 100) - 1 }
}

// The typed percent when it lies in the range, else null.
export function checkExtraShare(typed, range) {
  const value = String(typed ?? '').trim()
  if (!/^\d{1,2}$/.test(value)) return null
  const percent = Number(value)
  return percent >= range.min && percent <= range.max ? percent : null
}

// ---- names and the reclaim questions ----

export const memberName = (slot, fallback = '') => slot?.member?.nickname || fallback

export function reclaimQuestion(slot) {
  const name = memberName(slot)
  return {
    title: '收回这一份',
    message: `第 ${slot.slotNo} 份（${percentText(slot.percentBp)}）会回到你手里，${name ? `已邀请的「${name}」` : '已邀请的大神'}会收到通知。确定收回？`,
  }
}

export function stalledReclaimQuestion(slot, percent = shortPercentText(slot.percentBp)) {
  return {
    title: '收回这一份',
    message: `「${memberName(slot, `第 ${slot.slotNo} 份成员`)}」接手后一直没上传开始截图。收回后第 ${slot.slotNo} 份（${percent}）并回你名下，对方不再分成并会收到通知。如果对方其实已经服务完，建议先在私聊里催一下。确定收回？`,
    confirmText: '确定收回',
    danger: true,
  }
}

// The stalled line of an accepted slot for its owner, or '' when nothing is known.
export function stalledLine(slot) {
  if (slot.stalledReclaimable) return '超时未传开始截图，可收回这份'
  if (slot.stalledReclaimableAt) return `${shortMonthDayTime(slot.stalledReclaimableAt)} 后仍未传开始截图可收回`
  return ''
}

// ---- the order sheet's block ----

const proofPair = (slot) => `开始截图${slot.startProof ? '已传' : '未传'} · 完单截图${slot.finishProof ? '已传' : '未传'}`

/**
 * The split block of the order sheet (provider side), or null when it does not show:
 * { summary, owner: {label, percent}, slots: [...], note, manage }.
 */
export function splitBlockOf(order) {
  const plan = order.split
  const provider = order.viewerRole === 'PROVIDER' || order.viewerRole === 'MEMBER'
  if (!plan || !provider) return null
  const owner = plan.viewerRole === 'OWNER'
  if (!plan.slots.length && !(owner && plan.canCreate)) return null
  const estimates = shareEstimates(
    order.providerIncomeCents,
    plan.slots.map((slot) => slot.percentBp),
  )
  const open = plan.slots.filter((slot) => slot.status !== SplitSlotStatus.ACCEPTED).length
  let summary = ''
  if (plan.viewerRole === 'MEMBER') summary = `我是第 ${plan.viewerSlotNo ?? '-'} 份`
  else if (plan.slots.length) summary = open ? `还有 ${open} 份未接受` : '全部已接受'
  return {
    summary,
    owner: { label: `${plan.owner.nickname || '主接单人'}（主接单）`, percent: shortPercentText(plan.ownerPercentBp) },
    slots: plan.slots.map((slot, index) => {
      const accepted = slot.status === SplitSlotStatus.ACCEPTED
      const stalled = owner && accepted && !slot.startProof ? stalledLine(slot) : ''
      return {
        slotNo: slot.slotNo,
        label: slot.member?.nickname ? `${slot.member.nickname}（第 ${slot.slotNo} 份）` : `第 ${slot.slotNo} 份`,
        share: `${shortPercentText(slot.percentBp)} · ${formatIncomeCents(slot.amountCents ?? estimates.shares[index])}`,
        state: accepted ? proofPair(slot) : slotStatusLabel(slot.status),
        stalled,
        reclaimable: Boolean(stalled) && slot.stalledReclaimable,
        slot,
      }
    }),
    note: plan.slots.length ? '比例只分「大神收入」这一部分，每个人都要上传自己的开始与完单截图。' : '你可以自己完成，也可以把订单拆给其他大神一起做。',
    manage: owner && (plan.editable || plan.canCreate) ? (plan.slots.length ? '管理拆分' : '拆分订单') : '',
  }
}
