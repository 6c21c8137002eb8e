/*
 * The platform announcements as the conversation list's "平台公告" entry needs them: the
 * cached list (shown at once, replaced by each answer), which ids this chat account has
 * read (the newest 200 kept), the unread count and the newest title. The list is shared
 * by every account of the page; the read ids are per chat account.
 */
import { computed, shallowRef } from 'vue'
import { StorageKeys, storage as appStorage } from '../../../app/storage.js'
import { workspaceRepository } from '../workspaceRepository.js'

export const ANNOUNCEMENT_LIST_KEY = 'announcement_list_v1'
export const ANNOUNCEMENT_READ_PREFIX = 'announcement_read_v1::'
export const READ_LIMIT = 200

const parsedList = (raw) => {
  try {
    const parsed = JSON.parse(raw ?? '')
    return Array.isArray(parsed) ? parsed : []
  } catch {
    return []
  }
}

export function createAnnouncementStore({ repository = workspaceRepository, store = appStorage } = {}) {
  const account = () => (store.get(StorageKeys.imUserId) ?? '').trim()
  const readKey = () => ANNOUNCEMENT_READ_PREFIX + account()
  const readCached = () =>
    parsedList(store.get(ANNOUNCEMENT_LIST_KEY))
      .filter((entry) => entry && typeof entry.id === 'string' && entry.id && typeof entry.title === 'string' && entry.title)
      .map(({ id, title, publishTime }) => ({ id, title, publishTime: typeof publishTime === 'string' ? publishTime : '' }))

  const list = shallowRef(readCached())
  // Raised with every newly read id, so that counts re-render.
  const readCounter = shallowRef(0)
  let refreshing = null

  const readIds = () => {
    void readCounter.value
    return new Set(parsedList(store.get(readKey())).map(String))
  }

  const unreadCount = computed(() => {
    const read = readIds()
    return list.value.filter((entry) => !read.has(entry.id)).length
  })
  const newestTitle = computed(() => list.value[0]?.title ?? '')

  // One load at a time; a failure keeps the cached list.
  function refresh() {
    if (refreshing) return refreshing
    refreshing = repository
      .announcementList()
      .then((summaries) => {
        list.value = summaries
        store.set(ANNOUNCEMENT_LIST_KEY, JSON.stringify(summaries))
      })
      .catch(() => {})
      .finally(() => (refreshing = null))
    return refreshing
  }

  function markRead(id) {
    const value = String(id ?? '').trim()
    if (!value || !account()) return
    const read = [...readIds()].filter((known) => known !== value)
    read.push(value)
    store.set(readKey(), JSON.stringify(read.slice(-READ_LIMIT)))
    readCounter.value += 1
  }

  return { list, unreadCount, newestTitle, refresh, markRead, readIds, reload: () => (list.value = readCached()) }
}

export const announcementStore = createAnnouncementStore()
