// What the market keeps between visits: the first page of the default view per user, the
// statistics, and the reload counter that tells an open market its first page is stale.
import { shallowRef } from 'vue'
import { isPlainObject } from '../../api/payload.js'
import { int } from '../../api/envelope.js'
import { storage as pageStorage, userScopedKey } from '../../app/storage.js'

export const FIRST_PAGE_KEY = 'public_provider_page_v1'
export const LIST_DISPLAY_KEY = 'provider_list_display_v1'

function parsed(raw) {
  if (typeof raw !== 'string') return null
  try {
    return JSON.parse(raw)
  } catch {
    return null
  }
}

/*
 * The first page of the default view (page 1, nothing filtered or searched) as the server
 * answered it, under the key of the active user. `read(mapRow)` answers { rows, total,
 * savedAt } with the mapped rows, or null when none maps.
 */
export function createFirstPageCache({ storage = pageStorage, keyOf = () => userScopedKey(FIRST_PAGE_KEY), now = () => Date.now() } = {}) {
  return {
    store(rows, total) {
      const kept = Array.isArray(rows) ? rows.filter(isPlainObject) : []
      storage.set(keyOf(), JSON.stringify({ rows: kept, total: int(total), savedAt: now() }))
    },
    read(mapRow) {
      const cached = parsed(storage.get(keyOf()))
      if (!isPlainObject(cached) || !Array.isArray(cached.rows)) return null
      const rows = cached.rows
        .filter(isPlainObject)
        .map(mapRow)
        .filter((row) => row && row.publicUserId)
      if (rows.length === 0) return null
      return { rows, total: int(cached.total), savedAt: int(cached.savedAt) }
    },
    // Marks the cache stale; an unreadable one goes.
    expire() {
      const key = keyOf()
      const cached = parsed(storage.get(key))
      if (!isPlainObject(cached)) {
        storage.remove(key)
        return
      }
      storage.set(key, JSON.stringify({ ...cached, savedAt: 0 }))
    },
  }
}

export const firstPageCache = createFirstPageCache()

// Raised whenever the signed-in provider's own listing changes; an open market reloads.
export const marketReload = shallowRef(0)

export function expireMarketFirstPage() {
  firstPageCache.expire()
  marketReload.value += 1
}

export const listDisplayCache = {
  read: (storage = pageStorage) => {
    const cached = parsed(storage.get(LIST_DISPLAY_KEY))
    return isPlainObject(cached) ? cached : null
  },
  store: (raw, storage = pageStorage) => storage.set(LIST_DISPLAY_KEY, JSON.stringify(raw)),
}
