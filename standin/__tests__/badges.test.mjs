// The badges: applications decided through the admin API, at most three worn, validity on
// the clock, certified "avatar" photos on the provider's cover, and writes refused to
// accounts that are not providers or to records that are not the caller's.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, signIn, useStandin } from './support.mjs'

const served = useStandin()

async function call(method, path, token, body) {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: { ...(body === undefined ? {} : { 'Content-Type': 'application/json' }), ...bearer(token) },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  return response.json()
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token
async function upload(token) {
  const form = new FormData()
  form.append('file', new Blob([new Uint8Array(16)], { type: 'image/png' }), 'face.png')
  return (await (await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(token), body: form })).json()).data.ossId
}
const mine = async (token) => (await call('GET', '/app/badges/me', token)).data.records
const ownedCode = async (token, code) => (await mine(token)).find((record) => record.badgeCode === code)
const wear = (token, record, worn = true) => call('PUT', `/app/badges/me/${record.userBadgeId}/wear`, token, { worn })
const marketBadges = async (token) => {
  const me = await call('GET', '/app/provider/me', token)
  return (await call('GET', `/app/providers/${me.data.publicUserId}`, token)).data.badges
}
// A coaching provider without badges.
async function coach() {
  await served.admin.seed({ accounts: [{ username: 'coach', nickname: '教练' }] })
  await served.admin.market.addProviders([{ username: 'coach', packages: [{ gameId: '1', serviceType: 'COACHING', zoneIds: ['11'] }] }])
  return tokenOf('coach')
}
const RANK = '201'
const AVATAR = '101'

