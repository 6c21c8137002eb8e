// What the chat client's group and status operations need of the chat service: a group
// found by id carries the caller's own member record, the manager-only operations refuse
// plain members, the member search looks only into the caller's groups, and a plan
// without online status answers every id as a failure.
import assert from 'node:assert/strict'
import { after, before, beforeEach, describe, it } from 'node:test'
import { signInChat } from './chatClient.mjs'
import { startStandin } from './support.mjs'

describe('chat groups and status for the client', () => {
  let served
  const open = []
  const as = async (userID) => {
    const chat = await signInChat(served.origin, served.admin, userID)
    open.push(chat)
    return chat
  }

  before(async () => {
    served = await startStandin()
  })
  beforeEach(async () => {
    for (const chat of open.splice(0)) chat.close()
    await served.admin.reset()
    await served.admin.chat.addUsers(['alice', 'bob', 'carol'].map((userID) => ({ userID, nick: userID.toUpperCase() })))
    await served.admin.chat.createGroup({
      groupID: 'g1',
      name: 'Guild',
      type: 'Public',
      ownerID: 'alice',
      memberList: [{ userID: 'bob' }, { userID: 'carol' }],
    })
  })
  after(() => {
    for (const chat of open) chat.close()
    return served.standin.close()
  })

  it('finds a group by id with the caller own role, and nothing of it for an outsider', async () => {
    const bob = await as('bob')
    const { group } = await bob.call('searchGroupByID', { groupID: 'g1' })
    assert.deepEqual([group.name, group.selfInfo.role, group.selfInfo.muteTime], ['Guild', 'Member', 0])
    await served.admin.chat.addUsers([{ userID: 'dave' }])
    const dave = await as('dave')
    assert.equal((await dave.call('searchGroupByID', { groupID: 'g1' })).group.selfInfo, null)
  })

  it('gives a running mute as its end in seconds since the epoch, and 0 once lifted', async () => {
    const alice = await as('alice')
    const before = Math.floor(Date.now() / 1000)
    await alice.call('setGroupMemberMuteTime', { groupID: 'g1', userID: 'carol', muteTime: 600 })
    const member = async () => (await alice.call('getGroupMemberProfile', { groupID: 'g1', userIDList: ['carol'] })).memberList[0]
    const { muteTime } = await member()
    assert.ok(muteTime >= before + 600 && muteTime <= Math.ceil(Date.now() / 1000) + 600, `muteTime ${muteTime}`)
    await alice.call('setGroupMemberMuteTime', { groupID: 'g1', userID: 'carol', muteTime: 0 })
    assert.equal((await member()).muteTime, 0)
  })

  it('refuses manager-only operations to a plain member and leaves the group as it was', async () => {
    const bob = await as('bob')
    const refusals = [
      ['deleteGroupMember', { groupID: 'g1', userIDList: ['carol'] }],
      ['setGroupMemberRole', { groupID: 'g1', userID: 'carol', role: 'Admin' }],
      ['setGroupMemberMuteTime', { groupID: 'g1', userID: 'carol', muteTime: 60 }],
      ['setGroupMemberNameCard', { groupID: 'g1', userID: 'carol', nameCard: 'x' }],
      ['changeGroupOwner', { groupID: 'g1', newOwnerID: 'bob' }],
      ['dismissGroup', { groupID: 'g1' }],
      ['updateGroupProfile', { groupID: 'g1', muteAllMembers: true }],
      ['setGroupAttributes', { groupID: 'g1', groupAttributes: { k: 'v' } }],
    ]
    for (const [op, params] of refusals) assert.equal((await bob.request(op, params)).code, 10007, op)
    const state = await served.admin.chat.state()
    const group = state.groups.find((entry) => entry.groupID === 'g1')
    assert.deepEqual(
      [group.muteAllMembers, group.members.map((member) => `${member.userID}:${member.role}`)],
      [false, ['alice:Owner', 'bob:Member', 'carol:Member']],
    )
    assert.deepEqual((await bob.call('getGroupApplicationList', {})).applicationList, [])
  })

  it('pages members from the position the last page gave, as a number or as its text', async () => {
    const alice = await as('alice')
    const first = await alice.call('getGroupMemberList', { groupID: 'g1', count: 2, offset: 0 })
    assert.deepEqual([first.memberList.length, first.offset], [2, 2])
    for (const offset of [2, '2']) {
      const next = await alice.call('getGroupMemberList', { groupID: 'g1', count: 2, offset })
      assert.deepEqual([next.memberList.map((member) => member.userID), next.offset], [['carol'], 0])
    }
  })

  it('searches members only of groups the caller is in, by id, nick or name card', async () => {
    const alice = await as('alice')
    await alice.call('setGroupMemberNameCard', { groupID: 'g1', userID: 'carol', nameCard: '打野位' })
    const search = async (chat, keyword, groupIDList = ['g1']) =>
      (await chat.call('searchCloudGroupMembers', { keywordList: [keyword], groupIDList })).searchResultList.flatMap((entry) =>
        entry.memberList.map((member) => member.userID),
      )
    assert.deepEqual(await search(alice, 'BOB'), ['bob'])
    assert.deepEqual(await search(alice, '打野'), ['carol'])
    await served.admin.chat.addUsers([{ userID: 'dave', nick: 'BOB2' }])
    const dave = await as('dave')
    assert.deepEqual(await search(dave, 'bob'), [])
    const refused = await alice.request('searchCloudGroupMembers', { keywordList: ['bob'], groupIDList: 'g1' })
    assert.notEqual(refused.code, 0)
  })

  it('answers every status id as unsupported while the plan lacks online status', async () => {
    const alice = await as('alice')
    assert.equal((await alice.call('getUserStatus', { userIDList: ['bob'] })).successUserList[0].userID, 'bob')
    await served.admin.chat.setRules({ userStatusUnsupported: true })
    const answer = await alice.call('getUserStatus', { userIDList: ['bob', 'carol'] })
    assert.deepEqual(answer.successUserList, [])
    assert.deepEqual(
      answer.failureUserList.map((entry) => [entry.userID, /package does not support/.test(entry.message)]),
      [
        ['bob', true],
        ['carol', true],
      ],
    )
    assert.equal((await alice.call('subscribeUserStatus', { userIDList: ['bob'] })).failureUserList.length, 1)
    await served.admin.reset()
    assert.equal((await served.admin.chat.state()).rules.userStatusUnsupported, false)
  })
})
