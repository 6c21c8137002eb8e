// @vitest-environment node
// The announcements the conversation list's entry and the notice sheets show: the cached
// list at once, the unread count of this chat account, the newest title, the read ids'
// limit, the details valid for a day and the banners.
import { describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import {
  ANNOUNCEMENT_BANNER_KEY,
  ANNOUNCEMENT_DETAIL_PREFIX,
  ANNOUNCEMENT_LIST_KEY,
  ANNOUNCEMENT_READ_PREFIX,
  DETAIL_TTL_MS,
  createAnnouncementStore,
} from '../stores/announcementStore.js'

const summaries = (...ids) => ids.map((id) => ({ id, title: `公告 ${id}`, publishTime: '' }))

describe('the announcement store', () => {
  it('shows the cached list at once, then the answer; a failure keeps the list', async () => {
    const store = memoryStorage({ im_user_id: 'me', [ANNOUNCEMENT_LIST_KEY]: JSON.stringify([...summaries('2', '1'), { id: '', title: 'x' }, 'junk']) })
    const repository = { announcementList: vi.fn(async () => summaries('3', '2', '1')) }
    const announcements = createAnnouncementStore({ repository, store })
    expect([announcements.newestTitle.value, announcements.unreadCount.value]).toEqual(['公告 2', 2])
    await announcements.refresh()
    expect([announcements.newestTitle.value, announcements.unreadCount.value]).toEqual(['公告 3', 3])
    expect(JSON.parse(store.get(ANNOUNCEMENT_LIST_KEY))).toHaveLength(3)
    repository.announcementList.mockRejectedValueOnce(new Error('down'))
    await announcements.refresh()
    expect(announcements.list.value).toHaveLength(3)
  })

  it('counts what this account has not read; the 201st read id drops the oldest', async () => {
    const store = memoryStorage({ im_user_id: 'me' })
    const announcements = createAnnouncementStore({ repository: { announcementList: async () => summaries('1', '2') }, store })
    await announcements.refresh()
    announcements.markRead('1')
    expect(announcements.unreadCount.value).toBe(1)
    for (let i = 0; i < 200; i++) announcements.markRead(`x${i}`)
    expect(JSON.parse(store.get(`${ANNOUNCEMENT_READ_PREFIX}me`))).toHaveLength(200)
    expect(announcements.unreadCount.value).toBe(2)
  })

  it('drops the oldest read id past 200, which then shows as unread again; reading again raises no count', async () => {
    const store = memoryStorage({ im_user_id: 'me' })
    const announcements = createAnnouncementStore({ repository: { announcementList: async () => summaries('1') }, store })
    await announcements.refresh()
    announcements.markRead('1')
    const counter = announcements.readCounter.value
    announcements.markRead('1')
    expect(announcements.readCounter.value).toBe(counter)
    for (let i = 0; i < 199; i++) announcements.markRead(`x${i}`)
    expect(announcements.readIds().has('1')).toBe(true)
    announcements.markRead('x199')
    expect([announcements.readIds().has('1'), announcements.unreadCount.value]).toEqual([false, 1])
  })

  const HOUR = 3_600_000
  it.each([
    ['an hour old', HOUR, true],
    ['just under a day', DETAIL_TTL_MS - 1, true],
    ['25 hours old', 25 * HOUR, false],
    ['from the future (clock moved back)', -HOUR, false],
  ])('a cached detail %s is shown first: %s', (_, age, shown) => {
    const now = 1_800_000_000_000
    const key = `${ANNOUNCEMENT_DETAIL_PREFIX}9`
    const store = memoryStorage({ [key]: JSON.stringify({ id: '9', title: 'T', publishTime: '', contentHtml: '<p>x</p>', cachedAt: now - age }) })
    const announcements = createAnnouncementStore({ repository: {}, store, now: () => now })
    expect(announcements.readCachedDetail('9')?.html ?? null).toBe(shown ? '<p>x</p>' : null)
    expect(store.map.has(key)).toBe(shown)
  })

  it('stores a loaded detail with its time, and keeps the cached banners when loading them fails', async () => {
    const now = 1_800_000_000_000
    const store = memoryStorage({
      [ANNOUNCEMENT_BANNER_KEY]: JSON.stringify([
        { id: '1', title: 'B', coverUrl: 'https://c.test/b.png' },
        { id: '2', title: 'no cover' },
      ]),
    })
    const repository = {
      announcementDetail: async (id) => ({ id, title: 'T', publishTime: '2026-03-01 10:00:00', html: '<p>正文</p>' }),
      announcementBanners: vi.fn(async () => {
        throw new Error('down')
      }),
    }
    const announcements = createAnnouncementStore({ repository, store, now: () => now })
    await announcements.detail('7')
    expect(JSON.parse(store.get(`${ANNOUNCEMENT_DETAIL_PREFIX}7`))).toEqual({
      id: '7',
      title: 'T',
      publishTime: '2026-03-01 10:00:00',
      contentHtml: '<p>正文</p>',
      cachedAt: now,
    })
    expect(announcements.banners.value.map((banner) => banner.id)).toEqual(['1'])
    await expect(announcements.loadBanners()).rejects.toThrow('down')
    expect(announcements.banners.value.map((banner) => banner.id)).toEqual(['1'])
  })

  it('keeps the list times as ISO texts, a server time read as UTC+08:00', async () => {
    const store = memoryStorage()
    const repository = {
      announcementList: async () => [
        { id: '1', title: 'A', publishTime: '2026-03-01 10:00:00' },
        { id: '2', title: 'B', publishTime: 'soon' },
      ],
    }
    await createAnnouncementStore({ repository, store }).refresh()
    expect(JSON.parse(store.get(ANNOUNCEMENT_LIST_KEY)).map((entry) => entry.publishTime)).toEqual(['2026-03-01T02:00:00.000Z', ''])
  })
})
