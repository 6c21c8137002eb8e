// A search box's history per scope and user: newest first, at most ten, duplicates
// removed regardless of case.
import { storage as pageStorage, userScopedKey } from '../../../app/storage.js'

export const SEARCH_HISTORY_MAX = 10

export function createSearchHistory(scope, { storage = pageStorage, keyOf = () => userScopedKey(`search_history_${scope}`) } = {}) {
  function list() {
    try {
      const value = JSON.parse(storage.get(keyOf()) ?? '[]')
      return Array.isArray(value) ? value.filter((entry) => typeof entry === 'string' && entry.trim()) : []
    } catch {
      return []
    }
  }
  const save = (entries) => storage.set(keyOf(), JSON.stringify(entries))

  return {
    list,
    add(word) {
      const entry = String(word ?? '').trim()
      if (!entry) return list()
      const next = [entry, ...list().filter((other) => other.toLowerCase() !== entry.toLowerCase())].slice(0, SEARCH_HISTORY_MAX)
      save(next)
      return next
    },
    remove(word) {
      const next = list().filter((entry) => entry !== word)
      save(next)
      return next
    },
    clear() {
      storage.remove(keyOf())
      return []
    },
  }
}
