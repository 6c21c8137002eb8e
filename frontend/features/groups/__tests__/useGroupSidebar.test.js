// @vitest-environment node
// The sidebar's member pages over a fake chat client: pages are merged into one order
// (owner, admins, others by name) without repeating a member a later page repeats, and a
// reload of the same group starts from an empty list rather than skipping members it saw.
import { describe, expect, it, vi } from 'vitest'
import { useGroupSidebar } from '../composables/useGroupSidebar.js'

const member = (userID, nick, role = 'Member') => ({ userID, nick, role, nameCard: '', avatar: '', muteTime: 0 })
const PAGES = {
  0: { list: [member('u1', '乙'), member('u2', 'bob'), member('u3', '甲')], nextSeq: '3', finished: false },
  3: { list: [member('u2', 'bob'), member('u4', '管理', 'Admin'), member('u0', 'alice')], nextSeq: '6', finished: false },
  6: { list: [member('u9', '群主', 'Owner')], nextSeq: '0', finished: true },
}

function sidebar() {
  const chat = {
    getGroupProfile: vi.fn(async () => ({ groupID: 'g1', role: 'Member', memberCount: 7 })),
    getGroupMemberList: vi.fn(async (groupId, count, offset) => PAGES[offset]),
    searchCloudGroupMembers: vi.fn(),
  }
  const repository = { detail: vi.fn(async () => null) }
  return { chat, view: useGroupSidebar({ chat, repository, remarkOf: (id) => (id === 'u0' ? '阿零' : '') }) }
}
const ids = (view) => view.sortedMembers.value.map((entry) => entry.userID)

describe('useGroupSidebar member pages', () => {
  it('merges each page into the order and skips members already loaded', async () => {
    const { view } = sidebar()
    await view.load('g1')
    expect(ids(view)).toEqual(['u3', 'u1', 'u2'])
    await view.loadMore()
    expect(ids(view)).toEqual(['u4', 'u0', 'u3', 'u1', 'u2'])
    await view.loadMore()
    expect(ids(view)).toEqual(['u9', 'u4', 'u0', 'u3', 'u1', 'u2'])
    expect(view.footText.value).toBe('已加载全部成员')
  })

  it('loads every member again when the group reloads', async () => {
    const { view, chat } = sidebar()
    await view.load('g1')
    await view.loadMore()
    await view.load('g1')
    expect(chat.getGroupMemberList).toHaveBeenLastCalledWith('g1', 100, 0)
    expect(ids(view)).toEqual(['u3', 'u1', 'u2'])
  })
})

describe('useGroupSidebar member search', () => {
  it('follows the search cursor, and drops the answer for a keyword typed over', async () => {
    vi.useFakeTimers()
    try {
      const { view, chat } = sidebar()
      const pending = []
      chat.searchCloudGroupMembers.mockImplementation((groupId, word, count, cursor) => new Promise((resolve) => pending.push({ word, cursor, resolve })))
      const found = (list, nextCursor) => ({ list, nextCursor, finished: !nextCursor, totalCount: 3, cloudEnabled: true, unavailableReason: '' })
      await view.load('g1')
      view.toggleSearch()
      view.keyword.value = '乙'
      view.typed()
      await vi.advanceTimersByTimeAsync(300)
      view.keyword.value = 'bob'
      view.typed()
      pending[0].resolve(found([member('u1', '乙')], ''))
      await vi.advanceTimersByTimeAsync(300)
      expect(view.footText.value).toBe('正在搜索成员...')
      pending[1].resolve(found([member('u2', 'bob'), member('u5', 'bobby')], 'n2'))
      await vi.advanceTimersByTimeAsync(0)
      view.nearEnd()
      view.nearEnd()
      pending[2].resolve(found([member('u5', 'bobby'), member('u6', 'bobo')], ''))
      await vi.advanceTimersByTimeAsync(0)
      expect(pending.map(({ word, cursor }) => [word, cursor])).toEqual([
        ['乙', ''],
        ['bob', ''],
        ['bob', 'n2'],
      ])
      expect(view.shownList.value.map((entry) => entry.userID)).toEqual(['u2', 'u5', 'u6'])
      expect(view.footText.value).toBe('共找到 3 位成员')
    } finally {
      vi.useRealTimers()
    }
  })
})
