// The chat client's group, member, search, status and profile operations over a fake SDK:
// page and batch sizes, the caches and their invalidation, the sticky status flag, the
// cloud search reasons and the texts changing operations throw.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ImService } from '../imService.js'

const ok = (data) => ({ code: 0, data })
const sdkError = (code, message = 'failed') => Object.assign(new Error(message), { code })

function setup(methods = {}, { loggedIn = false } = {}) {
  let clock = 1_000_000
  const tim = { on: vi.fn(), setLogLevel: vi.fn(), registerPlugin: vi.fn(), ...methods }
  const im = new ImService({
    loadSdk: async () => ({ create: () => tim, EVENT: {}, TYPES: {} }),
    loadUploadPlugin: async () => ({}),
    appId: () => 1400000001,
    storage: { get: () => null },
    debugLog: () => {},
    now: () => clock,
  })
  if (loggedIn) {
    im.loggedIn = true
    im.loginUserId = 'me'
  }
  return { im, tim, advance: (ms) => (clock += ms) }
}

// A group of `size` members answering pages as the service does: offset 0 on the last page.
function memberPages(size) {
  const members = Array.from({ length: size }, (_, i) => ({ userID: `u${i}`, nick: `Nick ${i}`, nameCard: i === 7 ? 'Captain' : '', role: 'Member' }))
  return vi.fn(async ({ offset, count }) => {
    const slice = members.slice(offset, offset + count)
    return ok({ memberList: slice, offset: offset + slice.length < size ? offset + slice.length : 0 })
  })
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'info').mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

describe('member pages', () => {
  it.each([
    ['count clamped to 100, a full page without offset continues', 500, 0, 100, { offset: 0, count: 100 }, { nextSeq: '100', finished: false }],
    ['a short page without offset ends', 100, 0, 37, { offset: 0, count: 100 }, { nextSeq: '0', finished: true }],
    ['the next position adds to the sent offset', 20, 40, 20, { offset: 40, count: 20 }, { nextSeq: '60', finished: false }],
    ['a count below 1 asks for 1, a negative offset for 0', -3, -9, 1, { offset: 0, count: 1 }, { nextSeq: '1', finished: false }],
    ['a count that is no number asks for 100', 'many', 0, 0, { offset: 0, count: 100 }, { nextSeq: '0', finished: true }],
  ])('%s', async (_, count, offset, received, sent, expected) => {
    const getGroupMemberList = vi.fn(async () => ok({ memberList: Array.from({ length: received }, (_, i) => ({ userID: `m${i}` })) }))
    const { im } = setup({ getGroupMemberList })
    const page = await im.getGroupMemberList(' g1 ', count, offset)
    expect(getGroupMemberList).toHaveBeenCalledWith({ groupID: 'g1', ...sent })
    expect([page.list.length, page.nextSeq, page.finished]).toEqual([received, expected.nextSeq, expected.finished])
  })

  it.each([
    ['a numeric offset', { offset: 250.7 }, '250', false],
    ['a numeric offset 0 ends', { nextOffset: 0 }, '0', true],
    ['a cursor text', { offset: 'abc' }, 'abc', false],
    ['the cursor text "0" ends', { nextOffset: '0' }, '0', true],
  ])('reads the next position from %s', async (_, position, nextSeq, finished) => {
    const { im } = setup({ getGroupMemberList: async () => ok({ userList: [{ userID: 'a' }, { nick: 'no id' }], ...position }) })
    expect(await im.getGroupMemberList('g1', 50, 'cursor-1')).toEqual({ list: [expect.objectContaining({ userID: 'a' })], nextSeq, finished })
  })

  it('sends a cursor text as it is, and answers an empty last page on failure', async () => {
    const getGroupMemberList = vi.fn(async () => {
      throw sdkError(10007)
    })
    const { im } = setup({ getGroupMemberList })
    expect(await im.getGroupMemberList('g1', 10, 'next-7')).toEqual({ list: [], nextSeq: '0', finished: true })
    expect(getGroupMemberList).toHaveBeenCalledWith({ groupID: 'g1', count: 10, offset: 'next-7' })
  })

  it.each([
    ['shutupTime', { shutupTime: 1_800_000_060 }],
    ['muteUntil', { muteUntil: 1_800_000_060 }],
  ])('reads member records from their aliases, the mute end from %s', async (_, mute) => {
    const { im } = setup({
      getGroupMemberProfile: async () => ok({ memberList: [{ userId: 'x', nickName: 'X', cardName: 'Card', faceURL: 'f.png', memberRole: 'Admin', ...mute }] }),
    })
    const member = { userID: 'x', nick: 'X', nameCard: 'Card', avatar: 'f.png', role: 'Admin', muteTime: 1_800_000_060 }
    expect(await im.getGroupMemberProfile('g', 'x')).toEqual(member)
  })
})

