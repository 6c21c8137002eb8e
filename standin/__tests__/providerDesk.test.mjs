// The provider desk's writes on the provider's own record: versions, the operating gate
// (a contract expiring on the clock closes it), level locks on listing, zones within the
// game's, the page publishing the shop, and what the market shows afterwards to a buyer.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { operatesUnder } from '../areas/market/state.mjs'
import { bearer, signIn, useStandin } from './support.mjs'

const served = useStandin()

async function call(method, path, token, body) {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: {
      ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      ...bearer(token),
    },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  return response.json()
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token
async function upload(token, type = 'image/png') {
  const form = new FormData()
  form.append('file', new Blob([new Uint8Array(16)], { type }), 'shot.png')
  return (
    await (
      await fetch(`${served.origin}/app/resource/oss/upload`, {
        method: 'POST',
        headers: bearer(token),
        body: form,
      })
    ).json()
  ).data.ossId
}
const me = async (token) => (await call('GET', '/app/provider/me', token)).data
// A provider with one open package, one locked at level 3, and a closed-off second provider.
async function shopkeeper({ operating = true } = {}) {
  await served.admin.seed({
    accounts: [{ username: 'keeper', nickname: '店主' }],
  })
  await served.admin.market.addProviders([
    {
      username: 'keeper',
      displayName: '店主',
      operating,
      packages: [
        {
          packageTemplateId: '501',
          gameId: '1',
          serviceType: 'COMPANION',
          zoneIds: ['11'],
        },
        {
          packageTemplateId: '502',
          gameId: '1',
          serviceType: 'COMPANION',
          zoneIds: ['11'],
          minLevel: 3,
        },
      ],
    },
  ])
  return tokenOf('keeper')
}
const listing = (token, packageTemplateId, listed, record) =>
  call('PUT', '/app/provider/packages/listing', token, {
    authorizationId: record.packages.find((item) => item.id === packageTemplateId).authorizationId,
    packageTemplateId,
    listed,
  })

describe('provider desk writes', () => {
  it('accept status and visibility take the profile version and show in the market', async () => {
    const token = await shopkeeper()
    const buyer = await tokenOf('demo')
    let record = await me(token)
    assert.equal(
      (
        await call('PUT', '/app/provider/accept-status', token, {
          acceptStatus: 'BUSY',
          version: record.profile.version + 5,
        })
      ).code,
      409,
    )
    assert.equal(
      (
        await call('PUT', '/app/provider/accept-status', token, {
          acceptStatus: 'ONLINE',
          version: record.profile.version,
        })
      ).code,
      400,
    )
    assert.equal(
      (
        await call('PUT', '/app/provider/accept-status', token, {
          acceptStatus: 'BUSY',
          version: record.profile.version,
        })
      ).code,
      200,
    )
    const page = async () => (await call('GET', '/app/providers/page?pageNum=1&pageSize=100', buyer)).data.rows.find((row) => row.displayName === '店主')
    assert.equal((await page()).acceptStatus, 'BUSY')

    record = await me(token)
    assert.equal(
      (
        await call('PUT', '/app/provider/home-list-visible', token, {
          visible: false,
          version: record.profile.version,
        })
      ).code,
      200,
    )
    assert.equal(await page(), undefined)
    // Hidden from the list, the profile stays reachable.
    assert.equal((await call('GET', `/app/providers/${record.publicUserId}`, buyer)).data.displayName, '店主')
    assert.equal((await me(token)).profile.homeListVisible, false)
  })

  it('refuses non-providers with 403 and writes that need a running business while not operating', async () => {
    const demo = await tokenOf('demo')
    for (const [path, body] of [
      ['/app/provider/accept-status', { acceptStatus: 'BUSY', version: 1 }],
      ['/app/provider/home-list-visible', { visible: false, version: 1 }],
      ['/app/provider/page/tags', { tags: [], tagColors: [], shopVersion: 1 }],
    ])
      assert.equal((await call('PUT', path, demo, body)).code, 403, path)

    const token = await shopkeeper({ operating: false })
    const record = await me(token)
    assert.equal(
      (
        await call('PUT', '/app/provider/accept-status', token, {
          acceptStatus: 'BUSY',
          version: record.profile.version,
        })
      ).msg,
      '合同到期，经营功能暂停',
    )
    assert.equal(
      (
        await call('PUT', '/app/provider/page/skill', token, {
          skillText: 'x',
          skillImageOssIds: [],
          profileVersion: record.profile.version,
        })
      ).code,
      500,
    )
    assert.equal((await me(token)).profile.acceptStatus, 'INSTANT')
  })

  it('a level-locked open package answers 4293; a closed one reopens and waits for the level; a closed package cannot be ordered', async () => {
    const token = await shopkeeper()
    const buyer = await tokenOf('demo')
    const record = await me(token)
    assert.deepEqual(
      record.packages.map((item) => [item.id, item.listed, item.vipLocked, item.minVipLevelName]),
      [
        ['501', true, false, ''],
        ['502', false, true, 'VIP 3'],
      ],
    )
    const locked = await listing(token, '502', true, record)
    assert.deepEqual([locked.code, locked.msg], [4293, '权益等级不足'])
    assert.equal((await listing(token, '502', false, record)).data.closed, true)
    assert.deepEqual((await listing(token, '502', true, record)).data, {
      listed: false,
      closed: false,
      vipLocked: true,
    })

    assert.equal((await listing(token, '501', false, record)).code, 200)
    const shown = (await call('GET', `/app/providers/${record.publicUserId}`, buyer)).data.packages.map((item) => item.packageTemplateId)
    assert.deepEqual(shown, ['502'])
    const order = await call('POST', '/app/service-orders', buyer, {
      authorizationId: record.packages[0].authorizationId,
      packageTemplateId: '501',
      zoneId: '11',
      quantity: 1,
      requestId: '1734300000000123',
    })
    assert.equal(order.msg, '套餐不存在或已下架')
  })

  it("a suspended direction's packages are not listed, shown or ordered, and do not open until the direction is kept", async () => {
    await served.admin.market.addProviders([
      {
        username: 'provider',
        packages: [
          { packageTemplateId: '601', gameId: '1', serviceType: 'COACHING', zoneIds: ['11'] },
          { packageTemplateId: '602', gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] },
          { packageTemplateId: '603', gameId: '2', serviceType: 'COMPANION', zoneIds: [] },
        ],
      },
    ])
    // The membership ends on the clock over the level-0 quota: every direction waits suspended.
    await served.admin.membership.setStatus('provider', { vipLevel: 2, active: true, expireInMs: 60_000 })
    await served.admin.shiftClock(120_000)
    const token = await tokenOf('provider')
    const buyer = await tokenOf('demo')
    const record = await me(token)
    const listedOf = async () => Object.fromEntries((await me(token)).packages.map((item) => [item.id, item.listed]))
    const shown = async () => (await call('GET', `/app/providers/${record.publicUserId}`, buyer)).data.packages.map((item) => item.packageTemplateId)
    const order = (packageTemplateId, zoneId) =>
      call('POST', '/app/service-orders', buyer, {
        authorizationId: record.packages.find((item) => item.id === packageTemplateId).authorizationId,
        packageTemplateId,
        ...(zoneId ? { zoneId } : {}),
        quantity: 1,
        requestId: `17343000000${packageTemplateId}`,
      })
    assert.deepEqual(await listedOf(), { 601: false, 602: false, 603: false })
    assert.deepEqual(await shown(), [])
    assert.equal((await order('601', '11')).msg, '套餐不存在或已下架')
    const opening = await listing(token, '601', true, record)
    assert.deepEqual([opening.code, opening.msg], [500, '该服务方向已暂停，恢复后才能打开套餐'])
    // Closing is the provider's choice and holds after the direction comes back.
    assert.deepEqual((await listing(token, '602', false, record)).data, { listed: false, closed: true, vipLocked: false })

    const { grace } = (await call('GET', '/app/member/provider-entitlement', token)).data
    const kept = await call('PUT', `/app/member/provider-entitlement/grace/${grace.id}/retain`, token, {
      version: grace.version,
      scopes: [{ gameId: '1', serviceType: 'COACHING' }],
    })
    assert.equal(kept.code, 200, kept.msg)
    assert.deepEqual(await listedOf(), { 601: true, 602: false, 603: false })
    assert.deepEqual(await shown(), ['601'])
    assert.equal((await order('601', '11')).code, 200)
    assert.equal((await order('603')).msg, '套餐不存在或已下架')
  })

  it('zones stay within the game and are at least one', async () => {
    const token = await shopkeeper()
    const { authorizationId } = (await me(token)).authorizations[0]
    for (const zoneIds of [['21'], ['11', '11'], []])
      assert.notEqual(
        (
          await call('PUT', '/app/provider/service-zones', token, {
            authorizationId,
            zoneIds,
          })
        ).code,
        200,
        zoneIds,
      )
    assert.equal(
      (
        await call('PUT', '/app/provider/service-zones', token, {
          authorizationId: 'other-1',
          zoneIds: ['11'],
        })
      ).msg,
      '服务授权不存在',
    )
    assert.equal(
      (
        await call('PUT', '/app/provider/service-zones', token, {
          authorizationId,
          zoneIds: ['12', '11'],
        })
      ).code,
      200,
    )
    assert.deepEqual((await me(token)).authorizations[0].zoneNames, ['微信区', 'QQ区'])
  })

  it('the page publishes the shop with own images; skill, games and tags keep their versions', async () => {
    const token = await shopkeeper()
    const buyer = await tokenOf('demo')
    let record = await me(token)
    const [cover, a, b] = [await upload(token), await upload(token), await upload(token)]
    const foreign = await upload(buyer)
    const page = (values) =>
      call('PUT', '/app/provider/page', token, {
        primaryGameId: '1',
        announcement: ' 今晚可接 ',
        coverAssetId: 'neon',
        coverOssId: cover,
        mediaOssIds: [a, b],
        profileVersion: record.profile.version,
        shopVersion: record.shop.version,
        ...values,
      })
    assert.equal((await page({ mediaOssIds: [a, foreign] })).msg, '主页图片无效，请重新上传')
    assert.equal((await page({ primaryGameId: '2' })).code, 500)
    assert.equal((await page({ announcement: 'x'.repeat(31) })).code, 400)
    assert.equal((await page({ shopVersion: record.shop.version + 1 })).code, 409)
    assert.equal((await page()).code, 200)
    record = await me(token)
    assert.deepEqual(
      [record.shop.status, record.shop.announcement, record.shop.coverAssetId, record.shop.media.map((item) => item.ossId)],
      ['PUBLISHED', '今晚可接', 'neon', [a, b]],
    )
    // The old versions are stale now.
    assert.equal(
      (
        await call('PUT', '/app/provider/page/tags', token, {
          tags: ['稳'],
          tagColors: [],
          shopVersion: record.shop.version - 1,
        })
      ).code,
      409,
    )
    assert.equal(
      (
        await call('PUT', '/app/provider/page/tags', token, {
          tags: ['上分', '稳'],
          tagColors: ['#FF0000'],
          shopVersion: record.shop.version,
        })
      ).code,
      200,
    )
    assert.equal(
      (
        await call('PUT', '/app/provider/page/tags', token, {
          tags: ['x'.repeat(13)],
          tagColors: [],
          shopVersion: record.shop.version + 1,
        })
      ).code,
      400,
    )
    assert.equal(
      (
        await call('PUT', '/app/provider/page/skill', token, {
          skillText: ' 打野 ',
          skillImageOssIds: [a],
          profileVersion: record.profile.version,
        })
      ).code,
      200,
    )
    record = await me(token)
    assert.equal(
      (
        await call('PUT', '/app/provider/page/games', token, {
          displayGameIds: ['2'],
          profileVersion: record.profile.version,
        })
      ).msg,
      '授权生效后才会展示',
    )
    assert.equal(
      (
        await call('PUT', '/app/provider/page/games', token, {
          displayGameIds: ['1'],
          profileVersion: record.profile.version,
        })
      ).code,
      200,
    )

    const shown = (await call('GET', `/app/providers/${record.publicUserId}`, buyer)).data
    assert.deepEqual([shown.shop.tags, shown.shop.tagColors, shown.skillText, shown.skillImageUrls.length], [['上分', '稳'], ['#FF0000', ''], '打野', 1])
    assert.equal(shown.shop.media.length, 2)
    assert.equal(shown.version, undefined)
  })
})

