// Escrow in whole cents: refunds to the buyer's balance and the settlement shared out over
// the provider side.
import { shareCents } from './rules.mjs'

export const SETTLEMENT = {
  member: { bizType: 'provider_order_split_settlement', title: '分份订单收入' },
  owner: { bizType: 'provider_order_settlement', title: '服务订单收入' },
}
export const AFTERSALE_DEDUCT = { bizType: 'provider_order_aftersale_deduct', title: '售后扣回' }

export function orderMoney(book) {
  const { wallet, accountOf } = book

  // Gives what escrow still holds for the buyer back to the buyer's balance, once.
  function refundEscrow(order, cents = order.escrowCents, bizType = 'provider_order_refund', remark = '服务订单退款') {
    const part = Math.min(cents, order.escrowCents)
    if (part <= 0) return 0
    order.escrowCents -= part
    order.refundedCents += part
    const buyer = accountOf(order.buyerId)
    if (buyer && order.paidFromWallet) wallet.post(buyer, { changeCents: part, bizType, bizId: order.orderNo, remark })
    return part
  }

  // Brings what each party of the provider side was credited to its share of `incomeCents`:
  // every accepted split member their percent, rounded down to the cent, the owner the
  // rest, so the parts add up to the income exactly. Each party gets (or gives back) the
  // difference from what it already had, so a later decision never pays a share twice.
  function shareIncome(order, incomeCents, credit, debit) {
    let ownerCents = incomeCents
    for (const slot of order.split?.slots ?? []) {
      if (slot.status !== 'ACCEPTED') continue
      const cents = shareCents(incomeCents, slot.percent)
      const delta = cents - (slot.amountCents ?? 0)
      slot.amountCents = cents
      ownerCents -= cents
      const member = accountOf(slot.memberId)
      if (member && delta !== 0) wallet.creditIncome(member, delta > 0 ? { changeCents: delta, ...credit.member } : { changeCents: delta, ...debit })
    }
    order.settledCents = ownerCents
    const delta = ownerCents - order.creditedCents
    const provider = accountOf(order.providerId)
    if (provider && delta !== 0) {
      wallet.creditIncome(provider, delta > 0 ? { changeCents: delta, ...credit.owner } : { changeCents: delta, ...debit })
      order.creditedCents += delta
    }
  }

  // The provider's income for the order: escrow (or the outside payment) leaves for good.
  function settle(order, incomeCents, at) {
    order.escrowCents = 0
    order.settled = incomeCents > 0
    order.settledAt = at
    shareIncome(order, incomeCents, SETTLEMENT, AFTERSALE_DEDUCT)
    book.hooks.settled(order, at)
  }

  return { refundEscrow, shareIncome, settle }
}