describe('batches', () => {
  it('asks member profiles 50 at a time and retries a failed batch one id at a time', async () => {
    const getGroupMemberProfile = vi.fn(async ({ userIDList }) => {
      if (userIDList.length > 1 && userIDList.includes('u60')) throw sdkError(10007)
      if (userIDList[0] === 'u61') throw sdkError(10007)
      return ok({ memberList: userIDList.map((userID) => ({ userID })) })
    })
    const { im } = setup({ getGroupMemberProfile })
    const ids = Array.from({ length: 120 }, (_, i) => `u${i}`)
    const members = await im.getGroupMemberProfiles('g', [...ids, ' u1 ', ''])
    const sizes = getGroupMemberProfile.mock.calls.map(([request]) => request.userIDList.length)
    expect(sizes.slice(0, 3)).toEqual([50, 50, 1])
    expect(sizes.filter((size) => size === 1)).toHaveLength(50)
    expect(members.map((member) => member.userID)).toEqual(ids.filter((id) => id !== 'u61'))
  })

  it('asks status 500 ids at a time and merges the answers into one map', async () => {
    const getUserStatus = vi.fn(async ({ userIDList }) =>
      ok({ successUserList: userIDList.map((userID, i) => ({ userID, statusType: i % 2 ? 2 : 1, user_status_online_devices: ['web'] })) }),
    )
    const { im } = setup({ getUserStatus })
    const ids = Array.from({ length: 1201 }, (_, i) => `u${i}`)
    const statuses = await im.getUserStatus([...ids, 'u0'])
    expect(getUserStatus.mock.calls.map(([request]) => request.userIDList.length)).toEqual([500, 500, 201])
    expect(statuses.size).toBe(1201)
    expect(statuses.get('u500')).toEqual({ userID: 'u500', statusType: 1, onlineDevices: ['web'] })
  })

  it('subscribes 100 ids at a time, only once the client started, and unsubscribes all without a list', async () => {
    const subscribeUserStatus = vi.fn(async () => ok({ failureUserList: [] }))
    const unsubscribeUserStatus = vi.fn(async () => ok({}))
    const { im } = setup({ subscribeUserStatus, unsubscribeUserStatus })
    const ids = Array.from({ length: 250 }, (_, i) => `u${i}`)
    await im.subscribeUserStatus(ids)
    expect(subscribeUserStatus).not.toHaveBeenCalled()
    await im.init()
    await im.subscribeUserStatus(ids)
    expect(subscribeUserStatus.mock.calls.map(([request]) => request.userIDList.length)).toEqual([100, 100, 50])
    await im.unsubscribeAllUserStatus()
    expect(unsubscribeUserStatus).toHaveBeenCalledWith()
  })

  it.each([
    ['a failure entry', async () => ok({ successUserList: [], failureUserList: [{ userID: 'a', code: 72001, message: 'Package does not support this API' }] })],
    ['an exception', async () => Promise.reject(sdkError(72001, '当前套餐包不支持该功能'))],
  ])('turns every later status call into nothing once %s says the plan lacks online status', async (_, answer) => {
    const getUserStatus = vi.fn(answer)
    const subscribeUserStatus = vi.fn(async () => ok({}))
    const { im } = setup({ getUserStatus, subscribeUserStatus })
    await im.getUserStatus(Array.from({ length: 600 }, (_, i) => `u${i}`))
    expect(getUserStatus).toHaveBeenCalledTimes(1)
    expect(im.userStatusCapabilityUnsupported).toBe(true)
    expect(console.info).toHaveBeenCalledWith('[imService] getUserStatus disabled because current IM package does not support user status')
    expect((await im.getUserStatus(['a'])).size).toBe(0)
    await im.subscribeUserStatus(['a'])
    await im.unsubscribeAllUserStatus()
    expect([getUserStatus.mock.calls.length, subscribeUserStatus.mock.calls.length]).toEqual([1, 0])
  })

  it('logs other partial status failures and keeps going', async () => {
    const { im } = setup({
      getUserStatus: async () =>
        ok({ successUserList: [{ userID: 'a', statusType: 1 }], failureUserList: [{ userID: 'b', code: 20003, message: '账号不存在' }] }),
    })
    expect([...(await im.getUserStatus(['a', 'b'])).keys()]).toEqual(['a'])
    expect(im.userStatusCapabilityUnsupported).toBe(false)
  })
})

