/*
 * Jumps in a conversation: finding a message that may not be loaded yet (search hits,
 * reply targets, "@" reminders, the first unread one), and which reminder and which
 * unread message a jump goes to.
 */
export const LOCATE_MAX_PASSES = 400
export const FOCUS_ATTEMPTS = 24
export const FIRST_UNREAD_MIN = 11
export const UNREAD_SCAN_PAGES = 1200
export const HIGHLIGHT_MS = 680

export const LOCATE_FAILURES = Object.freeze({
  reply: '可能还没同步到这台设备',
  search: '未定位到该历史消息，可能已超出当前可拉取范围',
  at: '未定位到该条 @ 消息，可能已超出当前可拉取范围',
  unreadMissing: '未定位到首条未读消息',
  unreadOutOfRange: '首条未读消息超出当前可拉取范围',
})

/**
 * Pages the cache until `matches` finds a message: the first page while the cache is not
 * synced, then older pages until history is finished. Answers the message, null when it
 * is not there, or undefined when `isCurrent()` turned false (a newer locate started).
 * cache: read(id), isSynced(id), loadFirstPage(id), loadOlder(id).
 */
export async function locateInCache(cache, conversationId, matches, { isCurrent = () => true, maxPasses = LOCATE_MAX_PASSES } = {}) {
  for (let pass = 0; pass < maxPasses; pass++) {
    if (!isCurrent()) return undefined
    const found = cache.read(conversationId).messages.find(matches)
    if (found) return found
    if (!cache.isSynced(conversationId)) {
      const result = await cache.loadFirstPage(conversationId)
      if (!result?.ok) return null
      continue
    }
    if (cache.read(conversationId).finished) return null
    const result = await cache.loadOlder(conversationId)
    if (!result?.ok) return null
  }
  return null
}

// Each call cancels the one before: the earlier locate stops at its next pass.
export function createLocateGuard() {
  let token = 0
  return {
    start() {
      const mine = ++token
      return () => mine === token
    },
    cancel() {
      token += 1
    },
  }
}

// The reminder shown over the list: "at-me" or "at-all-at-me" first, else "at-all", else the first.
export function pickAtReminder(atInfoList) {
  const list = Array.isArray(atInfoList) ? atInfoList.filter(Boolean) : []
  if (!list.length) return null
  const typeOf = (entry) => String(entry.atType ?? entry.type ?? '')
  const reminder = list.find((entry) => ['at-me', 'at-all-at-me'].includes(typeOf(entry))) ?? list.find((entry) => typeOf(entry) === 'at-all') ?? list[0]
  return { reminder, label: typeOf(reminder) === 'at-all' ? '@所有人' : '有人@我' }
}

export function sequenceOf(message) {
  const value = message?.sequence || message?.rawMessage?.sequence || message?.rawMessage?.seq
  return Number(value) || 0
}

// Newest first by sequence, then time, then id.
function newestFirst(a, b) {
  return sequenceOf(b) - sequenceOf(a) || (b.timestampMs ?? 0) - (a.timestampMs ?? 0) || String(b.messageID).localeCompare(String(a.messageID))
}

// The n-th newest message that is not the user's own, or null.
export function firstUnreadTarget(messages, unread) {
  const n = Math.floor(Number(unread) || 0)
  if (n < 1) return null
  const others = messages.filter((message) => !message.isSelf).sort(newestFirst)
  return others.length >= n ? others[n - 1] : null
}

export const showsFirstUnreadButton = (unread) => Number(unread) >= FIRST_UNREAD_MIN
