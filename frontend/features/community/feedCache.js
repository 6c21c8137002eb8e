// The first page of the feed, per user and game, kept across runs: the raw rows, their
// total and when they were saved. Reading gives normalised moments; anything unreadable
// reads as no cache, and a failed write is ignored.
import { StorageKeys, storage } from '../../app/storage.js'
import { isPlainObject } from '../../api/payload.js'
import { momentRecord } from './communityRecords.js'

export const FEED_CACHE_FRESH_MS = 600000
const PREFIX = 'community_feed_v1'

export function feedCacheKey(gameId, userId = (storage.get(StorageKeys.activeUserId) ?? '').trim()) {
  if (!userId) return ''
  const game = String(gameId ?? '').trim()
  return `${game ? `${PREFIX}_g${game}` : PREFIX}_${userId}`
}

export function writeFeedCache(gameId, rows, total, now = Date.now()) {
  const key = feedCacheKey(gameId)
  if (!key) return
  try {
    const kept = Array.isArray(rows) ? rows.filter(isPlainObject) : []
    storage.set(key, JSON.stringify({ rows: kept, total: Number.isInteger(total) ? total : kept.length, savedAt: now }))
  } catch {
    // The cache only speeds the next start.
  }
}

// { moments, total, savedAt } or null.
export function readFeedCache(gameId) {
  const key = feedCacheKey(gameId)
  if (!key) return null
  try {
    const value = JSON.parse(storage.get(key) ?? '')
    if (!isPlainObject(value) || !Array.isArray(value.rows) || !Number.isFinite(value.savedAt)) return null
    const moments = value.rows
      .filter(isPlainObject)
      .map(momentRecord)
      .filter((moment) => moment.id)
    return { moments, total: Number.isInteger(value.total) ? value.total : moments.length, savedAt: value.savedAt }
  } catch {
    return null
  }
}