describe('member searches', () => {
  it('shares one load of every member, keeps it 30 s, and loads again after a member change', async () => {
    const getGroupMemberList = memberPages(230)
    const setGroupMemberRole = vi.fn(async () => ok({}))
    const { im, advance } = setup({ getGroupMemberList, setGroupMemberRole })
    const [first, second] = await Promise.all([im.searchGroupMembers('g', 'nick 1', 5), im.searchGroupMembers('g', 'CAPTAIN')])
    expect(getGroupMemberList).toHaveBeenCalledTimes(3)
    expect(first).toMatchObject({ totalCount: 111, nextCursor: '5', finished: false, cloudEnabled: true, unavailableReason: '' })
    expect(first.list.map((member) => member.userID)).toEqual(['u1', 'u10', 'u11', 'u12', 'u13'])
    expect(second.list.map((member) => member.userID)).toEqual(['u7'])

    const last = await im.searchGroupMembers('g', 'nick 1', 5, '110')
    expect([last.list.map((m) => m.userID), last.nextCursor, last.finished]).toEqual([['u199'], '', true])
    expect(getGroupMemberList).toHaveBeenCalledTimes(3)

    await im.setGroupMemberRole('g', 'u3', 'Admin')
    await im.searchGroupMembers('g', 'nick')
    expect(getGroupMemberList).toHaveBeenCalledTimes(6)
    advance(29_999)
    await im.searchGroupMembers('g', 'nick')
    expect(getGroupMemberList).toHaveBeenCalledTimes(6)
    advance(1)
    await im.searchGroupMembers('g', 'nick')
    expect(getGroupMemberList).toHaveBeenCalledTimes(9)
  })

  it('answers a failed load with the reason, and does not keep it', async () => {
    const getGroupMemberList = vi
      .fn()
      .mockRejectedValueOnce(sdkError(10007, '你不是该群成员'))
      .mockResolvedValue(ok({ memberList: [{ userID: 'a', nick: 'Ann' }] }))
    const { im } = setup({ getGroupMemberList })
    expect(await im.searchGroupMembers('g', 'ann')).toMatchObject({ list: [], cloudEnabled: false, unavailableReason: '你不是该群成员' })
    expect((await im.searchGroupMembers('g', 'ann')).list).toHaveLength(1)
    expect(await im.searchGroupMembers(' ', 'ann')).toMatchObject({ list: [], totalCount: 0 })
  })

  it('takes joined groups member names from the cloud, and after its first failure from the local lists only', async () => {
    const searchCloudGroupMembers = vi
      .fn()
      .mockResolvedValueOnce(
        ok({
          searchResultList: [
            { groupInfo: { groupID: 'g' }, memberList: ['a', 'b', 'c', 'd', 'e'].map((id) => ({ userID: id, nick: `Cap ${id}` })) },
            { groupInfo: { groupID: 'other' }, memberList: [{ userID: 'z', nick: 'Cap z' }] },
          ],
        }),
      )
      .mockRejectedValue(sdkError(60020))
    const getGroupMemberList = memberPages(12)
    const { im } = setup({ searchCloudGroupMembers, getGroupMemberList })
    expect(await im.searchJoinedGroupMembers(['g', 'g'], 'cap')).toEqual({ g: ['Cap a', 'Cap b', 'Cap c', 'Cap d'] })
    expect(searchCloudGroupMembers).toHaveBeenCalledWith({ keywordList: ['cap'], keywordListMatchType: 'or', groupIDList: ['g'], count: 100 })

    expect(await im.searchJoinedGroupMembers(['g'], 'CAPTAIN')).toEqual({ g: ['Captain'] })
    expect(await im.searchJoinedGroupMembers(['g'], 'U3')).toEqual({ g: ['Nick 3'] })
    expect(searchCloudGroupMembers).toHaveBeenCalledTimes(2)
    expect(getGroupMemberList).toHaveBeenCalledTimes(1)
    expect(await im.searchJoinedGroupMembers([], 'cap')).toEqual({})
  })
})

