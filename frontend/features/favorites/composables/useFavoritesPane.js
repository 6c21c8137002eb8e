/*
 * The message favourites: counts and filter chips, pages of 20 (a filter change reloads
 * from the first), the senders' chat nicks asked once per sender, the selected row's
 * detail with copy, preview, voice and save-as, forwarding and deleting.
 */
import { computed, ref, shallowRef, watch } from 'vue'
import { FORWARD_FAVORITE_EVENT, raisePageEvent } from '../../../app/events.js'
import { toast as defaultToast } from '../../../app/ui/toast.js'
import { errorMessage } from '../../../api/envelope.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { FAVORITE_FILTERS, copyFailed, copyText, favoriteCounts, mediaAddress, posterAddress } from '../favoriteRecords.js'
import { FAVORITES_PAGE_SIZE } from '../favoritesRepository.js'

export const COPY_FAILED_TEXT = '内容转存失败，暂时无法打开'

/**
 * deps: repository (page, counts, delete), profiles(ids) -> [{userID, nick, avatar}],
 * preview ({openImagePreview, openVideoPreview}), download ({requestFileDownload}),
 * clipboard ({writeText}), toast, raise(event, detail), createAudio(src) -> HTMLAudioElement.
 */
export function useFavoritesPane(deps) {
  const { repository, profiles, preview, download } = deps
  const toast = deps.toast ?? defaultToast
  const raise = deps.raise ?? raisePageEvent
  const clipboard = deps.clipboard ?? globalThis.navigator?.clipboard
  const createAudio = deps.createAudio ?? ((src) => new Audio(src))

  const counts = ref(favoriteCounts(null))
  const filterId = ref('all')
  const filter = computed(() => FAVORITE_FILTERS.find((entry) => entry.id === filterId.value) ?? FAVORITE_FILTERS[0])
  const list = usePagedList({
    pageSize: FAVORITES_PAGE_SIZE,
    loadPage: (pageNum, pageSize) => repository.page({ pageNum, pageSize, elemType: filter.value.elemType }),
  })
  const selectedId = ref('')
  const selected = computed(() => list.rows.value.find((row) => row.id === selectedId.value) ?? list.rows.value[0] ?? null)
  const deleting = ref('')
  const nicks = shallowRef(new Map()) // user id -> { nick, avatar }
  const asked = new Set()
  const playing = ref('')
  let audio = null

  async function loadCounts() {
    try {
      counts.value = await repository.counts()
    } catch (error) {
      toast.error(errorMessage(error, '获取收藏统计失败'))
    }
  }
  const firstPage = () => list.reload().catch((error) => toast.error(errorMessage(error, '获取收藏失败')))
  const refresh = () => Promise.all([loadCounts(), firstPage()])
  const loadMore = () => list.loadMore().catch((error) => toast.error(errorMessage(error, '获取收藏失败')))

  function setFilter(id) {
    if (id === filterId.value) return
    filterId.value = id
    selectedId.value = ''
    firstPage()
  }

  // Each sender once, however many rows and pages name them.
  watch(list.rows, async (rows) => {
    const ids = [...new Set(rows.map((row) => row.fromUserId).filter((id) => id && !asked.has(id)))]
    if (!ids.length) return
    ids.forEach((id) => asked.add(id))
    try {
      const found = await profiles(ids)
      const next = new Map(nicks.value)
      for (const profile of found ?? []) if (profile?.userID) next.set(profile.userID, { nick: profile.nick ?? '', avatar: profile.avatar ?? '' })
      nicks.value = next
    } catch {
      // the names kept with the favourites stand in
    }
  })
  const nickOf = (favorite) => nicks.value.get(favorite.fromUserId)?.nick ?? ''
  const avatarOf = (favorite) => nicks.value.get(favorite.fromUserId)?.avatar || favorite.fromAvatar

  async function remove(favorite) {
    if (deleting.value) return
    deleting.value = favorite.id
    try {
      await repository.delete(favorite.id)
      list.rows.value = list.rows.value.filter((row) => row.id !== favorite.id)
      list.total.value = Math.max(0, list.total.value - 1)
      const key = FAVORITE_FILTERS.find((entry) => entry.elemType === favorite.elemType)?.countKey
      const next = { ...counts.value, total: Math.max(0, counts.value.total - 1) }
      if (key) next[key] = Math.max(0, next[key] - 1)
      counts.value = next
      if (selectedId.value === favorite.id) selectedId.value = ''
      toast.success('已取消收藏')
    } catch (error) {
      toast.error(errorMessage(error, '删除收藏失败'))
    } finally {
      deleting.value = ''
    }
  }

  const forward = (favorite) => favorite?.id && raise(FORWARD_FAVORITE_EVENT, { favorites: [favorite] })

  async function copy(favorite) {
    const value = copyText(favorite)
    if (!value) return toast.info('当前收藏暂无可复制文本')
    try {
      await clipboard.writeText(value)
      toast.success('已复制')
    } catch {
      toast.error('复制失败')
    }
  }

  // Opening anything of a favourite whose copy failed is refused.
  const refused = (favorite) => copyFailed(favorite) && (toast.warning(COPY_FAILED_TEXT), true)

  function openPreview(favorite) {
    if (refused(favorite)) return
    const src = mediaAddress(favorite)
    if (favorite.elemType === 3) {
      if (!src) return toast.info('当前图片预览不可用')
      return preview.openImagePreview({ src, title: favorite.fileName || '图片' })
    }
    if (!src) return toast.info('当前视频预览不可用')
    preview.openVideoPreview({ src, poster: posterAddress(favorite), title: favorite.fileName || '视频' })
  }

  function stopVoice() {
    audio?.pause()
    audio = null
    playing.value = ''
  }
  function toggleVoice(favorite) {
    if (playing.value === favorite.id) return stopVoice()
    if (refused(favorite)) return
    const src = mediaAddress(favorite)
    if (!src) return toast.info('当前语音预览不可用')
    stopVoice()
    audio = createAudio(src)
    playing.value = favorite.id
    audio.addEventListener?.('ended', stopVoice)
    Promise.resolve(audio.play?.()).catch(() => {
      stopVoice()
      toast.error('语音播放失败')
    })
  }

  function saveAs(favorite) {
    if (refused(favorite)) return
    const url = mediaAddress(favorite)
    if (!url) return toast.info('当前文件另存为不可用')
    download.requestFileDownload({ url, fileName: favorite.fileName || '文件', fileSize: favorite.fileSize })
  }

  return {
    counts,
    filterId,
    filter,
    filters: FAVORITE_FILTERS,
    rows: list.rows,
    total: list.total,
    loading: list.loading,
    finished: list.finished,
    error: list.error,
    selected,
    selectedId,
    deleting,
    playing,
    nickOf,
    avatarOf,
    refresh,
    loadMore,
    setFilter,
    remove,
    forward,
    copy,
    openPreview,
    toggleVoice,
    stopVoice,
    saveAs,
  }
}
