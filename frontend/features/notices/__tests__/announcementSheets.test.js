// @vitest-environment node
// The announcement sheets' behaviour without mounting their templates: banners are not
// listed twice, a failure shows only while nothing is cached, a stale detail waits for
// the server, and the copy is text.
import { describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { ANNOUNCEMENT_DETAIL_PREFIX, createAnnouncementStore } from '../../workspace/stores/announcementStore.js'
import { useAnnouncementDetail } from '../composables/useAnnouncementDetail.js'
import { useAnnouncementList } from '../composables/useAnnouncementList.js'

const summaries = (...ids) => ids.map((id) => ({ id, title: `公告 ${id}`, publishTime: '' }))
const inScope = (run) => {
  const scope = effectScope()
  const answer = scope.run(run)
  return { ...answer, stop: () => scope.stop() }
}

describe('the announcement list', () => {
  it('leaves banners out of the list and marks unread items', async () => {
    const store = createAnnouncementStore({
      store: memoryStorage({ im_user_id: 'me' }),
      repository: {
        announcementList: async () => summaries('3', '2', '1'),
        announcementBanners: async () => [
          { id: '3', title: '公告 3', coverUrl: 'https://c.test/3.png' },
          { id: '9', title: '横幅 9', coverUrl: 'https://c.test/9.png' },
        ],
      },
    })
    store.markRead('1')
    const list = inScope(() => useAnnouncementList(store))
    await list.load()
    expect(list.items.value.map((item) => item.id)).toEqual(['2', '1'])
    expect(list.banners.value.map((banner) => banner.id)).toEqual(['3', '9'])
    expect([...list.unread.value]).toEqual(['3', '2'])
    list.stop()
  })

  it('shows a list failure only while nothing is cached, and ignores a banner failure', async () => {
    const down = async () => {
      throw new Error('公告服务维护中')
    }
    const empty = createAnnouncementStore({ store: memoryStorage(), repository: { announcementList: down, announcementBanners: down } })
    const failing = inScope(() => useAnnouncementList(empty))
    await failing.load()
    expect(failing.error.value).toBe('公告服务维护中')
    failing.stop()

    const cached = createAnnouncementStore({
      store: memoryStorage({ announcement_list_v1: JSON.stringify(summaries('1')) }),
      repository: { announcementList: down, announcementBanners: down },
    })
    const kept = inScope(() => useAnnouncementList(cached))
    await kept.load()
    expect([kept.error.value, kept.items.value.length]).toEqual(['', 1])
    kept.stop()
  })

  it('turns the banners every interval while there are two and the pointer is away', async () => {
    vi.useFakeTimers()
    try {
      const store = createAnnouncementStore({
        store: memoryStorage({ announcement_banner_v1: JSON.stringify(['a', 'b'].map((id) => ({ id, title: id, coverUrl: `https://c.test/${id}` }))) }),
        repository: {},
      })
      const list = inScope(() => useAnnouncementList(store, { interval: 100 }))
      vi.advanceTimersByTime(100)
      expect(list.shownBanner.value.id).toBe('b')
      list.hovered.value = true
      vi.advanceTimersByTime(300)
      expect(list.shownBanner.value.id).toBe('b')
      list.stop()
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('the announcement detail', () => {
  const now = 1_800_000_000_000
  const cachedAt = (age) => ({
    [`${ANNOUNCEMENT_DETAIL_PREFIX}5`]: JSON.stringify({ id: '5', title: '旧', publishTime: '', contentHtml: '<p>旧</p>', cachedAt: now - age }),
  })

  it('waits for the server over a 25-hour-old copy, then marks the announcement read', async () => {
    let answer
    const pending = new Promise((resolve) => (answer = resolve))
    const store = createAnnouncementStore({
      store: memoryStorage({ im_user_id: 'me', ...cachedAt(25 * 3_600_000) }),
      repository: { announcementDetail: () => pending },
      now: () => now,
    })
    const detail = useAnnouncementDetail(store, '5', { writeText: vi.fn() })
    expect(detail.announcement.value).toBeNull()
    expect(await detail.copy()).toEqual({ ok: false, message: '内容还没加载完成' })
    const loading = detail.load()
    expect(detail.loading.value).toBe(true)
    answer({ id: '5', title: '新', publishTime: '', html: '<p>新 &amp; 改</p>' })
    await loading
    expect([detail.announcement.value.title, store.readIds().has('5')]).toEqual(['新', true])
  })

  it('keeps a fresh copy when the load fails, and copies text, never markup', async () => {
    const writeText = vi.fn(async () => {})
    const store = createAnnouncementStore({
      store: memoryStorage({ im_user_id: 'me', ...cachedAt(3_600_000) }),
      repository: {
        announcementDetail: async () => {
          throw new Error('公告不存在')
        },
      },
      now: () => now,
    })
    const detail = useAnnouncementDetail(store, '5', { writeText })
    await detail.load()
    expect([detail.announcement.value.title, detail.error.value, store.readIds().has('5')]).toEqual(['旧', '', false])
    expect(await detail.copy()).toEqual({ ok: true, message: '已复制公告内容' })
    expect(writeText).toHaveBeenCalledWith('旧\n旧')
    writeText.mockRejectedValueOnce(new Error('denied'))
    expect(await detail.copy()).toEqual({ ok: false, message: '复制失败' })
  })
})