describe('cloud searches', () => {
  it.each([
    ['users', 60020, false, '云端搜索未开通或用户搜索开关未开启'],
    ['users', 2998, false, '前端未集成云端搜索模块'],
    ['users', 60018, true, '搜索请求过于频繁，请稍后重试'],
    ['users', 123, true, 'boom'],
    ['groups', 60020, false, '云端搜索未开通或群组搜索开关未开启'],
    ['messages', 60020, false, '云端搜索未开通或消息搜索开关未开启'],
    ['members', 60020, false, '云端搜索未开通或群成员搜索开关未开启'],
  ])('%s failing with %s answers cloudEnabled %s and "%s"', async (kind, code, cloudEnabled, reason) => {
    const failing = async () => Promise.reject(sdkError(code, code === 123 ? 'boom' : ''))
    const { im } = setup({ searchCloudUsers: failing, searchCloudGroups: failing, searchCloudMessages: failing, searchCloudGroupMembers: failing })
    const run = {
      users: () => im.searchCloudUsers('x'),
      groups: () => im.searchCloudGroups('x'),
      messages: () => im.searchCloudMessages('x'),
      members: () => im.searchCloudGroupMembers('g', 'x'),
    }
    expect(await run[kind]()).toEqual({ list: [], nextCursor: '', finished: true, totalCount: 0, cloudEnabled, unavailableReason: reason })
  })

  it('reads the code and message under data, and falls back to the search failure text', async () => {
    const { im } = setup({
      searchCloudGroups: async () => Promise.reject({ data: { code: 60020 } }),
      searchCloudUsers: async () => Promise.reject({ ErrorCode: 5 }),
    })
    expect((await im.searchCloudGroups('x')).cloudEnabled).toBe(false)
    expect((await im.searchCloudUsers('x')).unavailableReason).toBe('用户云端搜索失败')
  })

  it('says which search the SDK lacks, and why without a client', async () => {
    const { im } = setup({})
    expect(await im.searchCloudMessages('x')).toMatchObject({ cloudEnabled: false, unavailableReason: '当前IM SDK不支持消息云端搜索' })
    const offline = new ImService({ appId: () => 0 })
    expect(await offline.searchCloudUsers('x')).toMatchObject({ cloudEnabled: false, unavailableReason: 'IM初始化失败' })
  })

  it('sends one keyword with the count clamped, and reads results, cursor and total', async () => {
    const searchCloudGroupMembers = vi.fn(async () =>
      ok({
        cursor: 'c2',
        totalCount: -1,
        searchResultList: [
          { groupInfo: { groupID: 'g' }, memberList: [{ userID: 'a', nick: 'A' }] },
          { groupInfo: { groupID: 'h' }, memberList: [{ userID: 'b' }] },
        ],
      }),
    )
    const searchCloudMessages = vi.fn(async () =>
      ok({
        totalCount: 9,
        searchResultList: [{ messageList: [{ ID: 'm1', conversationID: 'C2Cpeer', type: 'TIMTextElem', payload: { text: 'hi' }, time: 1 }] }],
      }),
    )
    const { im } = setup({ searchCloudGroupMembers, searchCloudMessages })
    const members = await im.searchCloudGroupMembers('g', ' a ', 500, 'c1')
    expect(searchCloudGroupMembers).toHaveBeenCalledWith({ keywordList: ['a'], keywordListMatchType: 'or', count: 100, cursor: 'c1', groupIDList: ['g'] })
    expect(members).toMatchObject({ list: [expect.objectContaining({ userID: 'a' })], nextCursor: 'c2', finished: false, totalCount: 1, cloudEnabled: true })

    const messages = await im.searchCloudMessages('hi', { conversationID: 'C2Cpeer' })
    expect(searchCloudMessages).toHaveBeenCalledWith({ keywordList: ['hi'], keywordListMatchType: 'or', count: 20, conversationID: 'C2Cpeer' })
    expect(messages.totalCount).toBe(9)
    expect(messages.list[0]).toMatchObject({ conversationID: 'C2Cpeer', messageCount: 1, messageList: [expect.objectContaining({ text: 'hi' })] })
  })
})

