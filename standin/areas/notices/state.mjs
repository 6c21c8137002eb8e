// Business notices: each account's own, newest first, with their domain, target and read
// state. The unread numbers and domain totals are counted from them.
export const DOMAINS = ['HR', 'ORDER', 'REPORT']
export const DELETE_LIMIT = 100

export function createBusinessNoticeStore({ now = Date.now } = {}) {
  let notices = new Map() // id -> notice
  let lastId = 0

  const key = (account) => String(account.id)
  const own = (account) =>
    [...notices.values()].filter((notice) => notice.accountId === key(account)).sort((a, b) => b.createMs - a.createMs || Number(b.id) - Number(a.id))

  return {
    // Adds a notice for the account; answers a copy.
    add(account, entry) {
      const id = String(++lastId)
      const notice = {
        id,
        accountId: key(account),
        receiverRole: entry.receiverRole ?? 'USER',
        domain: entry.domain,
        bizType: entry.bizType ?? '',
        bizId: entry.bizId ?? '',
        bizNo: entry.bizNo ?? '',
        title: entry.title,
        content: entry.content ?? '',
        targetType: entry.targetType ?? '',
        targetId: entry.targetId ?? '',
        targetExtra: { ...(entry.targetExtra ?? {}) },
        actionRequired: entry.actionRequired === true,
        read: entry.read === true,
        createMs: now() - (entry.minutesAgo ?? 0) * 60000,
      }
      notices.set(id, notice)
      return { ...notice }
    },
    list(account, { domain = '', unreadOnly = false } = {}) {
      return own(account).filter((notice) => (!domain || notice.domain === domain) && (!unreadOnly || !notice.read))
    },
    unreadCounts(account) {
      const unread = own(account).filter((notice) => !notice.read)
      const counts = { total: unread.length, actionRequired: unread.filter((notice) => notice.actionRequired).length }
      for (const domain of DOMAINS) counts[domain] = unread.filter((notice) => notice.domain === domain).length
      return counts
    },
    domainTotals(account) {
      const mine = own(account)
      return Object.fromEntries(DOMAINS.map((domain) => [domain, mine.filter((notice) => notice.domain === domain).length]))
    },
    // False when the account has no such notice.
    markRead(account, id) {
      const notice = notices.get(String(id))
      if (notice?.accountId !== key(account)) return false
      notice.read = true
      return true
    },
    markAllRead(account) {
      for (const notice of own(account)) notice.read = true
    },
    // Only the account's own notices go; answers how many did.
    delete(account, ids) {
      let deleted = 0
      for (const id of new Set(ids.map(String))) {
        if (notices.get(id)?.accountId !== key(account)) continue
        notices.delete(id)
        deleted += 1
      }
      return deleted
    },
    clear() {
      notices = new Map()
      lastId = 0
    },
  }
}

// What a fresh stand-in holds: demo has three unread notices, one of them waiting for it.
export function seedBusinessNotices({ accounts, notices }) {
  const demo = accounts.byUsername('demo')
  if (!demo) return
  notices.add(demo, {
    domain: 'ORDER',
    bizType: 'ORDER_PAID',
    bizNo: 'SO202603010001',
    title: '订单已支付',
    content: '你的订单已支付，等待大神接单。',
    targetType: 'ORDER_DETAIL',
    targetId: '9001',
    minutesAgo: 90,
  })
  notices.add(demo, {
    domain: 'ORDER',
    bizType: 'ORDER_PROOF_SUBMITTED',
    bizNo: 'SO202603010002',
    title: '请确认服务完成',
    content: '大神已提交完成凭证，请尽快确认。',
    targetType: 'ORDER_DETAIL',
    targetId: '9002',
    actionRequired: true,
    minutesAgo: 60,
  })
  notices.add(demo, {
    domain: 'REPORT',
    bizType: 'REPORT_RESOLVED',
    title: '举报处理结果',
    content: '你提交的举报已核实处理，感谢你的反馈。',
    targetType: 'REPORT_DETAIL',
    targetId: '1',
    minutesAgo: 30,
  })
}
