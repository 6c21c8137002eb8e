// Orders paid in an outside channel: recorded by order staff straight into the hall,
// cancelled by them (the channel refunds what it took), and claimed by the account that
// bought them.
import { BIND_LOCKED, BIND_TRIES_A_DAY, DAY_MS, EXTERNAL_MISSING, HOUR_MS } from './rules.mjs'
import { refuse } from '../../envelope.mjs'

export function externalOrders(book) {
  const { now, orders, chat, serviceAdmin, key, event, baseRecord, add, deadlineFor, move, sweep, hallSignal, liveGroup, refundEscrow } = book
  const bindFailures = new Map() // account id + server day -> failed outside-order claims

  // Whether an account is the outside buyer the order recorded: its nickname in the buyer
  // reference, or its phone number (whole, or the last four digits the channel shows).
  function recordedBuyer(order, account) {
    const refs = [order.externalBuyerRef, order.unregisteredBuyer?.nickname, order.unregisteredBuyer?.phone]
      .map((ref) => String(ref ?? '').trim())
      .filter(Boolean)
    const phone = account.phonenumber ?? ''
    const nickname = (account.nickname ?? '').trim()
    return refs.some(
      (ref) =>
        (nickname.length >= 2 && ref.includes(nickname)) ||
        (ref.match(/\d{4,}/g) ?? []).some((run) => phone !== '' && (run === phone || (run.length === 4 && phone.endsWith(run)))),
    )
  }

  // Failed claims per account and server day: numbers are not to be guessed.
  const dayOf = (at) => Math.floor((at + 8 * HOUR_MS) / DAY_MS)
  function claimRefusal(account, code, msg) {
    const once = `${key(account)}\n${dayOf(now())}`
    bindFailures.set(once, (bindFailures.get(once) ?? 0) + 1)
    refuse(code, msg)
  }

  // An outside channel's order claimed by the account that bought it: matched on the exact
  // number and the buyer reference recorded with it, claimed once (the same account again
  // gets the same order), and the buyer joins the order group when there is one. A wrong
  // reference reads as a wrong number; a few failures a day, then no more tries.
  function bindExternal(account, externalOrderNo) {
    sweep()
    if ((bindFailures.get(`${key(account)}\n${dayOf(now())}`) ?? 0) >= BIND_TRIES_A_DAY) refuse(429, BIND_LOCKED)
    const order = [...orders.values()].find((entry) => entry.orderSource === 'EXTERNAL_CHANNEL' && entry.externalOrderNo === externalOrderNo)
    if (order && order.buyerId === key(account)) return order
    if (!order) claimRefusal(account, 404, EXTERNAL_MISSING)
    if (order.buyerId !== null) claimRefusal(account, 500, '该第三方订单已被其他账号认领')
    if (['CANCELLED', 'REFUNDED'].includes(order.status)) claimRefusal(account, 500, '第三方订单已取消')
    if (!recordedBuyer(order, account)) claimRefusal(account, 404, EXTERNAL_MISSING)
    if (order.providerId === key(account)) refuse(500, '不能认领自己接的订单')
    order.buyerId = key(account)
    order.unregisteredBuyer = null
    order.version += 1
    event(order, '老板已绑定订单', '', now())
    const groupID = liveGroup(order)
    if (groupID && !chat.isGroupMember(groupID, account.imUserId)) chat.addMembersAs(serviceAdmin, groupID, [account.imUserId])
    return order
  }

  // An order paid in an outside channel, straight into the hall; no balance moves.
  function createRecorded(staff, fields) {
    const at = now()
    const order = baseRecord({ ...fields, orderSource: 'EXTERNAL_CHANNEL', csRecordedBy: key(staff) }, at)
    order.status = 'HALL_OPEN'
    order.payTime = at
    order.hallPublishTime = at
    order.csStaffId = key(staff)
    order.csAssignedAt = at
    order.deadline = deadlineFor('HALL_OPEN', at)
    event(order, '客服录单', `第三方订单号 ${order.externalOrderNo}`, at)
    add(order)
    hallSignal(order, 'OPEN')
    return order
  }

  // Only before a provider has it. Balance payments go back to the balance; an outside
  // payment stays pending until the staff member confirms the channel refunded it.
  function cancelRecorded(order, reason) {
    if (!['PENDING_DISPATCH', 'HALL_OPEN'].includes(order.status) || order.providerId !== null) refuse(500, '订单已被接单，不能撤销')
    const at = now()
    if (order.paidFromWallet) refundEscrow(order, order.escrowCents, 'provider_order_refund', '客服撤销订单退款')
    else order.externalRefundPending = true
    move(order, 'CANCELLED', at, { title: '客服已撤销录单', description: reason, cardTitle: '' })
    return order
  }

  function confirmExternalRefund(order, remark) {
    if (!order.externalRefundPending) refuse(500, '该订单没有待确认的渠道退款')
    order.externalRefundPending = false
    order.version += 1
    event(order, '客服已确认渠道退款', remark, now())
    return order
  }

  return {
    reset: () => bindFailures.clear(),
    bindExternal,
    createRecorded,
    cancelRecorded,
    confirmExternalRefund,
  }
}