describe('changing operations', () => {
  it.each([
    ['WaitAdminApproval', 'pending'],
    ['AlreadyInGroup', 'already'],
    ['JoinedSuccess', 'joined'],
  ])('joinGroup answers status %s as %s', async (status, answer) => {
    const joinGroup = vi.fn(async () => ok({ status }))
    const { im } = setup({ joinGroup })
    expect(await im.joinGroup(' g ', '  ')).toBe(answer)
    expect(joinGroup).toHaveBeenCalledWith({ groupID: 'g' })
  })

  it('joinGroup answers "already" when the service says 10013, and throws the group text otherwise', async () => {
    const { im } = setup({ joinGroup: vi.fn().mockRejectedValueOnce(sdkError(10013)).mockRejectedValueOnce(sdkError(10010, 'group does not exist')) })
    expect(await im.joinGroup('g', 'hello')).toBe('already')
    await expect(im.joinGroup('g')).rejects.toThrow('群聊不存在或已解散')
  })

  it.each([
    ['joinGroup', () => ['', 'x'], '群ID不能为空'],
    ['quitGroup', () => [' '], '群ID不能为空'],
    ['addGroupMembers', () => ['g', []], '邀请成员参数无效'],
    ['deleteGroupMembers', () => ['', ['a']], '移除成员参数无效'],
    ['setGroupMemberRole', () => ['g', 'a', 'Owner'], '管理员参数无效'],
    ['setGroupMemberNameCard', () => ['g', '', 'x'], '群昵称参数无效'],
    ['muteGroupMember', () => ['g', 'a', 'soon'], '禁言参数无效'],
    ['changeGroupOwner', () => ['g', ' '], '转让群主参数无效'],
    ['updateGroupProfile', () => [{ name: 'x' }], '群ID缺失'],
    ['getGroupReadMembers', () => [{ messageID: 'm' }], '当前消息缺少原始实例'],
    ['handleGroupApplication', () => [{}, 'maybe'], '入群申请处理方式无效'],
  ])('%s refuses bad arguments before any call', async (operation, args, message) => {
    const { im, tim } = setup({})
    await expect(im[operation](...args())).rejects.toThrow(message)
    expect(tim.on).not.toHaveBeenCalled()
  })

  it.each([
    ['quitGroup', ['g'], '当前IM SDK不支持退出群聊'],
    ['muteGroupMember', ['g', 'a', 60], '当前IM SDK不支持群成员禁言'],
    ['updateMyProfile', [{ nick: 'n' }], '当前IM SDK不支持更新资料'],
  ])('%s names the capability the SDK lacks', async (operation, args, message) => {
    const { im } = setup({})
    await expect(im[operation](...args)).rejects.toThrow(message)
  })

  it('throws the start texts without a client', async () => {
    const offline = new ImService({ appId: () => 0 })
    await expect(offline.dismissGroup('g')).rejects.toThrow('IM初始化失败')
    await expect(offline.updateMyProfile({ nick: 'n' })).rejects.toThrow('IM未初始化')
  })

  it('clamps a negative mute to 0, which lifts it, and words a role failure by the role asked', async () => {
    const setGroupMemberMuteTime = vi.fn(async () => ok({}))
    const setGroupMemberRole = vi.fn(async () => Promise.reject({ code: 99999, message: 'Internal error' }))
    const { im } = setup({ setGroupMemberMuteTime, setGroupMemberRole })
    await im.muteGroupMember('g', 'a', -5)
    expect(setGroupMemberMuteTime).toHaveBeenCalledWith({ groupID: 'g', userID: 'a', muteTime: 0 })
    await expect(im.setGroupMemberRole('g', 'a', 'Admin')).rejects.toThrow('添加管理员失败，请稍后重试（99999）')
    await expect(im.setGroupMemberRole('g', 'a', 'Member')).rejects.toThrow('取消管理员失败')
  })

  it('updates a group with only the fields given, and makes no call with none', async () => {
    const updateGroupProfile = vi.fn(async () => ok({}))
    const { im } = setup({ updateGroupProfile })
    await im.updateGroupProfile({ groupID: 'g' })
    expect(updateGroupProfile).not.toHaveBeenCalled()
    await im.updateGroupProfile({ groupID: ' g ', name: ' New ', muteAllMembers: true, customInfo: { ' level ': ' 3 ', ' ': 'dropped' } })
    expect(updateGroupProfile).toHaveBeenCalledWith({ groupID: 'g', name: 'New', muteAllMembers: true, groupCustomField: [{ key: 'level', value: '3' }] })
    updateGroupProfile.mockRejectedValueOnce({ code: 10004 })
    await expect(im.updateGroupProfile({ groupID: 'g', notification: 'x' })).rejects.toThrow('IM同步失败')
  })

  it('updates the own profile with gender names and a cleared birthday, and nothing when nothing is given', async () => {
    const updateMyProfile = vi.fn(async () => ok({}))
    const { im } = setup({ updateMyProfile })
    await im.updateMyProfile({})
    expect(updateMyProfile).not.toHaveBeenCalled()
    await im.updateMyProfile({ nick: ' N ', gender: 2, birthday: null })
    await im.updateMyProfile({ gender: 7 })
    expect(updateMyProfile.mock.calls).toEqual([[{ nick: 'N', gender: 'Gender_Type_Female', birthday: 0 }], [{ gender: 'Gender_Type_Unknown' }]])
  })

  it('tells the application listeners after handling, success or not', async () => {
    const handleGroupApplication = vi.fn().mockResolvedValueOnce(ok({})).mockRejectedValueOnce({ code: 99999, message: 'x' })
    const { im } = setup({ handleGroupApplication })
    const heard = vi.fn()
    im.on('groupApplicationChanged', heard)
    const raw = { groupID: 'g', applicant: 'a' }
    await im.handleGroupApplication({ rawApplication: raw }, 'agree', ' welcome ')
    expect(handleGroupApplication).toHaveBeenCalledWith({ handleAction: 'Agree', handleMessage: 'welcome', application: raw })
    await expect(im.handleGroupApplication(raw, 'reject')).rejects.toThrow('拒绝入群申请失败')
    expect(heard).toHaveBeenCalledTimes(2)
  })
})

