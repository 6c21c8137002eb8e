/*
 * The platform announcements with their caches: the list (shown at once, replaced by
 * each answer), each announcement's detail (valid for a day), the banners, and which ids
 * this chat account has read (the newest 200 kept). The list, details and banners are
 * shared by every account of the page; the read ids are per chat account. The
 * conversation list's "平台公告" entry, the announcement sheets and the market's banner
 * carousel all read this one store.
 */
import { computed, shallowRef } from 'vue'
import { serverTime } from '../../../api/envelope.js'
import { StorageKeys, storage as appStorage } from '../../../app/storage.js'
import { workspaceRepository } from '../workspaceRepository.js'

export const ANNOUNCEMENT_LIST_KEY = 'announcement_list_v1'
export const ANNOUNCEMENT_DETAIL_PREFIX = 'announcement_detail_v1_'
export const ANNOUNCEMENT_BANNER_KEY = 'announcement_banner_v1'
export const ANNOUNCEMENT_READ_PREFIX = 'announcement_read_v1::'
export const READ_LIMIT = 200
export const DETAIL_TTL_MS = 86_400_000

const parsedJson = (raw) => {
  try {
    return JSON.parse(raw ?? '')
  } catch {
    return null
  }
}
const parsedList = (raw) => {
  const parsed = parsedJson(raw)
  return Array.isArray(parsed) ? parsed : []
}
const filled = (value) => typeof value === 'string' && value !== ''
const textOr = (value) => (typeof value === 'string' ? value : '')
// The list keeps its times as ISO texts, whatever zone the server wrote them in.
const isoTime = (value) => {
  const ms = serverTime(value)
  return ms === null ? '' : new Date(ms).toISOString()
}

export function createAnnouncementStore({ repository = workspaceRepository, store = appStorage, now = Date.now } = {}) {
  const account = () => (store.get(StorageKeys.imUserId) ?? '').trim()
  const readKey = () => ANNOUNCEMENT_READ_PREFIX + account()

  const readCachedList = () =>
    parsedList(store.get(ANNOUNCEMENT_LIST_KEY))
      .filter((entry) => entry && filled(entry.id) && filled(entry.title))
      .map(({ id, title, publishTime }) => ({ id, title, publishTime: textOr(publishTime) }))

  const readCachedBanners = () =>
    parsedList(store.get(ANNOUNCEMENT_BANNER_KEY))
      .filter((entry) => entry && filled(entry.id) && filled(entry.title) && filled(entry.coverUrl))
      .map(({ id, title, coverUrl }) => ({ id, title, coverUrl }))

  const list = shallowRef(readCachedList())
  const banners = shallowRef(readCachedBanners())
  // Raised with every newly read id, so that lists and counts re-render.
  const readCounter = shallowRef(0)
  let refreshing = null
  let loadingBanners = null

  const readIds = () => {
    void readCounter.value
    return new Set(parsedList(store.get(readKey())).map(String))
  }

  const unreadCount = computed(() => {
    const read = readIds()
    return list.value.filter((entry) => !read.has(entry.id)).length
  })
  const newestTitle = computed(() => list.value[0]?.title ?? '')

  // One load at a time; a failure keeps the cached list. `refresh` swallows it for the
  // entry's background load, `loadList` hands it to the list sheet.
  function loadList() {
    if (refreshing) return refreshing
    refreshing = repository
      .announcementList()
      .then((answer) => {
        const summaries = answer.map((entry) => ({ ...entry, publishTime: isoTime(entry.publishTime) }))
        list.value = summaries
        store.set(ANNOUNCEMENT_LIST_KEY, JSON.stringify(summaries))
        return summaries
      })
      .finally(() => (refreshing = null))
    return refreshing
  }
  const refresh = () => loadList().catch(() => {})

  // A banner list that failed to load keeps the cached one.
  function loadBanners() {
    if (loadingBanners) return loadingBanners
    loadingBanners = repository
      .announcementBanners()
      .then((found) => {
        banners.value = found
        store.set(ANNOUNCEMENT_BANNER_KEY, JSON.stringify(found))
        return found
      })
      .finally(() => (loadingBanners = null))
    return loadingBanners
  }

  const detailKey = (id) => ANNOUNCEMENT_DETAIL_PREFIX + String(id ?? '').trim()

  // The cached announcement while it is valid; an expired or unreadable one is removed.
  function readCachedDetail(id) {
    const key = detailKey(id)
    const raw = store.get(key)
    if (raw === null || raw === undefined) return null
    const cached = parsedJson(raw)
    const cachedAt = Number(cached?.cachedAt)
    const age = now() - cachedAt
    if (!cached || !filled(cached.id) || !filled(cached.contentHtml) || !Number.isFinite(cachedAt) || age < 0 || age > DETAIL_TTL_MS) {
      store.remove(key)
      return null
    }
    return { id: cached.id, title: textOr(cached.title), publishTime: textOr(cached.publishTime), html: cached.contentHtml }
  }

  async function detail(id) {
    const found = await repository.announcementDetail(id)
    const announcement = { ...found, id: found.id || String(id) }
    store.set(
      detailKey(announcement.id),
      JSON.stringify({
        id: announcement.id,
        title: announcement.title,
        publishTime: announcement.publishTime,
        contentHtml: announcement.html,
        cachedAt: now(),
      }),
    )
    return announcement
  }

  function markRead(id) {
    const value = String(id ?? '').trim()
    if (!value || !account()) return
    const before = readIds()
    const read = [...before].filter((known) => known !== value)
    read.push(value)
    store.set(readKey(), JSON.stringify(read.slice(-READ_LIMIT)))
    if (!before.has(value)) readCounter.value += 1
  }

  return {
    list,
    banners,
    readCounter,
    unreadCount,
    newestTitle,
    readCachedList,
    readCachedBanners,
    readCachedDetail,
    loadList,
    refresh,
    loadBanners,
    detail,
    markRead,
    readIds,
    reload() {
      list.value = readCachedList()
      banners.value = readCachedBanners()
    },
  }
}

export const announcementStore = createAnnouncementStore()
