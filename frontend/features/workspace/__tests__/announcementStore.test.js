// The announcements the conversation list's entry shows: the cached list at once, the
// unread count of this chat account, the newest title, the read ids' limit.
import { describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { ANNOUNCEMENT_LIST_KEY, ANNOUNCEMENT_READ_PREFIX, createAnnouncementStore } from '../stores/announcementStore.js'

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
})
