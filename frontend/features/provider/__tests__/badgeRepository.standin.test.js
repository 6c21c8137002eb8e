// @vitest-environment node
// The badge and desk repositories against the in-process stand-in: the centre merged with
// the provider record, an application with evidence approved through the admin API, the
// worn limit answered by the server, the wall, the certified photos, and the market told
// after each write.
import { describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createBadgeRepository } from '../badgeRepository.js'
import { createProviderDeskRepository } from '../providerDeskRepository.js'

const env = useStandin()

async function signedIn(username) {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  const writes = []
  const providerDesk = createProviderDeskRepository(win.http)
  const badges = createBadgeRepository(win.http, { providerDesk, onWrite: () => writes.push('market') })
  const picture = async () => (await win.uploads.uploadFile(new File([new Uint8Array([137, 80, 78, 71])], 'face.png', { type: 'image/png' }))).ossId
  return { badges, providerDesk, writes, picture }
}
const byCode = (items, code) => items.find((item) => item.badgeCode === code)

describe('the badge repositories against the stand-in', () => {
  it('applies with evidence, refuses evidence ids that are not digits before sending, and shows the approved badge', async () => {
    await env.admin.seed({ accounts: [{ username: 'coach', nickname: '教练' }] })
    await env.admin.market.addProviders([{ username: 'coach', packages: [{ gameId: '1', serviceType: 'COACHING', zoneIds: ['11'] }] }])
    const { badges, writes, picture } = await signedIn('coach')
    const center = await badges.loadCenter()
    const rank = byCode(center.items, 'rank')
    expect([rank.serviceEligible, byCode(center.items, 'fun').ineligibilityReason]).toEqual([true, '尚未获得陪服务授权'])

    await expect(badges.apply({ badgeId: rank.id, formData: { rank: 'king' }, evidenceOssIds: [await picture()] })).rejects.toThrow('缺少申请资料 gameId')
    await expect(badges.apply({ badgeId: rank.id, gameId: '1', formData: { rank: 'king' }, evidenceOssIds: ['1/../2'] })).rejects.toThrow(
      '凭证图片编号无效，请重新上传',
    )
    expect(writes).toEqual([])
    const application = await badges.apply({ badgeId: rank.id, gameId: '1', formData: { rank: 'king' }, evidenceOssIds: [await picture()] })
    expect(writes).toEqual(['market'])
    expect(byCode((await badges.loadCenter()).items, 'rank')).toMatchObject({ myStatus: 'PENDING', pendingApplicationId: application.id })

    await env.admin.badges.approve(application.id)
    const approved = byCode((await badges.loadCenter()).items, 'rank')
    expect(approved).toMatchObject({ myStatus: 'EARNED', rankCredentials: [{ gameId: '1', serviceType: 'COACHING', rankCode: 'king', rankLabel: '荣耀王者' }] })
    expect(approved.currentEvidenceOssIds).toEqual([application.evidenceOssIds[0]])
  })

  it('leaves the worn limit to the server and cancels an application with its version', async () => {
    const { badges, writes } = await signedIn('provider')
    for (const code of ['night', 'platform']) await env.admin.badges.grant('provider', code)
    let { items } = await badges.loadCenter()
    await badges.wear(byCode(items, 'gold').userBadgeId, true)
    await badges.wear(byCode(items, 'night').userBadgeId, true)
    await expect(badges.wear(byCode(items, 'platform').userBadgeId, true)).rejects.toThrow('最多佩戴 3 个勋章，请先取消一个')
    await badges.wear(byCode(items, 'rank').userBadgeId, false)
    expect(writes).toEqual(['market', 'market', 'market'])
    ;({ items } = await badges.loadCenter())
    expect(items.filter((item) => item.worn).map((item) => item.badgeCode)).toEqual(['gold', 'night'])

    const mentor = byCode(items, 'mentor')
    const application = await badges.apply({ badgeId: mentor.id, formData: { story: '带过新人' } })
    await expect(badges.cancelApplication(application.id, 99)).rejects.toThrow('申请状态已变化，请刷新后重试')
    await badges.cancelApplication(application.id, application.version)
    expect((await badges.loadCenter()).applications.map((item) => item.status)).toEqual(['CANCELLED'])
  })

  it('reads the wall and the certified photos of an approved "avatar" application', async () => {
    const { badges, providerDesk, picture } = await signedIn('provider')
    const { items } = await badges.loadCenter()
    const [first, second] = [await picture(), await picture()]
    const application = await badges.apply({ badgeId: byCode(items, 'avatar').id, formData: {}, evidenceOssIds: [first, second] })
    expect(await providerDesk.certifiedAvatarImages()).toEqual([])
    await env.admin.badges.approve(application.id)
    expect((await providerDesk.certifiedAvatarImages()).map((image) => [image.ossId, /^http:\/\/.+\/files\//.test(image.url)])).toEqual([
      [first, true],
      [second, true],
    ])
    const wall = await providerDesk.badgeWall(await providerDesk.mine())
    // The seeded coach has no companion service: "fun" is not on the wall.
    expect(wall.filter((item) => item.earned).map((item) => item.badgeCode)).toEqual(['avatar', 'rank', 'gold'])
    expect(wall.some((item) => item.badgeCode === 'fun')).toBe(false)
  })

  it('explains the service-bound badges to an account without a provider record', async () => {
    const { badges } = await signedIn('demo')
    const { items } = await badges.loadCenter()
    expect(byCode(items, 'rank').ineligibilityReason).toBe('尚未入驻大神服务')
    expect(byCode(items, 'avatar').serviceEligible).toBe(true)
  })
})
