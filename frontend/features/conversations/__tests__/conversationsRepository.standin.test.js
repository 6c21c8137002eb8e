// @vitest-environment node
// The list's relation, group and badge calls against the in-process stand-in.
import { describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createConversationsRepository, vipOfUser } from '../conversationsRepository.js'
import { createGroupsRepository } from '../../groups/groupsRepository.js'

const env = useStandin()

async function signedIn(username) {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  return createConversationsRepository(win.http)
}
const accountOf = async (username) => (await env.admin.state()).accounts.find((account) => account.username === username)

describe('the conversation list repository against the stand-in', () => {
  it('reads relations and changes them for the signed-in account', async () => {
    const demo = await signedIn('demo')
    const [demo2, hr] = [await accountOf('demo2'), await accountOf('hr')]
    const [friend] = await demo.overlay([demo2.imUserId, demo2.imUserId])
    expect(friend).toMatchObject({ userId: demo2.id, imUserId: demo2.imUserId, mutual: true, care: true, remark: '' })
    expect((await demo.listAll('mutual')).map((record) => record.username)).toEqual(['demo2', 'provider'])

    expect(await demo.follow(hr.id)).toMatchObject({ following: true, followedBy: false })
    expect(await demo.updateRemark(demo2.id, '  小二 ')).toMatchObject({ remark: '小二' })
    expect(await demo.setCare(demo2.id, false)).toMatchObject({ care: false })
    await expect(demo.setCare(hr.id, true)).rejects.toMatchObject({ message: '互相关注后才能设为密友' })
    expect(await demo.block(demo2.id)).toMatchObject({ blocked: true, following: false, mutual: false })
    expect(await env.admin.relations('demo')).toMatchObject({
      following: ['hr', 'provider'],
      blacklist: ['demo2'],
      remarks: { demo2: '小二', provider: '阿杰教练' },
    })
  })

  it('refuses a target that is no server user id before any request', async () => {
    const demo = await signedIn('demo')
    await env.admin.resetStats()
    for (const id of ['0123', 'u1930000000000000002', '', null]) await expect(demo.follow(id)).rejects.toMatchObject({ message: '用户信息缺失，请稍后重试' })
    expect((await env.admin.stats()).requests['POST /app/follow'] ?? 0).toBe(0)
  })

  it("dissolves the owner's group only, and reads VIP badges", async () => {
    const groupsOf = async (username) => {
      const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
      await signIn(win, username)
      return createGroupsRepository(win.http)
    }
    await expect((await groupsOf('demo2')).dissolve(' ')).rejects.toMatchObject({ message: 'groupId不能为空' })
    await expect((await groupsOf('demo2')).dissolve('@TGS#seedgroup')).rejects.toMatchObject({ message: '仅群主可以解散群聊' })
    await (await groupsOf('provider')).dissolve('@TGS#seedgroup')
    expect((await env.admin.state()).chat.groups).toEqual([])

    const demo = await signedIn('demo')
    const demo2 = await accountOf('demo2')
    expect(await demo.userVip(demo2.imUserId)).toMatchObject({ vipLevel: 3, vipIconUrl: expect.stringMatching(/^data:image\/svg\+xml/) })
    expect(await demo.userVip('nobody')).toEqual({ vipLevel: null, vipIconUrl: null })
  })
})

describe('VIP of a user record', () => {
  it.each([
    [
      { vipLevel: 2, vipIconUrl: 'https://x/v2.png' },
      { vipLevel: 2, vipIconUrl: 'https://x/v2.png' },
    ],
    [
      { vip_level: '4', vip_active: 'yes', vip_icon_url: 'https://x/v4.png' },
      { vipLevel: 4, vipIconUrl: 'https://x/v4.png' },
    ],
    [
      { vipLevel: 2, vipActive: false, vipIconUrl: 'https://x/v2.png' },
      { vipLevel: 2, vipIconUrl: null },
    ],
    [
      { vipLevel: 0, vipIconUrl: 'https://x/v0.png' },
      { vipLevel: null, vipIconUrl: null },
    ],
    [null, { vipLevel: null, vipIconUrl: null }],
  ])('%j reads as %j', (raw, expected) => expect(vipOfUser(raw)).toEqual(expected))
})
