// The storage section: the desktop emoji cache's statistics and its clearing. A load or
// clearing already running is not started again; the busy state of a load lasts at least
// two seconds, so a quick answer does not flicker.
import { reactive } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { StorageKeys } from '../../../app/storage.js'

export const MIN_BUSY_MS = 2000
export const NOT_CLEARED = '尚未清理'

const pad = (n) => String(n).padStart(2, '0')

// Local time "YYYY-MM-DD HH:mm", or "尚未清理" for nothing readable.
export function formatClearedAt(iso) {
  const date = new Date(String(iso ?? ''))
  if (!iso || Number.isNaN(date.getTime())) return NOT_CLEARED
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())} ${pad(date.getHours())}:${pad(date.getMinutes())}`
}

export function useEmojiCacheSection({ fileCache, emojiStore, storage, notify, now = () => Date.now(), wait = (ms) => new Promise((r) => setTimeout(r, ms)) }) {
  const state = reactive({
    stats: null,
    loading: false,
    loadedOnce: false,
    error: '',
    clearing: false,
    lastClearedAt: storage.get(StorageKeys.emojiCacheLastClearedAt) ?? '',
  })
  let loading = null
  let clearing = null

  function load() {
    if (loading) return loading
    state.loading = true
    const started = now()
    loading = (async () => {
      try {
        state.stats = await fileCache.getEmojiCacheStats()
        state.error = ''
      } catch (error) {
        state.error = errorMessage(error, '读取表情缓存失败')
      }
      const left = MIN_BUSY_MS - (now() - started)
      if (left > 0) await wait(left)
      state.loading = false
      state.loadedOnce = true
      loading = null
    })()
    return loading
  }

  function clear() {
    if (clearing) return clearing
    state.clearing = true
    clearing = (async () => {
      try {
        const answer = await fileCache.clearEmojiCache()
        fileCache.clearMemoryCache()
        emojiStore.clearPersistentCache()
        const at = new Date(now()).toISOString()
        storage.set(StorageKeys.emojiCacheLastClearedAt, at)
        state.lastClearedAt = at
        state.stats = answer
        state.error = ''
        notify.success('表情缓存已清理')
      } catch (error) {
        notify.error(errorMessage(error, '清理表情缓存失败'))
      } finally {
        state.clearing = false
        clearing = null
      }
    })()
    return clearing
  }

  return { state, load, clear }
}
