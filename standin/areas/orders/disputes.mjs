// Disputes and after-sale claims: opened by a party, withdrawn by its applicant (the order
// goes back with the time its timer had left), decided by the operator.
import { AFTER_SALE, INTERVENTION, NOT_FOUND, OPEN_DISPUTE } from './rules.mjs'
import { centsText, serverTimeText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'
import { AFTERSALE_DEDUCT, SETTLEMENT } from './money.mjs'

export function orderDisputes(book) {
  const { now, orders, wallet, uploads, key, accountOf, move, sweep, refundEscrow, shareIncome } = book
  let nextDispute

  function openDispute(account, order, role, { reason, description = '', evidenceOssIds = [] }, urlOf) {
    if (role !== 'BUYER' && role !== 'PROVIDER') refuse(404, NOT_FOUND)
    const afterSale = AFTER_SALE.has(order.status)
    if (afterSale) {
      if (role !== 'BUYER') refuse(403, '只有老板可以申请售后')
      if (order.afterSaleUsed) refuse(500, '每张订单只能申请一次售后')
      if (order.afterSaleDeadline === null || now() >= order.afterSaleDeadline) refuse(500, '已超过售后期限')
    } else if (!INTERVENTION.has(order.status)) {
      refuse(500, '订单当前状态不能发起纠纷')
    }
    if (!reason.trim()) refuse(400, '请填写纠纷原因')
    const files = evidenceOssIds.map((ossId) => ({ ossId, file: uploads.get(ossId) }))
    if (files.some(({ file }) => !file || file.ownerId !== account.id)) refuse(500, '只能提交自己上传的证据')
    const at = now()
    const id = String(nextDispute++)
    order.dispute = {
      id,
      version: 1,
      disputeNo: `DS${serverTimeText(at).slice(0, 10).replaceAll('-', '')}${id.padStart(4, '0')}`,
      status: 'OPEN',
      reason: reason.trim(),
      description,
      evidenceUrls: files.map(({ ossId, file }) => urlOf(ossId, file.name)),
      decisionReason: '',
      closeReason: '',
      buyerRefundCents: 0,
      depositPenaltyCents: 0,
      providerSettlementCents: 0,
      decision: '',
      createTime: at,
      applicantId: key(account),
      afterSale,
      statusBefore: order.status,
      remainingMs: order.deadline && !order.frozen ? order.deadline.at - at : (order.frozenRemainingMs ?? null),
    }
    if (afterSale) order.afterSaleUsed = true
    move(order, 'DISPUTE', at, {
      title: afterSale ? '老板申请售后' : role === 'BUYER' ? '老板申请平台介入' : '大神申请平台介入',
      description: order.dispute.reason,
    })
    return order
  }

  const disputeOrder = (disputeId) => [...orders.values()].find((order) => order.dispute?.id === String(disputeId)) ?? null

  // Back to where the order stood, with whatever time its timer had left.
  function restore(order, at, title) {
    const { statusBefore, remainingMs } = order.dispute
    move(order, statusBefore, at, { title })
    if (order.deadline && remainingMs !== null) {
      order.deadline.at = at + remainingMs
      if (order.frozen) order.frozenRemainingMs = remainingMs
    }
  }

  function cancelDispute(account, disputeId, { reason = '', version }) {
    sweep()
    const order = disputeOrder(disputeId)
    if (!order) refuse(404, '纠纷不存在')
    const dispute = order.dispute
    const party = order.buyerId === key(account) || order.providerId === key(account)
    if (!party) refuse(404, '纠纷不存在')
    if (dispute.applicantId !== key(account)) refuse(403, '只有发起人可以撤回纠纷')
    if (String(version) !== String(dispute.version)) refuse(409, '纠纷已更新，请刷新后重试')
    if (!OPEN_DISPUTE.has(dispute.status) || order.status !== 'DISPUTE') refuse(500, '纠纷已处理，不能撤回')
    dispute.status = 'CANCELLED'
    dispute.closeReason = reason
    dispute.version += 1
    restore(order, now(), '纠纷已撤回，订单已恢复')
    return order
  }

  // The operator's decision. Resolved amounts share out exactly what the buyer paid.
  function decideDispute(order, { status, decisionReason = '', buyerRefundCents = 0, providerSettlementCents = 0, depositPenaltyCents = 0, decision = '' }) {
    sweep()
    const dispute = order.dispute
    if (!dispute || order.status !== 'DISPUTE' || !OPEN_DISPUTE.has(dispute.status)) refuse(409, '该订单没有待处理的纠纷')
    if (status === 'RESOLVED' && buyerRefundCents + providerSettlementCents + depositPenaltyCents !== order.totalCents) {
      refuse(400, `退款、结算与罚款之和须等于订单金额 ${centsText(order.totalCents)}`)
    }
    const at = now()
    dispute.version += 1
    if (status === 'PROCESSING') {
      dispute.status = 'PROCESSING'
      order.version += 1
      return order
    }
    dispute.decisionReason = decisionReason
    if (status === 'REJECTED') {
      dispute.status = 'REJECTED'
      restore(order, at, '纠纷已驳回，订单已恢复')
      return order
    }
    Object.assign(dispute, { status: 'RESOLVED', buyerRefundCents, providerSettlementCents, depositPenaltyCents, decision })
    // The buyer's share leaves escrow, or (once escrow is gone) the platform pays it to the
    // balance; the provider's income is brought to the decided settlement from what was
    // actually credited.
    if (buyerRefundCents > 0) {
      const fromEscrow = refundEscrow(order, buyerRefundCents, 'provider_dispute_refund', '纠纷退款')
      const rest = buyerRefundCents - fromEscrow
      const buyer = accountOf(order.buyerId)
      if (rest > 0 && buyer) {
        wallet.post(buyer, { changeCents: rest, bizType: 'provider_dispute_refund', bizId: order.orderNo, remark: '纠纷退款' })
        order.refundedCents += rest
      }
    }
    // The decided settlement is the whole provider side's, split members included.
    shareIncome(order, providerSettlementCents, SETTLEMENT, AFTERSALE_DEDUCT)
    order.escrowCents = 0
    order.settled = providerSettlementCents > 0
    order.settledAt = at
    const whole = buyerRefundCents === order.totalCents
    move(order, whole ? 'REFUNDED' : 'COMPLETED', at, { title: '纠纷已裁定', description: decisionReason })
    book.hooks.disputeDecided(order, at)
    return order
  }

  return {
    reset() {
      nextDispute = 1
    },
    openDispute,
    cancelDispute,
    decideDispute,
  }
}
