// The sidebar over a fake chat client and repository: a saved notice goes to the chat
// service as its cut and tells the group's other open views, which reload; names and
// notices are text; with cloud search off the loaded members are filtered locally.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { createEmitter } from '../../../session/emitter.js'
import { mount, unmountAll } from '../../../test/mount.js'
import GroupChatSidebar from '../components/GroupChatSidebar.vue'

afterEach(unmountAll)
const settle = async () => {
  for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}

function fakes({ cloud = true } = {}) {
  const events = createEmitter({ name: 'chat' })
  const members = [
    { userID: 'u1', nick: '<b>群主</b>', role: 'Owner', nameCard: '', avatar: '', muteTime: 0 },
    { userID: 'u2', nick: '阿杰', role: 'Member', nameCard: '', avatar: '', muteTime: 0 },
    { userID: 'u3', nick: 'bob', role: 'Member', nameCard: '', avatar: '', muteTime: 0 },
  ]
  const chat = {
    on: events.on,
    notifyGroupProfileUpdated: vi.fn((id) => events.emit('groupProfileUpdated', id)),
    getGroupProfile: vi.fn(async () => ({ groupID: 'g1', name: 'G', role: 'Owner', notice: '<img src=x onerror=alert(1)>', introduction: '', memberCount: 3 })),
    getGroupMemberList: vi.fn(async () => ({ list: members, nextSeq: '0', finished: true })),
    searchCloudGroupMembers: vi.fn(async () =>
      cloud
        ? { list: [members[1]], nextCursor: '', finished: true, totalCount: 1, cloudEnabled: true, unavailableReason: '' }
        : { list: [], cloudEnabled: false, unavailableReason: '云端搜索未开通或群成员搜索开关未开启' },
    ),
    updateGroupProfile: vi.fn(async () => {}),
  }
  const repository = {
    detail: vi.fn(async () => ({ groupNo: '100001', inviteUrl: 'javascript:alert(1)', notification: '', introduction: '' })),
    saveNotice: vi.fn(async (id, text) => ({ text, imSummary: `${text.slice(0, 3)}…` })),
    saveIntroduction: vi.fn(),
  }
  return { chat, repository }
}

describe('GroupChatSidebar', () => {
  it('shows names and notices as text, orders members and draws no QR row for a non-http link', async () => {
    const { chat, repository } = fakes()
    const { root } = mount(GroupChatSidebar, { groupId: 'g1', chat, repository })
    await settle()
    expect(root.querySelector('img[src="x"]')).toBeNull()
    expect(root.querySelector('b')).toBeNull()
    expect(root.querySelector('[data-testid="group-sidebar-notice-text"]').textContent).toBe('<img src=x onerror=alert(1)>')
    expect([...root.querySelectorAll('[data-member-id]')].map((row) => row.dataset.memberId)).toEqual(['u1', 'u2', 'u3'])
    expect(root.querySelector('[data-testid="group-sidebar-qr"]')).toBeNull()
  })

  it('saves the notice, sets the chat service to its cut, and every open view of the group reloads', async () => {
    const { chat, repository } = fakes()
    const first = mount(GroupChatSidebar, { groupId: 'g1', chat, repository })
    mount(GroupChatSidebar, { groupId: 'g1', chat, repository })
    await settle()
    const loads = chat.getGroupProfile.mock.calls.length
    first.root.querySelector('[data-testid="group-sidebar-notice"]').click()
    await nextTick()
    document.querySelector('[data-testid="group-profile-detail-edit"]').click()
    await nextTick()
    const area = document.querySelector('[data-testid="group-profile-detail-input"]')
    area.value = '  今晚八点开黑  '
    area.dispatchEvent(new Event('input'))
    await nextTick()
    document.querySelector('[data-testid="group-profile-detail-save"]').click()
    await settle()
    expect(repository.saveNotice).toHaveBeenCalledWith('g1', '今晚八点开黑')
    expect(chat.updateGroupProfile).toHaveBeenCalledWith({ groupID: 'g1', notification: '今晚八…' })
    expect(chat.notifyGroupProfileUpdated).toHaveBeenCalledWith('g1')
    expect(chat.getGroupProfile.mock.calls.length).toBe(loads + 2)
  })

  it('filters the loaded members when the service has cloud search off', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      const { chat, repository } = fakes({ cloud: false })
      const { root } = mount(GroupChatSidebar, { groupId: 'g1', chat, repository })
      await vi.runAllTimersAsync()
      root.querySelector('[data-testid="group-sidebar-search-toggle"]').click()
      await nextTick()
      const field = root.querySelector('[data-testid="group-sidebar-search"]')
      field.value = 'BO'
      field.dispatchEvent(new Event('input'))
      await vi.advanceTimersByTimeAsync(220)
      await vi.runAllTimersAsync()
      await nextTick()
      expect(root.querySelector('.side-reason').textContent).toBe('云端搜索未开通或群成员搜索开关未开启')
      expect([...root.querySelectorAll('[data-member-id]')].map((row) => row.dataset.memberId)).toEqual(['u3'])
    } finally {
      vi.useRealTimers()
    }
  })

  it('keeps its row elements while scrolling and shows in each the member now at that place', async () => {
    vi.stubGlobal('requestAnimationFrame', (fn) => setTimeout(fn, 0))
    try {
      const { chat, repository } = fakes()
      const many = Array.from({ length: 300 }, (_, i) => ({
        userID: `m${i}`,
        nick: `成员${String(i).padStart(3, '0')}`,
        role: 'Member',
        nameCard: '',
        avatar: '',
        muteTime: 0,
      }))
      chat.getGroupMemberList.mockImplementation(async () => ({ list: many, nextSeq: '0', finished: true }))
      const { root } = mount(GroupChatSidebar, { groupId: 'g1', chat, repository })
      await settle()
      const list = root.querySelector('[data-testid="group-sidebar-members"]')
      const rows = () => [...list.querySelectorAll('[data-member-id]')]
      const before = rows()
      expect(before[0].dataset.memberId).toBe('m0')
      list.scrollTop = 40 * 150
      list.dispatchEvent(new Event('scroll'))
      await settle()
      const after = rows()
      // The elements drawn before hold the members of the moved window (the overscan above
      // adds a few), each with its own name.
      expect(after.slice(0, before.length).every((row, i) => row === before[i])).toBe(true)
      const first = Number(after[0].dataset.rowIndex)
      expect(first).toBeGreaterThan(100)
      for (const row of after) {
        const member = many[Number(row.dataset.rowIndex)]
        expect(row.dataset.memberId).toBe(member.userID)
        expect(row.querySelector('.side-name').textContent).toBe(member.nick)
        expect(row.querySelector('.side-avatar').getAttribute('aria-label')).toBe(`查看 ${member.nick} 的资料`)
      }
    } finally {
      vi.unstubAllGlobals()
    }
  })
})
