// The state machine: every change of status goes through `move`, whose deadlines fire
// lazily in `sweep`, each at its own time; who sees an order, and the hall's list; and the
// freeze order staff put on an order while they look into it.
import { DAY_MS, GROUP_ENDED, HOUR_MS } from './rules.mjs'
import { centsText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'

export function orderLifecycle(book) {
  const { now, orders, providers, key, accountOf, policy, event, memberSlot } = book
  const { hallSignal, progressCard, liveGroup, endGroup, scopeOf, refundEscrow, settle } = book

  function deadlineFor(status, at) {
    const p = policy()
    switch (status) {
      case 'PENDING_PAYMENT':
        return { kind: 'pay', at: at + p.payTimeoutHours * HOUR_MS }
      case 'WAITING_ACCEPT':
        return { kind: 'accept', at: at + p.acceptTimeoutHours * HOUR_MS }
      case 'PENDING_DISPATCH':
        return { kind: 'dispatch', at: at + (p.csDispatchMinutes ?? 30) * 60 * 1000 }
      case 'HALL_OPEN':
        return { kind: 'hall', at: at + p.hallTimeoutMinutes * 60 * 1000 }
      case 'SUBMITTED':
        return { kind: 'autoConfirm', at: at + p.autoConfirmHours * HOUR_MS }
      case 'REVIEW':
        return { kind: 'review', at: at + p.reviewTimeoutDays * DAY_MS }
      default:
        return null
    }
  }

  // Every change of status goes through here: timers, hall signals and the group follow it.
  function move(order, status, at, { title, description = '', cardTitle = title, action = status } = {}) {
    const was = order.status
    order.status = status
    order.version += 1
    order.deadline = deadlineFor(status, at)
    order.frozenRemainingMs = null
    if (order.frozen && order.deadline) order.frozenRemainingMs = order.deadline.at - at
    if (title) event(order, title, description, at)
    if (was === 'HALL_OPEN' && status !== 'HALL_OPEN') hallSignal(order, 'CLOSED')
    if (status === 'HALL_OPEN' && was !== 'HALL_OPEN') hallSignal(order, 'OPEN')
    if (cardTitle) progressCard(order, action, cardTitle, description)
    if (GROUP_ENDED.has(status) && liveGroup(order)) endGroup(order)
    if (status === 'PENDING_DISPATCH' && was !== 'PENDING_DISPATCH') book.hooks.assign(order, at)
  }

  // PENDING_DISPATCH to the hall, by the staff member in charge or by the clock.
  function publish(order, at, bySystem) {
    if (order.status !== 'PENDING_DISPATCH') refuse(500, '订单当前状态不能发布到接单大厅')
    order.hallPublishTime = at
    order.publishedBySystem = bySystem
    move(order, 'HALL_OPEN', at, { title: bySystem ? '超时未发布，系统已代发布到接单大厅' : '客服已发布到接单大厅', cardTitle: '' })
    if (bySystem) book.hooks.systemPublished(order, at)
    return order
  }

  function confirm(order, at, automatic) {
    order.completeTime = at
    order.afterSaleDeadline = at + book.settings.afterSaleDays * DAY_MS
    order.progress = 100
    settle(order, order.providerIncomeCents, at)
    const provider = accountOf(order.providerId)
    if (provider) providers.recordCompletion(provider, at)
    move(order, 'REVIEW', at, {
      title: automatic ? '超时自动确认' : '老板已确认完成',
      description: `订单已结算，大神收入 ¥${centsText(order.providerIncomeCents)}`,
      action: automatic ? 'AUTO_CONFIRM' : 'CONFIRM',
    })
  }

  // What a deadline does when it passes.
  const TIMEOUTS = {
    pay: (order, at) => move(order, 'CANCELLED', at, { title: '超时未支付，订单已关闭', cardTitle: '' }),
    accept: (order, at) => {
      refundEscrow(order)
      move(order, 'REFUNDED', at, { title: '大神超时未接单，已全额退款' })
    },
    hall: (order, at) => {
      const refunded = refundEscrow(order) > 0
      move(order, refunded ? 'REFUNDED' : 'CANCELLED', at, { title: '大厅超时无人接单，订单已取消', cardTitle: '' })
    },
    dispatch: (order, at) => publish(order, at, true),
    autoConfirm: (order, at) => confirm(order, at, true),
    review: (order, at) => move(order, 'COMPLETED', at, { title: '评价超时，订单已完成', cardTitle: '' }),
  }

  function sweep() {
    const t = now()
    for (;;) {
      let due = null
      for (const order of orders.values()) {
        if (order.frozen || !order.deadline || order.deadline.at > t) continue
        if (!due || order.deadline.at < due.deadline.at) due = order
      }
      if (!due) return
      TIMEOUTS[due.deadline.kind](due, due.deadline.at)
    }
  }

  // ---- views ----

  // The caller's role: "BUYER", "PROVIDER", "ORDER_SERVICE", "" for a provider looking at
  // an open hall order; null when the caller may not see the order at all.
  function roleOf(order, account, { isProvider, isOrderService }) {
    if (order.buyerId === key(account)) return 'BUYER'
    if (order.providerId !== null && order.providerId === key(account)) return 'PROVIDER'
    if (memberSlot(order, account)) return 'MEMBER'
    if (order.status === 'HALL_OPEN' && order.providerId === null && isProvider) return ''
    if (isOrderService) return 'ORDER_SERVICE'
    return null
  }

  function find(id) {
    sweep()
    return orders.get(String(id)) ?? null
  }

  function hallOrders(scopes, account) {
    sweep()
    return [...orders.values()]
      .filter((order) => order.status === 'HALL_OPEN' && order.providerId === null && order.buyerId !== key(account) && scopes.includes(scopeOf(order)))
      .reverse()
  }

  // ---- freeze ----

  function setFrozen(order, frozen, reason = '') {
    sweep()
    const at = now()
    if (frozen && !order.frozen) {
      order.frozenRemainingMs = order.deadline ? order.deadline.at - at : null
      order.frozen = true
      order.frozenReason = reason
      order.frozenTime = at
      event(order, '订单客服核查中', reason, at)
    } else if (!frozen && order.frozen) {
      if (order.deadline && order.frozenRemainingMs !== null) order.deadline.at = at + order.frozenRemainingMs
      order.frozen = false
      order.frozenReason = ''
      order.frozenTime = null
      order.frozenRemainingMs = null
      event(order, '订单客服核查结束', '', at)
    }
    order.version += 1
    return order
  }

  return { deadlineFor, move, publish, confirm, sweep, find, roleOf, hallOrders, setFrozen }
}
