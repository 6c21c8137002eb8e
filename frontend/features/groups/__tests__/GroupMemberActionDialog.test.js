// @vitest-environment happy-dom
// The invite and remove dialog while members change elsewhere: a tip of this group or a
// group-list change reads the people again, keeps the keyword and drops only the choices no
// longer possible; a tip of another group changes nothing.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import GroupMemberActionDialog from '../components/GroupMemberActionDialog.vue'

afterEach(unmountAll)

const settle = async () => {
  for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}
const rows = () => [...document.querySelectorAll('[data-testid="group-member-action-dialog"] [data-person-id]')]
const ids = () => rows().map((row) => row.dataset.personId)
const chosenIds = () =>
  rows()
    .filter((row) => row.getAttribute('aria-selected') === 'true')
    .map((row) => row.dataset.personId)
const row = (id) => rows().find((entry) => entry.dataset.personId === id)

function fakeChat(members) {
  const listeners = {}
  const chat = {
    members,
    on: (name, listener) => ((listeners[name] = listener), () => delete listeners[name]),
    emit: (name, payload) => listeners[name]?.(payload),
    getGroupMemberList: vi.fn(async () => ({ list: chat.members, nextSeq: '0', finished: true })),
    getGroupMemberProfiles: vi.fn(async (_, wanted) => chat.members.filter((member) => wanted.includes(member.userID))),
    getUserProfiles: vi.fn(async () => []),
  }
  return chat
}

const plain = (userID, nick) => ({ userID, nick, role: 'Member' })
const friends = [
  { imUserId: 'u2', nickname: '阿杰' },
  { imUserId: 'u3', nickname: '阿星' },
]

describe('the member action dialog while members change', () => {
  it.each([
    ['a tip of this group', 'groupTipChanged', 'g1', true],
    ['a group-list change', 'groupListUpdated', [{ groupID: 'g9' }], true],
    ['a tip of another group', 'groupTipChanged', 'g2', false],
  ])('remove: %s', async (_, event, payload, reloads) => {
    const chat = fakeChat([plain('u2', '阿杰'), plain('u3', '阿星'), plain('u4', '阿飞')])
    mount(GroupMemberActionDialog, { open: true, mode: 'remove', groupId: 'g1', chat })
    await settle()
    row('u2').click()
    row('u3').click()
    const search = document.querySelector('[data-testid="group-member-action-search"]')
    search.value = '阿'
    search.dispatchEvent(new Event('input'))
    await nextTick()
    // u3 left and u5 joined meanwhile.
    chat.members = [plain('u2', '阿杰'), plain('u4', '阿飞'), plain('u5', '阿木')]
    chat.emit(event, payload)
    await settle()
    expect(new Set(ids())).toEqual(new Set(reloads ? ['u2', 'u4', 'u5'] : ['u2', 'u3', 'u4']))
    expect(chosenIds()).toEqual(reloads ? ['u2'] : ['u2', 'u3'])
    expect(search.value).toBe('阿')
  })

  it('invite: a friend who joined meanwhile reads 已在群 and leaves the choices', async () => {
    const chat = fakeChat([plain('u1', '我')])
    mount(GroupMemberActionDialog, { open: true, mode: 'invite', groupId: 'g1', chat, loadFriends: async () => friends })
    await settle()
    row('u2').click()
    row('u3').click()
    chat.members = [plain('u1', '我'), plain('u3', '阿星')]
    chat.emit('groupTipChanged', 'g1')
    await settle()
    expect(row('u3').textContent).toContain('已在群')
    expect(chosenIds()).toEqual(['u2'])
  })
})
