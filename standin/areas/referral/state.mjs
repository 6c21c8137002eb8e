// Referral: each account's invite code and link, its direct invitees (seeded by the admin
// API; registration itself binds none here) with what their settled orders brought the
// referrer, in whole cents, and the share rate shown in the rules.
const DAY_MS = 24 * 3600 * 1000
const SERVER_ZONE_MS = 8 * 3600 * 1000
export const DEFAULT_SHARE_RATE = 0.07

export function createReferralStore({ now }) {
  let invitees = new Map() // referrer account id (text) -> [invitee]
  let config = { maxShareRate: DEFAULT_SHARE_RATE, linkEnabled: true }

  const of = (account) => invitees.get(String(account.id)) ?? []
  // "YYYY-MM" of the server's calendar.
  const monthOf = (ms) => new Date(ms + SERVER_ZONE_MS).toISOString().slice(0, 7)

  return {
    clear() {
      invitees = new Map()
      config = { maxShareRate: DEFAULT_SHARE_RATE, linkEnabled: true }
    },
    setConfig(values) {
      config = { ...config, ...values }
      return { ...config }
    },
    get config() {
      return { ...config }
    },
    // entries: { username, nickname?, avatar?, userLevel?, vip?, premiumId?, premiumLevel?,
    // daysAgo?, orderCount?, contributedCents? }
    add(account, entries) {
      const list = of(account)
      for (const entry of entries) {
        list.push({
          username: entry.username,
          nickname: entry.nickname ?? '',
          avatar: entry.avatar ?? '',
          userLevel: entry.userLevel ?? 1,
          vip: entry.vip ?? false,
          premiumId: entry.premiumId ?? '',
          premiumLevel: entry.premiumLevel ?? '',
          registeredAt: now() - (entry.daysAgo ?? 0) * DAY_MS,
          orderCount: entry.orderCount ?? 0,
          contributedCents: entry.contributedCents ?? 0,
        })
      }
      invitees.set(String(account.id), list)
      return list.length
    },
    // Newest registration first.
    invitees: (account) => [...of(account)].sort((a, b) => b.registeredAt - a.registeredAt),
    overview(account) {
      const list = of(account)
      const month = monthOf(now())
      const thisMonth = list.filter((entry) => monthOf(entry.registeredAt) === month)
      const sum = (entries) => entries.reduce((total, entry) => total + entry.contributedCents, 0)
      return {
        invitedCount: list.length,
        monthInvitedCount: thisMonth.length,
        totalCents: sum(list),
        monthCents: sum(thisMonth),
      }
    },
  }
}

// A code of eight characters from the account id, the same every time.
export function inviteCodeOf(account) {
  const digits = String(account.id).slice(-8)
  return `QL${Number(digits).toString(36).toUpperCase().padStart(6, '0')}`
}
