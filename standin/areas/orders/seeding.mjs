// The admin API's orders in any state: an entry names the status to place the order in,
// and the money, proofs, events, group, dispute and hall signal that status implies are
// made as if the order had got there, through the store's own steps.
import { refuse } from '../../envelope.mjs'
import { DAY_MS, PROOF_LABELS } from './rules.mjs'

// Fields of an admin entry beyond the record's defaults; `status` places it directly.
export function createAnyOrder(book, entry, parties) {
  const { now, key, wallet, baseRecord, deadlineFor, add, openGroup, openDispute, hallSignal, setFrozen, settings } = book
  const status = entry.status ?? 'PENDING_PAYMENT'
  const { buyer } = parties
  // An outside order may name a buyer who has no account yet; it binds to one later.
  if (!buyer && !(entry.paidOutside ?? status === 'HALL_OPEN')) refuse(400, '未注册的老板只能用于站外已付款的订单')
  if (entry.externalOrderNo && [...book.orders.values()].some((order) => order.externalOrderNo === entry.externalOrderNo))
    refuse(409, `第三方订单号已存在 ${entry.externalOrderNo}`)
  // Orders waiting for a provider have none yet, whatever the entry names.
  const provider = status === 'HALL_OPEN' || status === 'PENDING_DISPATCH' ? null : parties.provider
  const at = now()
  const order = baseRecord(
    {
      ...entry,
      buyerId: buyer ? key(buyer) : null,
      providerId: provider ? key(provider) : null,
      totalCents: entry.totalCents ?? 1000,
      providerIncomeCents: entry.providerIncomeCents,
    },
    at - (entry.ageMs ?? 0),
  )
  order.status = status
  order.unregisteredBuyer = buyer ? null : { ...entry.unregisteredBuyer }
  order.progress = entry.progress ?? (['SUBMITTED', 'REVIEW', 'COMPLETED'].includes(status) ? 100 : 0)
  const paidOutside = entry.paidOutside ?? status === 'HALL_OPEN'
  const paid = status !== 'PENDING_PAYMENT'
  if (paid) order.payTime = at
  // Money already moved: escrow for a wallet payment (taken from the buyer's balance now).
  if (paid && !paidOutside && !['CANCELLED', 'REFUNDED', 'REVIEW', 'COMPLETED'].includes(status)) {
    const debit = wallet.post(buyer, { changeCents: -order.totalCents, bizType: 'provider_order_escrow', bizId: order.orderNo, remark: '服务订单支付' })
    if (!debit) refuse(400, '老板余额不足以托管该订单')
    order.escrowCents = order.totalCents
    order.paidFromWallet = true
  }
  if (['ACCEPTED', 'IN_SERVICE', 'SUBMITTED', 'REVIEW', 'COMPLETED', 'DISPUTE'].includes(status)) {
    if (!provider) refuse(400, '该状态需要接单大神')
    order.acceptTime = at
  }
  if (['IN_SERVICE', 'SUBMITTED', 'REVIEW', 'COMPLETED'].includes(status)) order.serviceStartTime = at
  if (['SUBMITTED', 'REVIEW', 'COMPLETED'].includes(status)) order.submitTime = at
  if (['REVIEW', 'COMPLETED'].includes(status)) {
    order.completeTime = at
    order.settled = true
    order.settledCents = order.providerIncomeCents
    order.settledAt = at
    order.afterSaleDeadline = entry.afterSaleDeadline ?? at + settings.afterSaleDays * DAY_MS
  }
  if (status === 'COMPLETED' && entry.rating) Object.assign(order, { reviewed: true, rating: entry.rating, reviewText: entry.reviewText ?? '' })
  if (entry.afterSaleDeadline !== undefined) order.afterSaleDeadline = entry.afterSaleDeadline
  order.deadline = deadlineFor(status, at)
  for (const proof of entry.proofs ?? []) {
    order.proofs.push({
      kind: proof.kind,
      ossId: proof.ossId ?? '',
      url: proof.url ?? '',
      caption: proof.caption ?? PROOF_LABELS[proof.kind] ?? '服务凭证',
      uploadedAt: at,
      uploaderId: proof.uploader === 'buyer' || !provider ? order.buyerId : key(provider),
    })
  }
  for (const item of entry.events ?? [])
    order.events.push({ title: item.title, description: item.description ?? '', time: at - (item.minutesAgo ?? 0) * 60000 })
  add(order)
  if (provider && ['ACCEPTED', 'IN_SERVICE', 'SUBMITTED', 'DISPUTE'].includes(status)) openGroup(order)
  if (status === 'DISPUTE') {
    if (!buyer) refuse(400, '纠纷需要已注册的老板')
    order.status = entry.disputeFrom ?? 'IN_SERVICE'
    openDispute(buyer, order, 'BUYER', { reason: entry.disputeReason ?? '服务未完成', description: '' }, () => '')
  }
  if (status === 'HALL_OPEN') hallSignal(order, 'OPEN')
  if (parties.staff || status === 'PENDING_DISPATCH') book.hooks.assign(order, at, parties.staff ?? null)
  if (entry.frozen) setFrozen(order, true, entry.frozenReason ?? '')
  return order
}
