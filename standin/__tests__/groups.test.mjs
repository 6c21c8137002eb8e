// The marketplace's group rules: a group is made only from the caller's unblocked mutual
// follows, a public one only with a known game, its face only a default avatar or the
// caller's own upload; the notice is the owner's and admins'; the chat service keeps a cut of it;
// mutes run up to a year.
import assert from 'node:assert/strict'
import { after, describe, it } from 'node:test'
import { signInChat } from './chatClient.mjs'
import { bearer, signIn, useStandin } from './support.mjs'

const served = useStandin()
const sockets = []
after(() => sockets.forEach((chat) => chat.close()))

async function as(username) {
  const { access_token: token } = await signIn(served.origin, username)
  const send = (method) => async (path, body) =>
    (await fetch(`${served.origin}${path}`, { method, headers: { 'Content-Type': 'application/json', ...bearer(token) }, body: JSON.stringify(body) })).json()
  return {
    post: send('POST'),
    put: send('PUT'),
    get: async (path) => (await fetch(`${served.origin}${path}`, { headers: bearer(token) })).json(),
    upload: async () => {
      const form = new FormData()
      form.append('file', new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' }), 'face.png')
      return (await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(token), body: form })).json()
    },
  }
}
const accounts = async () => Object.fromEntries((await served.admin.state()).accounts.map((account) => [account.username, account]))
const create = (body) => ({ groupType: 'Community', groupName: '车队', memberUserIds: [], ...body })

