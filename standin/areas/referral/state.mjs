// Referral: each account's invite code and link, its direct invitees (seeded by the admin
// API; registration itself binds none here) with what their settled orders brought the
// referrer, in whole cents, and the share rate shown in the rules. An account has one
// referrer; the order workbench's settlement asks here whom to reward and records it.
const DAY_MS = 24 * 3600 * 1000
const SERVER_ZONE_MS = 8 * 3600 * 1000
export const DEFAULT_SHARE_RATE = 0.07

export function createReferralStore({ now }) {
  let invitees = new Map() // referrer account id (text) -> [invitee]
  let rewards = new Map() // referrer account id (text) -> [{ cents, at }]
  let config = { maxShareRate: DEFAULT_SHARE_RATE, linkEnabled: true }

  const of = (account) => invitees.get(String(account.id)) ?? []
  const earn = (referrerId, cents, at) => {
    if (cents > 0) rewards.set(referrerId, [...(rewards.get(referrerId) ?? []), { cents, at }])
  }
  // [referrer id, invitee entry] of the user name, or null.
  const relationOf = (username) => {
    for (const [referrerId, list] of invitees) {
      const entry = list.find((candidate) => candidate.username === username)
      if (entry) return [referrerId, entry]
    }
    return null
  }
  const remove = (username) => {
    for (const [referrerId, list] of invitees)
      invitees.set(
        referrerId,
        list.filter((entry) => entry.username !== username),
      )
  }
  // "YYYY-MM" of the server's calendar.
  const monthOf = (ms) => new Date(ms + SERVER_ZONE_MS).toISOString().slice(0, 7)

  return {
    clear() {
      invitees = new Map()
      rewards = new Map()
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
    // An invitee already joined to someone moves here; seeded earnings count from the
    // invitee's registration.
    add(account, entries) {
      const referrerId = String(account.id)
      for (const entry of entries) remove(entry.username)
      const list = of(account)
      for (const entry of entries) {
        const registeredAt = now() - (entry.daysAgo ?? 0) * DAY_MS
        earn(referrerId, entry.contributedCents ?? 0, registeredAt)
        list.push({
          username: entry.username,
          nickname: entry.nickname ?? '',
          avatar: entry.avatar ?? '',
          userLevel: entry.userLevel ?? 1,
          vip: entry.vip ?? false,
          premiumId: entry.premiumId ?? '',
          premiumLevel: entry.premiumLevel ?? '',
          registeredAt,
          orderCount: entry.orderCount ?? 0,
          contributedCents: entry.contributedCents ?? 0,
        })
      }
      invitees.set(referrerId, list)
      return list.length
    },
    remove,
    referrerOf: (username) => relationOf(username)?.[0] ?? null,
    // An invitee's order brought the referrer `cents` more, or less when a dispute's refund
    // took some back; `newOrder` counts the order on the invitee's row once.
    reward(referrerId, username, cents, { newOrder = false } = {}) {
      if (cents === 0) return
      const entry = (invitees.get(referrerId) ?? []).find((candidate) => candidate.username === username)
      if (entry) {
        entry.contributedCents += cents
        if (newOrder) entry.orderCount += 1
      }
      rewards.set(referrerId, [...(rewards.get(referrerId) ?? []), { cents, at: now() }])
    },
    // Newest registration first.
    invitees: (account) => [...of(account)].sort((a, b) => b.registeredAt - a.registeredAt),
    overview(account) {
      const list = of(account)
      const month = monthOf(now())
      const earned = rewards.get(String(account.id)) ?? []
      const sum = (entries) => entries.reduce((total, entry) => total + entry.cents, 0)
      return {
        invitedCount: list.length,
        monthInvitedCount: list.filter((entry) => monthOf(entry.registeredAt) === month).length,
        totalCents: sum(earned),
        monthCents: sum(earned.filter((entry) => monthOf(entry.at) === month)),
      }
    },
  }
}

// A code of eight characters from the account id, the same every time.
export function inviteCodeOf(account) {
  const digits = String(account.id).slice(-8)
  return `QL${Number(digits).toString(36).toUpperCase().padStart(6, '0')}`
}
