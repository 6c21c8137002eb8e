// The owner's admin picker over a fake chat client: the keyword goes to the chat service's
// member search and only plain members whose shown name matches are offered; with the
// search off the loaded plain members are filtered locally with the reason; a group of
// thousands draws only the rows in view and the keyboard still reaches every row; the
// chosen members become admins one after another. A member muted until later is listed
// in the mute list, lifted from there, and never offered for muting again.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import GroupManageDialog from '../components/GroupManageDialog.vue'

const MEMBERS = [
  { userID: 'u1', nick: '我', role: 'Owner', nameCard: '', avatar: 'a', muteTime: 0 },
  { userID: 'u2', nick: '阿杰', role: 'Admin', nameCard: '', avatar: 'a', muteTime: 0 },
  { userID: 'u3', nick: 'Bob', role: 'Member', nameCard: '打野位', avatar: 'a', muteTime: 0 },
  { userID: 'jie99', nick: 'Zed', role: 'Member', nameCard: '', avatar: 'a', muteTime: 0 },
  { userID: 'u5', nick: '小白', role: 'Member', nameCard: '', avatar: 'a', muteTime: 0 },
]
const OFF = { list: [], cloudEnabled: false, unavailableReason: '云端搜索未开通或群成员搜索开关未开启' }
// The service's search as the stand-in answers it: id, nick or name card, any case.
const serviceSearch = (members) => async (groupId, word) => {
  const lower = word.toLowerCase()
  const list = members.filter((member) => [member.userID, member.nick, member.nameCard].some((text) => text.toLowerCase().includes(lower)))
  return { list, nextCursor: '', finished: true, totalCount: list.length, cloudEnabled: true, unavailableReason: '' }
}

const settle = async () => {
  if (vi.isFakeTimers()) await vi.runAllTimersAsync()
  else for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}
const picker = () => document.querySelector('[data-testid="group-member-picker"]')
const rows = () => [...picker().querySelectorAll('[data-member-id]')].map((row) => row.dataset.memberId)
async function type(word) {
  const field = picker().querySelector('[data-testid="group-member-picker-search"]')
  field.value = word
  field.dispatchEvent(new Event('input'))
  await vi.advanceTimersByTimeAsync(220)
  await settle()
}

async function openAdminPicker({ members = MEMBERS, search = serviceSearch(members) } = {}) {
  const chat = {
    on: () => () => {},
    getGroupProfile: vi.fn(async () => ({ groupID: 'g1', name: 'G', groupType: 'Public', role: 'Owner', memberCount: members.length })),
    getGroupMemberList: vi.fn(async (groupId, count, offset) => {
      const list = members.slice(offset, offset + count)
      return { list, nextSeq: String(offset + count), finished: offset + count >= members.length }
    }),
    getUserProfiles: vi.fn(async () => []),
    searchCloudGroupMembers: vi.fn(search),
    setGroupMemberRole: vi.fn(async () => {}),
    notifyGroupProfileUpdated: vi.fn(),
  }
  mount(GroupManageDialog, { open: true, groupId: 'g1', chat })
  await settle()
  document.querySelector('[data-testid="group-manage-admin-add"]').click()
  await settle()
  return chat
}

