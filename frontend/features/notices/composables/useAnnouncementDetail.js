// The announcement detail sheet: a cached copy younger than a day at once, then the
// server's, which replaces it and marks the announcement read. "复制" copies it as text.
import { shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { announcementCopyText } from '../announcementText.js'

export function useAnnouncementDetail(store, id, { writeText = (value) => navigator.clipboard.writeText(value) } = {}) {
  const announcement = shallowRef(store.readCachedDetail(id))
  const loading = shallowRef(false)
  const error = shallowRef('')

  async function load() {
    loading.value = true
    error.value = ''
    try {
      announcement.value = await store.detail(id)
      store.markRead(announcement.value.id)
    } catch (failure) {
      if (!announcement.value) error.value = errorMessage(failure, '获取公告详情失败')
    } finally {
      loading.value = false
    }
  }

  // Answers the toast's text and whether it is a success.
  async function copy() {
    if (!announcement.value) return { ok: false, message: '内容还没加载完成' }
    try {
      await writeText(announcementCopyText(announcement.value))
      return { ok: true, message: '已复制公告内容' }
    } catch {
      return { ok: false, message: '复制失败' }
    }
  }

  return { announcement, loading, error, load, copy }
}
