// @vitest-environment node
// The invite and remove dialog's state over a fake chat client: who can be chosen, what
// the search matches, that a failure keeps the selection and that only the newest load counts.
import { describe, expect, it, vi } from 'vitest'
import { searchPeople, friendPerson, useGroupMemberAction } from '../composables/useGroupMemberAction.js'

const friends = [
  { imUserId: 'u2', userId: '2', remark: '老王', nickname: 'Wang', username: 'wang88' },
  { imUserId: 'u9', userId: '9', remark: '', nickname: 'Nine', username: 'n9' },
]
const members = [
  { userID: 'u1', nick: 'Owner', role: 'Owner' },
  { userID: 'u2', nick: 'Wang', role: 'Member' },
  { userID: 'u3', nick: 'Adm', role: 'Admin' },
  { userID: 'u4', nick: 'Blank', role: '' },
  { userID: 'u5', nick: 'Old', role: '300' },
]

function setup(chatOverrides = {}) {
  const toast = { success: vi.fn(), error: vi.fn() }
  const chat = {
    getGroupMemberProfiles: vi.fn(async (id, ids) => members.filter((member) => ids.includes(member.userID))),
    getGroupMemberList: vi.fn(async () => ({ list: members, finished: true, nextSeq: '0' })),
    getUserProfiles: vi.fn(async () => []),
    addGroupMembers: vi.fn(async () => ({})),
    deleteGroupMembers: vi.fn(async () => ({})),
    notifyGroupProfileUpdated: vi.fn(),
    ...chatOverrides,
  }
  const action = useGroupMemberAction({ chat, loadFriends: async () => friends, toast })
  return { action, chat, toast }
}

describe('group member action', () => {
  it.each([
    ['老王', ['u2']],
    ['WANG88', ['u2']],
    ['u9', ['u9']],
    ['nine', ['u9']],
    ['zzz', []],
  ])('the friend search for %s matches remark, nick, name or id', (word, ids) => {
    expect(searchPeople(friends.map(friendPerson), word).map((person) => person.userID)).toEqual(ids)
  })

  it('invites only friends not yet in the group and tells the group views', async () => {
    const { action, chat, toast } = setup()
    await action.open('invite', 'g1')
    const [wang, nine] = action.people.value
    expect(action.isMember(wang)).toBe(true)
    action.toggle(wang)
    action.toggle(nine)
    expect(action.chosen.value).toEqual(['u9'])
    expect(await action.submit()).toBe(true)
    expect(chat.addGroupMembers).toHaveBeenCalledWith('g1', ['u9'])
    expect(chat.notifyGroupProfileUpdated).toHaveBeenCalledWith('g1')
    expect(toast.success).toHaveBeenCalledWith('已发出邀请')
  })

  it('a failed membership check says so and leaves no friend marked as member', async () => {
    const { action, toast } = setup({ getGroupMemberProfiles: vi.fn(async () => Promise.reject(new Error('x'))) })
    await action.open('invite', 'g1')
    expect(toast.error).toHaveBeenCalledWith('检查群成员失败')
    expect(action.people.value.some((person) => action.isMember(person))).toBe(false)
  })

  it('offers for removal only members that are neither owner nor admin; an empty role is plain', async () => {
    const { action } = setup()
    await action.open('remove', 'g1')
    expect(action.people.value.map((person) => person.userID).sort()).toEqual(['u2', 'u4'])
  })

  it('a failed removal keeps the selection and reports the message or the fallback', async () => {
    for (const [error, text] of [
      [new Error('无权限'), '无权限'],
      [new Error(''), '移除失败'],
    ]) {
      const { action, toast } = setup({ deleteGroupMembers: vi.fn(async () => Promise.reject(error)) })
      await action.open('remove', 'g1')
      action.toggle(action.people.value[0])
      expect(await action.submit()).toBe(false)
      expect(toast.error).toHaveBeenCalledWith(text)
      expect(action.chosen.value).toHaveLength(1)
    }
  })

  it('only the newest load counts', async () => {
    let release
    const slow = new Promise((resolve) => (release = resolve))
    const { action } = setup({
      getGroupMemberList: vi
        .fn()
        .mockImplementationOnce(async () => (await slow, { list: [{ userID: 'stale', role: 'Member' }], finished: true }))
        .mockImplementation(async () => ({ list: members, finished: true })),
    })
    const first = action.open('remove', 'old')
    await action.open('remove', 'g1')
    release()
    await first
    expect(action.people.value.map((person) => person.userID)).not.toContain('stale')
  })
})
