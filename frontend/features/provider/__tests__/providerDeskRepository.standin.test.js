// @vitest-environment node
// The desk repository against the in-process stand-in: the record as the desk reads it,
// writes that send the versions last read and tell the market after each success only, the
// page publishing the shop, and the bodies of skill, display games and tags.
import { describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createProviderDeskRepository } from '../providerDeskRepository.js'

const env = useStandin()

async function keeper() {
  await env.admin.seed({ accounts: [{ username: 'keeper', nickname: '店主' }] })
  await env.admin.market.addProviders([{ username: 'keeper', displayName: '店主', packages: [{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] }] }])
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, 'keeper')
  const writes = []
  const desk = createProviderDeskRepository(win.http, { onWrite: () => writes.push('market') })
  const picture = async () => (await win.uploads.uploadFile(new File([new Uint8Array([137, 80, 78, 71])], 'p.png', { type: 'image/png' }))).ossId
  return { desk, writes, picture }
}

describe('the desk repository against the stand-in', () => {
  it('reads the record, sends versions, and tells the market only after a success', async () => {
    const { desk, writes, picture } = await keeper()
    let record = await desk.mine()
    expect(record.profile).toMatchObject({ displayName: '店主', status: 'ACTIVE', acceptStatus: 'INSTANT', homeListVisible: true })
    expect(record.authorizations[0]).toMatchObject({ gameId: '1', serviceType: 'COMPANION', status: 'ACTIVE', zoneNames: ['QQ区'] })

    await expect(desk.saveAcceptStatus('BUSY', record.profile.version + 1)).rejects.toThrow('数据已更新，请刷新后重试')
    expect(writes).toEqual([])
    await desk.saveAcceptStatus('BUSY', record.profile.version)
    expect(writes).toEqual(['market'])

    record = await desk.mine()
    const media = [await picture(), await picture(), await picture()]
    await desk.savePage({
      primaryGameId: '1',
      announcement: '今晚可接',
      coverAssetId: 'sakura',
      coverOssId: '',
      mediaOssIds: media,
      profileVersion: record.profile.version,
      shopVersion: record.shop.version,
    })
    record = await desk.mine()
    expect([record.shop.status, record.shop.coverAssetId, record.shop.coverOssId, record.shop.media.map((item) => item.ossId)]).toEqual([
      'PUBLISHED',
      'sakura',
      '',
      media,
    ])

    await desk.saveSkill({ skillText: '打野', skillImageOssIds: [media[0]], profileVersion: record.profile.version })
    record = await desk.mine()
    await desk.saveDisplayGames({ displayGameIds: ['1'], profileVersion: record.profile.version })
    await desk.saveTags({ tags: ['稳', '上分'], tagColors: ['#7C3AED', '#2563EB'], shopVersion: record.shop.version })
    record = await desk.mine()
    expect([record.profile.skillText, record.profile.skillImageUrls.length, record.shop.tags]).toEqual(['打野', 1, ['稳', '上分']])
    expect(writes.length).toBe(5)
    expect(await desk.contracts()).toEqual([])
    expect((await desk.entitlement()).blockedByMembership).toBe(false)
  })

  it('answers 403 to an account that is not a provider and refuses a grace id that is not digits before sending', async () => {
    const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
    await signIn(win, 'demo')
    const desk = createProviderDeskRepository(win.http, { onWrite: () => {} })
    await expect(desk.saveHomeListVisible(false, 1)).rejects.toMatchObject({ code: 403 })
    await expect(desk.retainScopes({ graceId: '1/../2', version: 1, scopes: [] })).rejects.toThrow('保存保留方向失败')
  })
})