describe('profiles and group records', () => {
  it('merges friend and user profiles, the first non-blank value of each field winning', async () => {
    const { im } = setup({
      getFriendProfile: async () => ok({ friendList: [{ userID: 'a', friendRemark: 'Remark', profile: { nick: 'Nick A' } }] }),
      getUserProfile: async () =>
        ok([
          { userID: 'a', nick: 'Nick A', profileList: [{ tag: 'Tag_Profile_IM_Image', value: 'a.png' }], customInfo: { city: 'Hangzhou' } },
          { userID: 'b', profileList: [{ tag: 'Tag_Profile_IM_Nick', value: 'Tag B' }] },
        ]),
    })
    expect(await im.getUserProfiles(['a', 'b', 'a'])).toEqual([
      { userID: 'a', nick: 'Remark', avatar: 'a.png', signature: '', gender: '', location: 'Hangzhou' },
      { userID: 'b', nick: 'Tag B', avatar: '', signature: '', gender: '', location: '' },
    ])
  })

  it('reads a group profile with the own member record, attributes and the type from the list', async () => {
    const { im } = setup(
      {
        getGroupProfile: async () =>
          ok({ group: { groupID: 'g', name: ' ', memberNum: '12', isAllMuted: 1, groupCustomField: [{ name: 'k', value: ' v ' }], customInfo: { a: 1 } } }),
        getGroupAttributes: async () => ok({ groupAttributes: { topic: 'x' } }),
        getGroupMemberProfile: async () => ok({ memberList: [{ userID: 'me', role: 'Admin', muteTime: 30, nameCard: 'Me' }] }),
        getGroupList: async () => ok({ groupList: [{ groupID: 'g', type: 'Public' }] }),
      },
      { loggedIn: true },
    )
    expect(await im.getGroupProfile('g')).toMatchObject({
      groupID: 'g',
      name: 'g',
      groupType: 'Public',
      memberCount: 12,
      role: 'Admin',
      muteAllMembers: true,
      selfMuteTime: 30,
      selfNameCard: 'Me',
      customInfo: { a: '1', k: 'v' },
      groupAttributes: { topic: 'x' },
    })
  })

  it.each([
    ['Gender_Type_Female', 2],
    ['GENDER_FEMALE', 2],
    [1, 1],
    ['Gender_Type_Male', 1],
    ['Gender_Type_Unknown', 0],
    [5, 5],
  ])('reads the own gender %s as %s', async (gender, number) => {
    const { im } = setup({ getMyProfile: async () => ok({ userID: 'me', gender, customInfo: { province: 'Zhejiang' } }) })
    expect(await im.getMyProfile()).toMatchObject({ gender: number, location: 'Zhejiang' })
  })

  it('sorts join applications newest first, filling nick and avatar from profiles, only when signed in', async () => {
    const getGroupApplicationList = vi.fn(async () =>
      ok({
        applicationList: [
          { groupID: 'g', applicant: 'a', addTime: 5, note: 'hi' },
          { groupID: 'g', applicant: 'b', messageKey: 9.7, applicantNick: 'Bee' },
          { groupID: '', applicant: 'c' },
        ],
      }),
    )
    const { im } = setup({ getGroupApplicationList, getUserProfile: async () => ok([{ userID: 'a', nick: 'Ann', avatar: 'a.png' }]) })
    expect(await im.getGroupApplications()).toEqual([])
    im.loggedIn = true
    const applications = await im.getGroupApplications()
    expect(
      applications.map(({ applicant, applicantNick, applicantAvatar, addTime, requestMsg }) => [
        applicant,
        applicantNick,
        applicantAvatar,
        addTime,
        requestMsg,
      ]),
    ).toEqual([
      ['b', 'Bee', '', 9, ''],
      ['a', 'Ann', 'a.png', 5, 'hi'],
    ])
  })
})
