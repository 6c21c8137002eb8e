// The announcement list sheet: the cached list and banners at once, then both loaded
// together. A list failure shows only while nothing is cached; a banner failure is
// ignored. Announcements that are banners are left out of the list below them.
import { computed, onBeforeUnmount, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'

export const BANNER_INTERVAL_MS = 4200

export function useAnnouncementList(store, { interval = BANNER_INTERVAL_MS } = {}) {
  const loading = shallowRef(false)
  const error = shallowRef('')

  const bannerIds = computed(() => new Set(store.banners.value.map((banner) => banner.id)))
  const items = computed(() => store.list.value.filter((entry) => !bannerIds.value.has(entry.id)))
  const banners = computed(() => store.banners.value)
  const unread = computed(() => {
    const read = store.readIds()
    return new Set(store.list.value.filter((entry) => !read.has(entry.id)).map((entry) => entry.id))
  })
  const empty = computed(() => items.value.length === 0 && banners.value.length === 0)

  async function load() {
    loading.value = true
    error.value = ''
    const [listAnswer] = await Promise.allSettled([store.loadList(), store.loadBanners()])
    loading.value = false
    if (listAnswer.status === 'rejected' && store.list.value.length === 0) error.value = errorMessage(listAnswer.reason, '获取公告失败')
  }

  // The carousel turns while it has two banners or more and the pointer is elsewhere.
  const bannerIndex = shallowRef(0)
  const hovered = shallowRef(false)
  const shownBanner = computed(() => banners.value[Math.min(bannerIndex.value, banners.value.length - 1)] ?? null)
  const timer = setInterval(() => {
    if (banners.value.length < 2 || hovered.value) return
    bannerIndex.value = (bannerIndex.value + 1) % banners.value.length
  }, interval)
  onBeforeUnmount(() => clearInterval(timer))

  return {
    loading,
    error,
    items,
    banners,
    unread,
    empty,
    load,
    bannerIndex,
    shownBanner,
    hovered,
    showBanner: (index) => (bannerIndex.value = index),
  }
}
