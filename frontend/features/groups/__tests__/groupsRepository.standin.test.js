// @vitest-environment node
// The group repository against the in-process stand-in: a public group made with a mutual
// friend is found by its invite link and listed under its game; a plain member cannot
// save the notice; blank ids fail before any request.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createGameCatalog } from '../../../session/gameCatalog.js'
import { createGroupsRepository } from '../groupsRepository.js'

const env = useStandin({ signedIn: true })
let repository
const DEMO2_ID = '1930000000000000002'
const PROVIDER_ID = '1930000000000000203'

beforeEach(() => {
  repository = createGroupsRepository(env.win.http)
})

async function windowOf(username) {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  return createGroupsRepository(win.http)
}

describe('the group repository against the stand-in', () => {
  it('creates a public group that its invite link finds and the directory lists under its game', async () => {
    await expect(repository.canCreate()).resolves.toBeUndefined()
    const made = await repository.create({ groupName: ' 周末车队 ', memberUserIds: [DEMO2_ID], isPublic: true, gameId: '1' })
    expect(made).toMatchObject({ groupName: '周末车队', groupType: 'Community' })
    const detail = await repository.detail(made.imGroupId)
    expect(detail.groupNo).toBe(made.groupNo)
    const stranger = await windowOf('staff')
    expect(await stranger.resolve(detail.inviteUrl)).toMatchObject({ imGroupId: made.imGroupId, groupNo: made.groupNo })
    expect(await stranger.resolve('   ')).toBeNull()
    expect(await stranger.communityGames()).toEqual([{ gameId: '1', gameName: '王者荣耀', iconUrl: '', groupCount: 1 }])
    const page = await stranger.communityList({ gameId: '1' })
    expect(page.total).toBe(1)
    expect(page.rows[0]).toMatchObject({ groupNo: made.groupNo, gameName: '王者荣耀', memberCount: 2 })
  })

  it('refuses a non-mutual member, a public group without a game and a plain member saving the notice', async () => {
    await expect(repository.create({ groupName: 'x', memberUserIds: [DEMO2_ID], isPublic: true })).rejects.toThrow('公开群请选择所属游戏')
    const other = await windowOf('demo2')
    await expect(other.create({ groupName: 'x', memberUserIds: [PROVIDER_ID] })).rejects.toThrow('只能邀请互相关注的好友入群')
    const made = await repository.create({ groupName: '车队', memberUserIds: [DEMO2_ID] })
    await expect(other.saveNotice(made.imGroupId, '改公告')).rejects.toThrow('仅群主或管理员可以修改')
    expect(await repository.saveNotice(made.imGroupId, '  今晚八点开黑  ')).toEqual({ text: '今晚八点开黑', imSummary: '今晚八点开黑' })
    await env.admin.groups.setCanCreate('demo', false)
    await expect(repository.canCreate()).rejects.toThrow('当前账号未开通建群权限')
  })

  it('fails blank ids before any request', async () => {
    const api = { get: vi.fn(), post: vi.fn(), put: vi.fn() }
    const offline = createGroupsRepository(api)
    await expect(offline.detail(' ')).rejects.toThrow('groupId不能为空')
    await expect(offline.saveNotice('', 'x')).rejects.toThrow('groupId不能为空')
    await expect(offline.syncProfile({ groupName: 'x' })).rejects.toThrow('群号/groupId不能为空')
    expect(await offline.resolveByImGroupId('')).toBeNull()
    expect([api.get, api.post, api.put].every((fn) => fn.mock.calls.length === 0)).toBe(true)
  })

  it('keeps the game catalogue in memory and falls back to it when a forced reload fails', async () => {
    let at = 0
    const get = vi.fn((...args) => env.win.http.get(...args))
    const catalog = createGameCatalog({ get }, () => at)
    const heard = []
    catalog.subscribe((games) => heard.push(games.length))
    const games = await catalog.fetchEnabled()
    expect(games.map((game) => game.label)).toEqual(['王者荣耀', '和平精英', '英雄联盟'])
    expect(games[0].zones.map((zone) => zone.zoneName)).toEqual(['QQ区', '微信区'])
    await catalog.fetchEnabled()
    expect(get).toHaveBeenCalledTimes(1)
    get.mockRejectedValueOnce(new Error('down'))
    expect(await catalog.fetchEnabled({ force: true })).toBe(games)
    at = 600000
    await catalog.fetchEnabled()
    await vi.waitFor(() => expect(catalog.revision).toBe(2))
    expect(heard).toEqual([3, 3])
  })
})