describe('badge applications', () => {
  it('an application waits in review, is cancelled only with its version, and approval grants the badge with its rank', async () => {
    const token = await coach()
    const evidence = [await upload(token)]
    const body = { gameId: '1', formData: { rank: 'king' }, evidenceOssIds: evidence }
    const first = await call('POST', `/app/badges/${RANK}/apply`, token, body)
    assert.equal(first.code, 200)
    assert.equal(first.data.status, 'PENDING')
    assert.equal((await call('POST', `/app/badges/${RANK}/apply`, token, body)).msg, '这枚勋章已有申请正在审核')
    assert.equal((await call('PUT', `/app/badges/applications/${first.data.applicationId}/cancel`, token, { version: 7 })).code, 409)
    assert.equal(
      (await call('PUT', `/app/badges/applications/${first.data.applicationId}/cancel`, token, { version: first.data.version })).data.status,
      'CANCELLED',
    )

    const second = (await call('POST', `/app/badges/${RANK}/apply`, token, body)).data
    await served.admin.badges.approve(second.applicationId)
    const applications = (await call('GET', '/app/badges/applications/me', token)).data.rows
    assert.deepEqual(
      applications.map((item) => item.status),
      ['CANCELLED', 'APPROVED'],
    )
    assert.match(applications[1].evidenceUrls[0], /^http:\/\/.+\/files\//)
    const rank = (await marketBadges(token)).find((badge) => badge.badgeCode === 'rank')
    assert.deepEqual(rank.rankCredentials, [{ gameId: '1', serviceType: 'COACHING', rankCode: 'king', rankLabel: '荣耀王者' }])
  })

  it('refuses what the badge does not allow: missing evidence or fields, foreign uploads, a service not authorised, a rejected one can be applied for again', async () => {
    const token = await coach()
    const foreign = await upload(await tokenOf('demo'))
    const own = await upload(token)
    const cases = [
      [RANK, { gameId: '1', formData: { rank: 'king' }, evidenceOssIds: [] }, '请至少上传 1 张凭证图片'],
      [RANK, { formData: { rank: 'king' }, evidenceOssIds: [own] }, '缺少申请资料 gameId'],
      [RANK, { gameId: '1', formData: { rank: 'king' }, evidenceOssIds: [foreign] }, '凭证图片无效，请重新上传'],
      // The coach coaches only.
      ['203', { formData: {}, evidenceOssIds: [] }, '尚未获得陪服务授权'],
      ['202', { formData: {}, evidenceOssIds: [] }, '该勋章不支持申请'],
      ['999', { formData: {}, evidenceOssIds: [] }, '勋章不存在'],
    ]
    for (const [id, body, msg] of cases) assert.equal((await call('POST', `/app/badges/${id}/apply`, token, body)).msg, msg, msg)
    const mentor = (await call('POST', '/app/badges/302/apply', token, { formData: { story: '带过十个新人' }, evidenceOssIds: [] })).data
    await served.admin.badges.reject(mentor.applicationId, '经历不足')
    const rejected = (await call('GET', '/app/badges/applications/me', token)).data.rows.find((item) => item.applicationId === mentor.applicationId)
    assert.equal(rejected.rejectReason, '经历不足')
    assert.equal((await call('POST', '/app/badges/302/apply', token, { formData: { story: '又带了五个' }, evidenceOssIds: [] })).code, 200)
  })
})

describe('wearing badges', () => {
  it('wears at most three, never "avatar", and only badges that are active on the clock', async () => {
    const token = await tokenOf('provider')
    // Seeded: "rank" worn, "gold" not.
    for (const code of ['night', 'platform', 'avatar']) await served.admin.badges.grant('provider', code)
    assert.equal((await wear(token, await ownedCode(token, 'gold'))).code, 200)
    assert.equal((await wear(token, await ownedCode(token, 'night'))).code, 200)
    const fourth = await wear(token, await ownedCode(token, 'platform'))
    assert.equal(fourth.msg, '最多佩戴 3 个勋章，请先取消一个')
    assert.equal((await wear(token, await ownedCode(token, 'avatar'))).msg, '这枚勋章不能佩戴')
    assert.deepEqual(
      (await marketBadges(token))
        .filter((badge) => badge.worn)
        .map((badge) => badge.badgeCode)
        .sort(),
      ['gold', 'night', 'rank'],
    )

    // A worn badge that expires stops counting and leaves the market.
    await served.admin.badges.grant('provider', 'night', { expireInMs: 60_000 })
    await served.admin.shiftClock(120_000)
    assert.ok(!(await marketBadges(token)).some((badge) => badge.badgeCode === 'night'))
    const expired = await ownedCode(token, 'night')
    assert.equal(expired.status, 'ACTIVE')
    assert.equal((await wear(token, expired)).msg, '勋章已失效，无法佩戴')
    assert.equal((await wear(token, await ownedCode(token, 'platform'))).code, 200)
  })
})

describe('certified photos', () => {
  it('an approved "avatar" picture on the cover shows as verified; another picture does not', async () => {
    const token = await tokenOf('provider')
    const [face, other] = [await upload(token), await upload(token)]
    const application = (await call('POST', `/app/badges/${AVATAR}/apply`, token, { formData: {}, evidenceOssIds: [face] })).data
    const cover = async () => (await call('GET', '/app/provider/me', token)).data.shop
    assert.equal((await served.admin.badges.setCover('provider', face)).coverAvatarVerified, false)
    await served.admin.badges.approve(application.applicationId)
    assert.equal((await cover()).coverAvatarVerified, true)
    assert.match((await cover()).coverUrl, new RegExp(`/files/${face}/`))
    await served.admin.badges.setCover('provider', other)
    assert.equal((await cover()).coverAvatarVerified, false)
  })
})

describe('who may write', () => {
  it("answers 403 to accounts that are not providers and leaves other providers' records alone", async () => {
    const demo = await tokenOf('demo')
    const provider = await tokenOf('provider')
    const gold = await ownedCode(provider, 'gold')
    const pending = (await call('POST', '/app/badges/302/apply', provider, { formData: { story: '带新' }, evidenceOssIds: [] })).data
    assert.equal((await call('POST', '/app/badges/302/apply', demo, { formData: { story: 'x' }, evidenceOssIds: [] })).code, 403)
    assert.equal((await wear(demo, gold)).code, 403)
    assert.equal((await call('PUT', `/app/badges/applications/${pending.applicationId}/cancel`, demo, { version: 1 })).code, 403)
    // The catalogue and one's own lists are open to every signed-in account.
    assert.equal((await call('GET', '/app/badges', demo)).data.length > 0, true)
    assert.deepEqual(await mine(demo), [])

    await served.admin.seed({ accounts: [{ username: 'rival', nickname: '对手' }] })
    await served.admin.market.addProviders([{ username: 'rival', packages: [{ gameId: '1', serviceType: 'COACHING' }] }])
    const rival = await tokenOf('rival')
    assert.equal((await wear(rival, gold)).msg, '勋章不存在')
    assert.equal((await call('PUT', `/app/badges/applications/${pending.applicationId}/cancel`, rival, { version: 1 })).msg, '勋章申请不存在')
    assert.equal((await call('PUT', '/app/badges/me/abc/wear', provider, { worn: true })).code, 400)
  })
})