describe("the record's contracts", () => {
  it('a seeded contract is effective, then expiring, then expired on the clock', async () => {
    await served.admin.seed({ accounts: [{ username: 'dated', nickname: '期' }] })
    await served.admin.market.addProviders([{ username: 'dated', contractDays: 40, packages: [{ gameId: '1' }] }])
    // Signed in again each time: the shifted clock outlives a token.
    const flags = async () => {
      const { contract } = await me(await tokenOf('dated'))
      return [contract.effective, contract.expiring, contract.expired]
    }
    assert.deepEqual(await flags(), [true, false, false])
    await served.admin.shiftClock(20 * 24 * 3600 * 1000)
    assert.deepEqual(await flags(), [true, true, false])
    await served.admin.shiftClock(30 * 24 * 3600 * 1000)
    assert.deepEqual(await flags(), [false, false, true])
  })

  it('a contract past its end closes every running-business write, the market and direct orders; one seeded without a contract runs on', async () => {
    await served.admin.seed({
      accounts: [
        { username: 'lapsed', nickname: '过期' },
        { username: 'plain', nickname: '无合同' },
      ],
    })
    await served.admin.market.addProviders([
      { username: 'lapsed', displayName: '过期', contractDays: 10, packages: [{ packageTemplateId: '701', gameId: '1', zoneIds: ['11'] }] },
      { username: 'plain', displayName: '无合同', packages: [{ packageTemplateId: '702', gameId: '1', zoneIds: ['11'] }] },
    ])
    const accept = async (token) => {
      const { profile } = await me(token)
      return call('PUT', '/app/provider/accept-status', token, { acceptStatus: 'BUSY', version: profile.version })
    }
    assert.equal((await accept(await tokenOf('lapsed'))).code, 200)

    await served.admin.shiftClock(11 * 24 * 3600 * 1000)
    const token = await tokenOf('lapsed')
    const buyer = await tokenOf('demo')
    const record = await me(token)
    assert.deepEqual([record.operating, record.contract.expired, record.profile.status], [false, true, 'ACTIVE'])
    const image = await upload(token)
    const { authorizationId } = record.authorizations[0]
    const versions = { profileVersion: record.profile.version, shopVersion: record.shop.version }
    for (const [path, body] of [
      ['/app/provider/accept-status', { acceptStatus: 'INSTANT', version: record.profile.version }],
      ['/app/provider/packages/listing', { authorizationId, packageTemplateId: '701', listed: false }],
      ['/app/provider/service-zones', { authorizationId, zoneIds: ['12'] }],
      ['/app/provider/page', { primaryGameId: '1', announcement: '还在', coverAssetId: 'neon', coverOssId: null, mediaOssIds: [image], ...versions }],
      ['/app/provider/page/skill', { skillText: '打野', skillImageOssIds: [], profileVersion: record.profile.version }],
      ['/app/provider/page/games', { displayGameIds: ['1'], profileVersion: record.profile.version }],
      ['/app/provider/page/tags', { tags: ['稳'], tagColors: [], shopVersion: record.shop.version }],
    ]) {
      const answer = await call('PUT', path, token, body)
      assert.deepEqual([answer.code, answer.msg], [500, '合同到期，经营功能暂停'], path)
    }
    const after = await me(token)
    assert.deepEqual(
      [after.profile.version, after.shop.version, after.profile.acceptStatus, after.shop.announcement, after.authorizations[0].zoneIds],
      [record.profile.version, record.shop.version, 'BUSY', '', ['11']],
    )

    const names = async () => (await call('GET', '/app/providers/page?pageNum=1&pageSize=100', buyer)).data.rows.map((row) => row.displayName)
    assert.deepEqual([(await names()).includes('过期'), (await names()).includes('无合同')], [false, true])
    assert.equal((await call('GET', `/app/providers/${record.publicUserId}`, buyer)).msg, '大神不存在或已下线')
    const order = await call('POST', '/app/service-orders', buyer, {
      authorizationId,
      packageTemplateId: '701',
      zoneId: '11',
      quantity: 1,
      requestId: '1734300000000701',
    })
    assert.equal(order.msg, '套餐不存在或已下架')

    // Without any contract the record runs as the operator set it.
    assert.equal((await accept(await tokenOf('plain'))).code, 200)
  })
})

describe('whether a record operates under its contracts', () => {
  const contract = (status, effective = false) => ({ status, effective })
  for (const [name, operating, contracts, expected] of [
    ['no contract', true, [], true],
    ['only contracts still being signed', true, [contract('REQUESTED'), contract('PENDING_REVIEW'), contract('DEPOSIT_PENDING'), contract('APPROVED')], true],
    ['an effective contract', true, [contract('ACTIVE', true)], true],
    ['an active one not yet started', true, [contract('ACTIVE')], false],
    ['an expired one', true, [contract('EXPIRED')], false],
    ['a terminated one', true, [contract('TERMINATED')], false],
    ['an expired one and its effective renewal', true, [contract('EXPIRED'), contract('ACTIVE', true)], true],
    ['stopped by the operator', false, [contract('ACTIVE', true)], false],
    ['stopped without a contract', false, [], false],
  ])
    it(name, () => assert.equal(operatesUnder({ operating }, contracts), expected))
})