describe('creating groups', () => {
  it('refuses what the rules forbid and leaves no group behind', async () => {
    const { demo2, provider } = await accounts()
    const demo = await as('demo')
    const other = await as('demo2')
    const before = (await served.admin.state()).chat.groups.length
    const upload = await demo.upload()
    const refusals = [
      ['a member who is not a mutual follow', other, create({ memberUserIds: [provider.id] }), '只能邀请互相关注的好友入群'],
      ['a public group without a game', demo, create({ memberUserIds: [demo2.id], isPublic: true }), '公开群请选择所属游戏'],
      ['a public group with an unknown game', demo, create({ isPublic: true, gameId: '999' }), '公开群请选择所属游戏'],
      ['a face somebody else uploaded', other, create({ faceOssId: upload.data.ossId }), '群头像只能使用自己上传的图片'],
      ['a hundred members', demo, create({ memberUserIds: Array.from({ length: 100 }, (_, i) => String(1000 + i)) }), '建群时最多选择 99 人'],
    ]
    for (const [name, caller, body, msg] of refusals) {
      const answer = await caller.post('/app/group', body)
      assert.notEqual(answer.code, 200, name)
      assert.equal(answer.msg, msg, name)
    }
    assert.equal((await served.admin.state()).chat.groups.length, before)
  })

  it('refuses a blocked friend and an account without the right', async () => {
    const { demo2 } = await accounts()
    const demo = await as('demo')
    await served.admin.setRelation('demo2', 'demo', { blocked: true })
    // A block ends the follow too, so the friend is no longer offered either way.
    assert.notEqual((await demo.post('/app/group', create({ memberUserIds: [demo2.id] }))).code, 200)
    await served.admin.groups.setCanCreate('demo', false)
    assert.equal((await demo.get('/app/group/canCreate')).msg, '当前账号未开通建群权限')
    assert.equal((await demo.post('/app/group', create())).msg, '当前账号未开通建群权限')
  })

  it('makes a public group found by its number and listed under its game, with an http invite link', async () => {
    const { demo2 } = await accounts()
    const demo = await as('demo')
    const face = await demo.upload()
    const made = await demo.post('/app/group', create({ memberUserIds: [demo2.id], isPublic: true, gameId: '1', faceOssId: face.data.ossId }))
    assert.equal(made.code, 200, made.msg)
    const { groupNo, imGroupId } = made.data
    const group = (await served.admin.state()).chat.groups.find((entry) => entry.groupID === imGroupId)
    assert.deepEqual(
      group.members.map((member) => member.role),
      ['Owner', 'Member'],
    )
    const provider = await as('provider')
    assert.equal((await provider.get(`/app/group/resolve?groupNo=${groupNo}`)).data.imGroupId, imGroupId)
    assert.equal((await provider.get(`/app/group/resolve?groupNo=999999`)).data, null)
    const detail = (await demo.get(`/app/group/detail?imGroupId=${encodeURIComponent(imGroupId)}`)).data
    assert.equal(new URL(detail.inviteUrl).searchParams.get('groupNo'), groupNo)
    assert.match(detail.inviteUrl, /^http:\/\/127\.0\.0\.1:\d+\//)
    const games = (await provider.get('/app/group/community/games')).data
    assert.deepEqual(games, [{ gameId: '1', gameName: '王者荣耀', iconUrl: '', groupCount: 1 }])
    const page = (await provider.get('/app/group/community?pageNum=1&pageSize=20&gameId=1')).data
    assert.deepEqual([page.total, page.rows[0].groupNo, page.rows[0].gameName], [1, groupNo, '王者荣耀'])
    assert.equal((await provider.get('/app/group/community?pageNum=1&pageSize=20&gameId=2')).data.total, 0)
  })
})

describe('the group face', () => {
  it("takes a default avatar or the manager's own upload, from a manager only", async () => {
    const { demo2 } = await accounts()
    const demo = await as('demo')
    const member = await as('demo2')
    const { imGroupId } = (await demo.post('/app/group', create({ memberUserIds: [demo2.id] }))).data
    const [preset] = (await demo.get('/app/avatar/defaults')).data.filter((avatar) => avatar.ossId)
    const mine = await demo.upload()
    const theirs = await member.upload()
    const faceOf = async () => (await served.admin.groups.records()).find((record) => record.imGroupId === imGroupId).faceUrl
    const cases = [
      ['a default avatar', demo, preset.ossId, 200, preset.url],
      ["the manager's upload", demo, mine.data.ossId, 200, mine.data.url],
      ["another user's upload", demo, theirs.data.ossId, 400, mine.data.url],
      ['a plain member', member, theirs.data.ossId, 403, mine.data.url],
    ]
    for (const [name, caller, faceOssId, code, face] of cases) {
      const answer = await caller.put('/app/group/profile', { imGroupId, faceOssId })
      assert.equal(answer.code, code, name)
      assert.equal(await faceOf(), face, name)
    }
  })
})

describe('notices and mutes', () => {
  it('keeps the notice to owner and admins, and answers the cut the chat service stores', async () => {
    const { demo2 } = await accounts()
    const demo = await as('demo')
    const { imGroupId } = (await demo.post('/app/group', create({ memberUserIds: [demo2.id] }))).data
    const member = await as('demo2')
    const refused = await member.put('/app/group/notice', { imGroupId, text: '我来改公告' })
    assert.deepEqual([refused.code, refused.msg], [403, '仅群主或管理员可以修改'])
    const long = '公'.repeat(400)
    const saved = (await demo.put('/app/group/notice', { imGroupId, text: `  ${long}  ` })).data
    assert.equal(saved.text, long)
    assert.equal([...saved.imSummary].length, 300)
    assert.ok(saved.imSummary.endsWith('…') && long.startsWith(saved.imSummary.slice(0, -1)))
    assert.equal((await member.get(`/app/group/detail?imGroupId=${encodeURIComponent(imGroupId)}`)).data.notification, long)
    const tooLong = await demo.put('/app/group/introduction', { imGroupId, text: 'x'.repeat(501) })
    assert.equal(tooLong.msg, '内容过长')
  })

  it('lets a manager mute for up to 365 days', async () => {
    const { demo, demo2 } = await accounts()
    await served.admin.chat.createGroup({
      groupID: 'g_mute',
      name: '禁言',
      type: 'Community',
      ownerID: demo.imUserId,
      memberList: [{ userID: demo2.imUserId }],
    })
    const chat = await signInChat(served.origin, served.admin, demo.imUserId)
    sockets.push(chat)
    const mute = (muteTime) => chat.request('setGroupMemberMuteTime', { groupID: 'g_mute', userID: demo2.imUserId, muteTime })
    assert.equal((await mute(365 * 86400)).code, 0)
    assert.notEqual((await mute(365 * 86400 + 1)).code, 0)
  })
})