describe('GroupManageDialog admin picker', () => {
  afterEach(() => {
    unmountAll()
    vi.useRealTimers()
  })

  it.each([
    ['a name card', '打野', ['u3']],
    ['a nick, any case', 'bob', ['u3']],
    ['a nick', '小', ['u5']],
    // The service matches ids too; only shown names count here.
    ['an id only', 'jie', []],
    // Admins and the owner are never offered, even when the service finds them.
    ['an admin', '阿杰', []],
  ])('offers the service results matching %s among the plain members', async (_, word, shown) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const chat = await openAdminPicker()
    expect(picker().getAttribute('aria-label')).toBe('选择管理员')
    expect(rows()).toEqual(['u3', 'u5', 'jie99'])
    await type(word)
    expect(chat.searchCloudGroupMembers).toHaveBeenCalledTimes(1)
    expect(chat.searchCloudGroupMembers).toHaveBeenCalledWith('g1', word, 100, '')
    expect(rows()).toEqual(shown)
    if (!shown.length) expect(picker().querySelector('.load-state').textContent).toBe('暂无匹配成员')
  })

  it('filters the loaded plain members with the reason while the service search is off', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    await openAdminPicker({ search: async () => OFF })
    await type('JIE')
    expect(rows()).toEqual(['jie99'])
    expect(picker().querySelector('.picker-reason').textContent).toBe(OFF.unavailableReason)
    await type('阿杰')
    expect(rows()).toEqual([])
    expect(picker().querySelector('.load-state').textContent).toBe(OFF.unavailableReason)
  })

  it('draws a window of a 3,000-member group and moves along every row by keyboard', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const members = [
      { userID: 'owner', nick: '群主', role: 'Owner', nameCard: '', avatar: 'a', muteTime: 0 },
      ...Array.from({ length: 2999 }, (_, i) => ({
        userID: `m${i}`,
        nick: `成员${String(i).padStart(4, '0')}`,
        role: 'Member',
        nameCard: '',
        avatar: 'a',
        muteTime: 0,
      })),
    ]
    await openAdminPicker({ members })
    const drawn = () => [...picker().querySelectorAll('[data-row-index]')]
    expect(drawn().length).toBeGreaterThan(5)
    expect(drawn().length).toBeLessThan(40)
    expect(drawn()[0].getAttribute('aria-setsize')).toBe('2999')
    // One Tab stop among the rows.
    expect(drawn().filter((row) => row.tabIndex === 0)).toEqual([drawn()[0]])

    const list = picker().querySelector('.picker-list')
    list.scrollTo = ({ top }) => (list.scrollTop = top)
    const press = async (key) => {
      document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }))
      await settle()
    }
    drawn()[0].focus()
    await press('ArrowDown')
    expect(document.activeElement.dataset.memberId).toBe('m1')
    // The last row lies far outside the window: it is scrolled in, then focused.
    await press('End')
    expect(document.activeElement.dataset.rowIndex).toBe('2998')
    expect(document.activeElement.dataset.memberId).toBe('m2998')
    expect(drawn().length).toBeLessThan(40)
    document.activeElement.click()
    await nextTick()
    expect(picker().querySelector('[data-testid="group-member-picker-confirm"]').textContent).toContain('确认添加（1）')
  })

  it('makes each chosen member an admin, in turn', async () => {
    const chat = await openAdminPicker()
    for (const id of ['u5', 'u3']) picker().querySelector(`[data-member-id="${id}"]`).click()
    await nextTick()
    picker().querySelector('[data-testid="group-member-picker-confirm"]').click()
    await settle()
    expect(chat.setGroupMemberRole.mock.calls).toEqual([
      ['g1', 'u5', 'Admin'],
      ['g1', 'u3', 'Admin'],
    ])
  })
})

describe('GroupManageDialog Escape', () => {
  afterEach(() => unmountAll())

  const escape = async () => {
    ;(document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))
    await settle()
  }
  const button = (text) => [...document.querySelectorAll('button')].find((each) => each.textContent.trim() === text)

  it.each([
    ['查看禁言列表', false],
    ['查看管理员列表', false],
    // The focused 移除 goes with its row: the key still reaches the dialog.
    ['查看管理员列表', true],
  ])('closes the list opened by %s first, then the dialog (row removed: %s)', async (opener, removeRow) => {
    const members = MEMBERS.map((member) => ({ ...member }))
    const chat = {
      on: () => () => {},
      getGroupProfile: vi.fn(async () => ({ groupID: 'g1', name: 'G', groupType: 'Public', role: 'Owner', memberCount: members.length })),
      getGroupMemberList: vi.fn(async () => ({ list: members, nextSeq: '0', finished: true })),
      getUserProfiles: vi.fn(async () => []),
      setGroupMemberRole: vi.fn(async (groupId, id, role) => (members.find((member) => member.userID === id).role = role)),
      notifyGroupProfileUpdated: vi.fn(),
    }
    const { events } = mount(GroupManageDialog, { open: true, groupId: 'g1', chat })
    await settle()
    button(opener).focus()
    button(opener).click()
    await settle()
    if (removeRow) {
      const remove = document.querySelector('.manage-list [data-member-id="u2"] button')
      remove.focus()
      remove.click()
      await settle()
      expect(document.querySelector('.manage-list').textContent).toContain('暂无管理员')
    }
    await escape()
    expect(document.querySelector('.manage-list')).toBeNull()
    expect(events).toEqual(removeRow ? [['updated']] : [])
    await escape()
    expect(events.at(-1)).toEqual(['close'])
  })
})

