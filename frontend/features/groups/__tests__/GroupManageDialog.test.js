// The owner's admin picker over a fake chat client: it offers the plain members only and
// filters them locally (shown name, name card, nick or id, any case) without asking the
// chat service; the chosen members become admins one after another.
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

const settle = async () => {
  for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}
const picker = () => document.querySelector('[data-testid="group-member-picker"]')
const rows = () => [...picker().querySelectorAll('[data-member-id]')].map((row) => row.dataset.memberId)
async function type(word) {
  const field = picker().querySelector('[data-testid="group-member-picker-search"]')
  field.value = word
  field.dispatchEvent(new Event('input'))
  await settle()
}

async function openAdminPicker() {
  const chat = {
    on: () => () => {},
    getGroupProfile: vi.fn(async () => ({ groupID: 'g1', name: 'G', groupType: 'Public', role: 'Owner', memberCount: MEMBERS.length })),
    getGroupMemberList: vi.fn(async () => ({ list: MEMBERS, nextSeq: '0', finished: true })),
    getUserProfiles: vi.fn(async () => []),
    searchCloudGroupMembers: vi.fn(),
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
  afterEach(unmountAll)

  it.each([
    ['', ['u3', 'u5', 'jie99']],
    ['打野', ['u3']],
    ['bob', ['u3']],
    ['JIE', ['jie99']],
    // Admins and the owner are never offered, even when they match.
    ['阿杰', []],
  ])('filters the plain members locally by %j', async (word, shown) => {
    const chat = await openAdminPicker()
    expect(picker().getAttribute('aria-label')).toBe('选择管理员')
    await type(word)
    expect(rows()).toEqual(shown)
    if (!shown.length) expect(picker().querySelector('.gd-empty').textContent).toBe('暂无匹配成员')
    expect(chat.searchCloudGroupMembers).not.toHaveBeenCalled()
  })

  it('makes each chosen member an admin, in turn', async () => {
    const chat = await openAdminPicker()
    await type('u')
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
