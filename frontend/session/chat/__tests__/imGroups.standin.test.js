// @vitest-environment node
// The chat client's group, member, search and status operations against the in-process
// stand-in: a join that waits for the owner, member pages, the owner's changes and a plain
// member's refusals, cloud search reasons, and a plan without
// online status turning status calls off.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { muteEndMs, muteInFuture } from '../../../features/groups/groupRules.js'
import { useChatStandin } from './chatStandin.js'

const env = useChatStandin()

beforeEach(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'info').mockImplementation(() => {})
  const userIDs = ['alice', 'bob', 'carol', ...Array.from({ length: 130 }, (_, i) => `fan${i}`)]
  for (const batch of [userIDs.slice(0, 100), userIDs.slice(100)]) await env.admin.chat.addUsers(batch.map((userID) => ({ userID, nick: `Nick ${userID}` })))
  await env.admin.chat.createGroup({
    groupID: 'guild',
    name: 'Guild',
    type: 'Public',
    ownerID: 'alice',
    joinOption: 'NeedPermission',
    memberList: ['bob', ...Array.from({ length: 130 }, (_, i) => `fan${i}`)].map((userID) => ({ userID })),
  })
})
afterEach(() => vi.restoreAllMocks())

async function client(userID) {
  const im = env.chatClient()
  const { userSig } = await env.admin.chat.sig(userID)
  expect(await im.login(userID, userSig)).toBe(true)
  return im
}

describe('groups against the stand-in', () => {
  it('joins by application, which the owner agrees to, and pages the members', async () => {
    const alice = await client('alice')
    const carol = await client('carol')
    expect(await carol.joinGroup('guild', 'let me in')).toBe('pending')
    const [application] = await alice.getGroupApplications()
    expect(application).toMatchObject({ groupID: 'guild', applicant: 'carol', applicantNick: 'Nick carol', requestMsg: 'let me in' })
    await alice.handleGroupApplication(application, 'agree')
    expect(await carol.joinGroup('guild')).toBe('already')

    const first = await alice.getGroupMemberList('guild', 500)
    expect([first.list.length, first.nextSeq, first.finished]).toEqual([100, '100', false])
    const second = await alice.getGroupMemberList('guild', 100, first.nextSeq)
    expect([second.list.length, second.nextSeq, second.finished]).toEqual([33, '0', true])
    expect((await carol.getGroupProfile('guild')).role).toBe('Member')
  })

  it('lets the owner change roles, mutes and name cards, and refuses a plain member', async () => {
    const alice = await client('alice')
    const bob = await client('bob')
    expect((await bob.searchGroupMembers('guild', 'nick bob')).list.map((member) => member.role)).toEqual(['Member'])
    await alice.setGroupMemberRole('guild', 'bob', 'Admin')
    // The role change is seen at once, inside the search cache's 30 s.
    expect((await alice.searchGroupMembers('guild', 'nick bob')).list.map((member) => member.role)).toEqual(['Admin'])
    await alice.muteGroupMember('guild', 'fan1', -5)
    await alice.muteGroupMember('guild', 'fan2', 600)
    await alice.setGroupMemberNameCard('guild', 'fan3', ' Captain ')
    const [muted, lifted, named] = await Promise.all([
      alice.getGroupMemberProfile('guild', 'fan2'),
      alice.getGroupMemberProfile('guild', 'fan1'),
      alice.getGroupMemberProfile('guild', 'fan3'),
    ])
    // A running mute is its end since the epoch, read the same way by the management rules.
    expect(muteEndMs(muted.muteTime) - Date.now()).toBeGreaterThan(590_000)
    expect([muteInFuture(muted.muteTime), muteInFuture(lifted.muteTime), lifted.muteTime, named.nameCard]).toEqual([true, false, 0, 'Captain'])

    // The service refuses a plain member; the text follows its code through the error tables.
    const fan = await client('fan5')
    for (const refused of [
      () => fan.deleteGroupMembers('guild', ['fan6']),
      () => fan.muteGroupMember('guild', 'fan6', 60),
      () => fan.updateGroupProfile({ groupID: 'guild', muteAllMembers: true }),
    ]) {
      await expect(refused()).rejects.toThrow(/\S/)
    }
    expect((await alice.getGroupProfile('guild')).muteAllMembers).toBe(false)
    expect([(await alice.getGroupMemberProfile('guild', 'fan6')).muteTime, (await alice.getGroupMemberList('guild', 100, 100)).list.length]).toEqual([0, 32])
  })

  it('searches the cloud, and reports the reason when the service switches the search off', async () => {
    const alice = await client('alice')
    const users = await alice.searchCloudUsers('nick car')
    expect(users).toMatchObject({ cloudEnabled: true, unavailableReason: '', totalCount: 1 })
    expect(users.list[0].userID).toBe('carol')
    expect(await alice.searchJoinedGroupMembers(['guild'], 'nick fan12')).toEqual({ guild: ['Nick fan12', 'Nick fan120', 'Nick fan121', 'Nick fan122'] })

    await env.admin.chat.setSwitch('searchCloudGroups', { code: 60020 })
    expect(await alice.searchCloudGroups('guild')).toMatchObject({ list: [], cloudEnabled: false, unavailableReason: '云端搜索未开通或群组搜索开关未开启' })
  })

  it('stops asking for online status for good once the plan says it lacks it', async () => {
    const alice = await client('alice')
    await client('bob')
    expect((await alice.getUserStatus(['bob', 'carol'])).get('bob')).toMatchObject({ statusType: 1, onlineDevices: ['web'] })
    await env.admin.chat.setRules({ userStatusUnsupported: true })
    expect((await alice.getUserStatus(['bob'])).size).toBe(0)
    expect(alice.userStatusCapabilityUnsupported).toBe(true)
    await env.admin.chat.setRules({ userStatusUnsupported: false })
    expect((await alice.getUserStatus(['bob'])).size).toBe(0)
  })
})
