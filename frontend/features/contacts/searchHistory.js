// The global search's keywords per scope and account: newest first, at most 10, a
// keyword that differs only in case moves to the front instead of adding a copy.
import { storage } from '../../app/storage.js'

export const SEARCH_HISTORY_MAX = 10

export const searchHistoryKey = (scope, userId) => `search_history_${scope}_${userId}`

export function addKeyword(list, keyword) {
  const word = String(keyword ?? '').trim()
  if (!word) return list
  const lower = word.toLowerCase()
  return [word, ...list.filter((entry) => entry.toLowerCase() !== lower)].slice(0, SEARCH_HISTORY_MAX)
}

export function readSearchHistory(key, store = storage) {
  try {
    const parsed = JSON.parse(store.get(key) ?? '[]')
    return Array.isArray(parsed) ? parsed.filter((entry) => typeof entry === 'string' && entry.trim()).slice(0, SEARCH_HISTORY_MAX) : []
  } catch {
    return []
  }
}

export function writeSearchHistory(key, list, store = storage) {
  if (list.length) store.set(key, JSON.stringify(list))
  else store.remove(key)
}
