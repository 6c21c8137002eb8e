// The ownership transfer over a fake chat client: the keyword goes to the chat service's
// member search and only results whose shown name matches (never the user) are offered;
// with the search off the loaded members are filtered with the reason; a slower earlier
// answer never replaces the newest; the chosen member becomes the owner.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import GroupTransferOwnerDialog from '../components/GroupTransferOwnerDialog.vue'

const MEMBERS = [
  { userID: 'u1', nick: '我', role: 'Owner', nameCard: '', muteTime: 0 },
  { userID: 'u2', nick: '阿杰', role: 'Member', nameCard: '打野位', muteTime: 0 },
  { userID: 'u3', nick: 'bob', role: 'Member', nameCard: '', muteTime: 0 },
  { userID: 'jie99', nick: 'Zed', role: 'Member', nameCard: '', muteTime: 0 },
]
const OFF = { list: [], cloudEnabled: false, unavailableReason: '云端搜索未开通或群成员搜索开关未开启' }

function setup(search) {
  const listeners = {}
  const chat = {
    members: MEMBERS,
    on: (name, listener) => ((listeners[name] = listener), () => delete listeners[name]),
    emit: (name, payload) => listeners[name]?.(payload),
    getGroupMemberList: vi.fn(async () => ({ list: chat.members, nextSeq: '0', finished: true })),
    getUserProfiles: vi.fn(async () => []),
    searchCloudGroupMembers: vi.fn(search),
    changeGroupOwner: vi.fn(async () => {}),
    notifyGroupProfileUpdated: vi.fn(),
  }
  const remarkOf = (id) => (id === 'u3' ? '老鲍' : '')
  const mounted = mount(GroupTransferOwnerDialog, { open: true, groupId: 'g1', selfId: 'u1', chat, remarkOf })
  return { chat, ...mounted }
}
const rows = () => [...document.querySelectorAll('[data-testid="group-member-picker"] [data-member-id]')].map((row) => row.dataset.memberId)
async function type(word) {
  const field = document.querySelector('[data-testid="group-member-picker-search"]')
  field.value = word
  field.dispatchEvent(new Event('input'))
  await vi.advanceTimersByTimeAsync(220)
  await vi.runAllTimersAsync()
  await nextTick()
}

describe('GroupTransferOwnerDialog', () => {
  afterEach(() => {
    unmountAll()
    vi.useRealTimers()
  })

  it.each([
    // The service matches ids too; only shown names count here.
    ['a name card', '打野', [MEMBERS[1]], ['u2']],
    ['an id only', 'jie', [MEMBERS[3]], []],
    ['the user', '我', [MEMBERS[0]], []],
    ['a remark', '老鲍', [MEMBERS[2]], ['u3']],
  ])('offers the service results matching %s by shown name', async (_, word, list, shown) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { chat } = setup(async () => ({ list, nextCursor: '', finished: true, totalCount: list.length, cloudEnabled: true, unavailableReason: '' }))
    await vi.runAllTimersAsync()
    expect(rows()).toEqual(['u2', 'u3', 'jie99'])
    await type(word)
    expect(chat.searchCloudGroupMembers).toHaveBeenCalledWith('g1', word, 100, '')
    expect(rows()).toEqual(shown)
  })

  it('filters the loaded members with the reason while the service search is off', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    setup(async () => OFF)
    await vi.runAllTimersAsync()
    await type('BO')
    expect(rows()).toEqual(['u3'])
    expect(document.querySelector('.picker-reason').textContent).toBe(OFF.unavailableReason)
    await type('nobody')
    expect(document.querySelector('[data-testid="group-member-picker"] .load-state').textContent).toBe(OFF.unavailableReason)
  })

  it('keeps the newest answer when an earlier one comes later', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const answers = {
      阿: () => new Promise((resolve) => setTimeout(() => resolve({ list: [MEMBERS[1]], cloudEnabled: true, unavailableReason: '' }), 1000)),
      bob: async () => ({ list: [MEMBERS[2]], cloudEnabled: true, unavailableReason: '' }),
    }
    setup((groupId, word) => answers[word]())
    await vi.runAllTimersAsync()
    const field = document.querySelector('[data-testid="group-member-picker-search"]')
    field.value = '阿'
    field.dispatchEvent(new Event('input'))
    await vi.advanceTimersByTimeAsync(220)
    await type('bob')
    expect(rows()).toEqual(['u3'])
  })

  it('hands the group to the member chosen from the results', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { chat, events } = setup(async () => ({ list: [MEMBERS[1]], cloudEnabled: true, unavailableReason: '' }))
    await vi.runAllTimersAsync()
    await type('阿杰')
    document.querySelector('[data-member-id="u2"]').click()
    await nextTick()
    document.querySelector('[data-testid="group-member-picker-confirm"]').click()
    await nextTick()
    const confirm = [...document.querySelectorAll('[role="alertdialog"] button')].find((button) => button.textContent.trim() === '确认转让')
    expect(document.querySelector('[role="alertdialog"]').textContent).toContain('确认将群主转让给「打野位」吗？')
    confirm.click()
    await vi.runAllTimersAsync()
    expect(chat.changeGroupOwner).toHaveBeenCalledWith('g1', 'u2')
    expect(chat.notifyGroupProfileUpdated).toHaveBeenCalledWith('g1')
    expect(events.map(([name]) => name)).toEqual(['updated'])
  })

  it.each([
    ['a tip of this group', 'groupTipChanged', 'g1', ['u2', 'jie99']],
    ['a group-list change', 'groupListUpdated', [], ['u2', 'jie99']],
    ['a tip of another group', 'groupTipChanged', 'g2', ['u2', 'u3', 'jie99']],
  ])('reads the members it loaded again on %s', async (_, event, payload, shown) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { chat } = setup(async () => OFF)
    await vi.runAllTimersAsync()
    chat.members = MEMBERS.filter((member) => member.userID !== 'u3')
    chat.emit(event, payload)
    await vi.runAllTimersAsync()
    await nextTick()
    expect(rows()).toEqual(shown)
  })
})
