// What the conversation list shows beside its rows and entries: members' VIP levels and
// the platform announcements. (Consultations waiting for staff are the quotes area's.)

// A small badge picture per level, as a data address the page may load.
export const vipIcon = (level) =>
  `data:image/svg+xml;base64,${Buffer.from(
    `<svg xmlns="http://www.w3.org/2000/svg" width="30" height="14" viewBox="0 0 30 14"><rect width="30" height="14" rx="7" fill="#f59e0b"/><text x="15" y="10.5" font-family="Arial" font-size="9" font-weight="700" fill="#fff" text-anchor="middle">V${level}</text></svg>`,
  ).toString('base64')}`

export function createListBadgeStore({ now = Date.now } = {}) {
  const vip = new Map() // account id (text) -> { vipLevel, vipActive }
  let announcements = [] // newest first
  let lastAnnouncementId = 0

  const key = (account) => String(account.id)

  return {
    vipOf: (account) => vip.get(key(account)) ?? { vipLevel: 0, vipActive: false },
    setVip: (account, vipLevel, vipActive = true) => vip.set(key(account), { vipLevel, vipActive }),
    get announcements() {
      return announcements
    },
    setAnnouncements(list) {
      announcements = list.map((entry) => ({ ...entry }))
      lastAnnouncementId = Math.max(0, ...announcements.map((entry) => Number(entry.id)))
    },
    // An operator's new announcement goes on top, published now; one with a cover is
    // also a banner.
    publishAnnouncement({ title, contentHtml, coverUrl = '' }, timeText) {
      const entry = { id: String(++lastAnnouncementId), title, publishTime: timeText(now()), contentHtml, ...(coverUrl ? { coverUrl } : {}) }
      announcements = [entry, ...announcements]
      return { ...entry }
    },
    banners: () => announcements.filter((entry) => entry.coverUrl).map(({ id, title, coverUrl }) => ({ id, title, coverUrl })),
    clear() {
      vip.clear()
      announcements = []
      lastAnnouncementId = 0
    },
  }
}
