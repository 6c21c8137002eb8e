// The order lists' tabs for each side: their statuses, queries, counts, empty texts and
// the summaries above them.
import { OrderStatus as S } from './orderLabels.js'

const tab = (key, label, statuses) => Object.freeze({ key, label, statuses: Object.freeze(statuses) })

export const ORDER_TABS = Object.freeze({
  buyer: Object.freeze([
    tab('todo', '待支付', [S.PENDING_PAYMENT]),
    tab('ongoing', '进行中', [S.PENDING_DISPATCH, S.HALL_OPEN, S.WAITING_ACCEPT, S.ACCEPTED, S.IN_SERVICE, S.SUBMITTED]),
    tab('review', '待评价', [S.REVIEW]),
    tab('done', '已完成', [S.COMPLETED]),
    tab('after', '纠纷', [S.DISPUTE]),
    tab('closed', '已关闭', [S.CANCELLED, S.REFUNDED]),
  ]),
  provider: Object.freeze([
    tab('todo', '待接', [S.PENDING_PAYMENT, S.WAITING_ACCEPT]),
    tab('ongoing', '进行中', [S.ACCEPTED, S.IN_SERVICE]),
    tab('confirm', '待确认', [S.SUBMITTED]),
    tab('done', '已完成', [S.REVIEW, S.COMPLETED]),
    tab('after', '纠纷', [S.DISPUTE]),
    tab('closed', '已关闭', [S.CANCELLED, S.REFUNDED]),
  ]),
})

// Orders a provider does not hold yet: neither counted nor listed.
const PROVIDER_UNCOUNTED = Object.freeze([S.PENDING_DISPATCH, S.HALL_OPEN])

export const DEFAULT_TAB = Object.freeze({ buyer: 'ongoing', provider: 'todo' })
export const HIGHLIGHTED_TABS = Object.freeze(['todo', 'confirm', 'review'])

const sideKey = (side) => (side === 'provider' ? 'provider' : 'buyer')
export const tabsOf = (side) => ORDER_TABS[sideKey(side)]

// The page query of a tab: its statuses, or for "ongoing" every status but the other tabs'.
export function tabQuery(side, key) {
  const tabs = tabsOf(side)
  if (key !== 'ongoing') return { side: sideKey(side), statuses: [...(tabs.find((entry) => entry.key === key)?.statuses ?? [])] }
  const excluded = tabs.filter((entry) => entry.key !== 'ongoing').flatMap((entry) => entry.statuses)
  if (sideKey(side) === 'provider') excluded.push(...PROVIDER_UNCOUNTED)
  return { side: sideKey(side), excludeStatuses: excluded }
}

// Status counts -> tab counts; a status no tab lists counts as "ongoing".
export function tabCounts(side, statusCounts) {
  const tabs = tabsOf(side)
  const counts = Object.fromEntries(tabs.map((entry) => [entry.key, 0]))
  for (const [status, count] of Object.entries(statusCounts ?? {})) {
    if (sideKey(side) === 'provider' && PROVIDER_UNCOUNTED.includes(status)) continue
    const owner = tabs.find((entry) => entry.statuses.includes(status))?.key ?? 'ongoing'
    counts[owner] += count
  }
  return counts
}

export const badgeText = (count) => (count > 99 ? '99+' : count > 0 ? String(count) : '')

// The tab to show: the asked one, or when none was asked and the current one is empty,
// the first with orders.
export function chosenTab(side, counts, current, explicit = false) {
  if (explicit || (counts[current] ?? 0) > 0) return current
  return tabsOf(side).find((entry) => (counts[entry.key] ?? 0) > 0)?.key ?? current
}

const EMPTY_TEXTS = Object.freeze({
  provider: {
    todo: ['还没有待接的单', '老板付款后订单会出现在这里，接单前先看清需求'],
    ongoing: ['这一栏还没有单', '接单后记得传开始和完成截图再结单'],
    confirm: ['没有等待确认的单', '提交完成凭证后会进入这里，等老板核对'],
    done: ['还没有完成的单', '完成的订单会留在这里，方便对账'],
    after: ['没有纠纷中的单', '老板或你发起纠纷后会出现在这里'],
    closed: ['没有已关闭的单', '被取消或退款的订单会留在这里'],
  },
  buyer: {
    todo: ['没有待支付的单', '下单后未付款的订单会出现在这里'],
    ongoing: ['这一栏还没有单', '下单后可以在这里跟进服务进度'],
    review: ['没有待评价的单', '确认完成后记得评价一下大神'],
    done: ['还没有完成的单', '完成的订单会留在这里'],
    after: ['没有纠纷中的单', '发起纠纷后可以在这里查看处理进度'],
    closed: ['没有已关闭的单', '取消或退款的订单会留在这里'],
  },
})

export function emptyText(side, key) {
  const [title, hint] = EMPTY_TEXTS[sideKey(side)][key] ?? ['这一栏还没有单', '换个分类看看']
  return { title, hint }
}

export const LIST_TITLES = Object.freeze({
  buyer: { title: '我买的服务', subtitle: '跟进服务进度与纠纷', quotes: '我的报价' },
  provider: { title: '我的接单', subtitle: '接单、履约并提交服务结果', quotes: '已发报价' },
})

// The figures above the list: buyers' "进行中" headline with "待支付", "待评价" and
// "待确认 N"; providers' "待处理" (todo + ongoing) with "待接", "服务中" and "待确认 N".
export function listSummary(side, counts, statusCounts = {}) {
  if (sideKey(side) === 'provider') {
    return {
      headline: { label: '待处理', value: counts.todo + counts.ongoing },
      tiles: [
        { label: '待接', value: counts.todo },
        { label: '服务中', value: counts.ongoing },
      ],
      chip: `待确认 ${counts.confirm}`,
    }
  }
  return {
    headline: { label: '进行中', value: counts.ongoing },
    tiles: [
      { label: '待支付', value: counts.todo },
      { label: '待评价', value: counts.review },
    ],
    chip: `待确认 ${statusCounts[S.SUBMITTED] ?? 0}`,
  }
}

// The "me" entry's figures from the buyer's status counts.
export function buyerEntryCounts(statusCounts) {
  const counts = tabCounts('buyer', statusCounts)
  return { unpaid: counts.todo, inService: counts.ongoing, awaitingReview: counts.review }
}