describe('GroupManageDialog reloads', () => {
  afterEach(() => unmountAll())

  it.each([
    ['a group-list change', 'groupListUpdated', [{ groupID: 'g2' }], 2],
    ['a tip for this group', 'groupTipChanged', 'g1', 2],
    ['a tip for another group', 'groupTipChanged', 'g2', 1],
  ])('on %s while open', async (_, event, payload, loads) => {
    // Its transfer dialog listens too.
    const listeners = {}
    const chat = {
      on: (name, listener) => {
        ;(listeners[name] ??= new Set()).add(listener)
        return () => listeners[name].delete(listener)
      },
      getGroupProfile: vi.fn(async () => ({ groupID: 'g1', name: 'G', groupType: 'Public', role: 'Owner', memberCount: 1 })),
      getGroupMemberList: vi.fn(async () => ({ list: MEMBERS.slice(0, 1), nextSeq: '0', finished: true })),
      getUserProfiles: vi.fn(async () => []),
    }
    mount(GroupManageDialog, { open: true, groupId: 'g1', chat })
    await settle()
    for (const listener of listeners[event]) listener(payload)
    await settle()
    expect(chat.getGroupProfile).toHaveBeenCalledTimes(loads)
  })
})

describe('GroupManageDialog mute list', () => {
  afterEach(() => unmountAll())

  it('lists a member muted until later (its end in seconds, as the chat service gives it), lifts it, and never offers it for muting', async () => {
    const members = MEMBERS.map((member) => (member.userID === 'u3' ? { ...member, muteTime: Math.floor(Date.now() / 1000) + 3600 } : { ...member }))
    const chat = {
      on: () => () => {},
      getGroupProfile: vi.fn(async () => ({ groupID: 'g1', name: 'G', groupType: 'Public', role: 'Owner', memberCount: members.length })),
      getGroupMemberList: vi.fn(async () => ({ list: members.map((member) => ({ ...member })), nextSeq: '0', finished: true })),
      getUserProfiles: vi.fn(async () => []),
      muteGroupMember: vi.fn(async (groupId, id, seconds) => (members.find((member) => member.userID === id).muteTime = seconds)),
      notifyGroupProfileUpdated: vi.fn(),
    }
    mount(GroupManageDialog, { open: true, groupId: 'g1', chat })
    await settle()
    document.querySelector('[data-testid="group-manage-mute-add"]').click()
    await settle()
    expect(rows()).toEqual(['u5', 'jie99'])
    const button = (text) => [...document.querySelectorAll('button')].find((each) => each.textContent.trim() === text)
    button('取消').click()
    await settle()
    expect(picker()).toBeNull()

    button('查看禁言列表').click()
    await settle()
    const list = () => document.querySelector('.manage-list')
    expect([...list().querySelectorAll('[data-member-id]')].map((row) => row.dataset.memberId)).toEqual(['u3'])
    expect(list().querySelector('[data-member-id="u3"] .gd-meta').textContent).toMatch(/^剩余 /)
    expect(list().textContent).not.toContain('暂无禁言成员')

    list().querySelector('[data-member-id="u3"] button').click()
    await settle()
    expect(chat.muteGroupMember.mock.calls).toEqual([['g1', 'u3', 0]])
    expect(list().textContent).toContain('暂无禁言成员')
  })
})
