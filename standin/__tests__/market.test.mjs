// The market's views of the provider store: only providers that operate and are visible,
// the filters and search, prices from cents, the ranking, favourites that refuse oneself,
// the policy and the owner's own read-only record.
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
const tokenOf = async (username = 'demo') => (await signIn(served.origin, username)).access_token
// Our named providers among the seeded ones.
const OURS = new Set(['Alpha', 'beta', 'Gamma', 'Hidden', 'Closed'])
const names = (answer) => answer.data.rows.map((row) => row.displayName).filter((name) => OURS.has(name))

// A small market of named providers beside the seeded ones.
async function market() {
  await served.admin.reset()
  const { publicUserIds } = await served.admin.market.addProviders([
    {
      displayName: 'Alpha',
      gender: 'MALE',
      badges: [{ badgeCode: 'gold' }],
      packages: [{ gameId: '1', serviceType: 'COACHING', zoneIds: ['11'], priceCents: 1205 }],
    },
    { displayName: 'beta', gender: 'FEMALE', packages: [{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['12'] }] },
    { displayName: 'Gamma', gender: 'FEMALE', badges: [{ badgeCode: 'fun' }], packages: [{ gameId: '2', serviceType: 'COMPANION', zoneIds: ['21'] }] },
    { displayName: 'Hidden', visible: false, packages: [{ gameId: '1' }] },
    { displayName: 'Closed', operating: false, packages: [{ gameId: '1' }] },
  ])
  return publicUserIds
}

describe('the market page', () => {
  it('lists only operating, visible providers, filtered and searched', async () => {
    const ids = await market()
    const token = await tokenOf()
    const page = async (query) => names(await call('GET', `/app/providers/page?pageNum=1&pageSize=100&${new URLSearchParams(query)}`, token))
    const all = await page({})
    assert.ok(all.includes('Alpha') && !all.includes('Hidden') && !all.includes('Closed'))
    const cases = [
      [{ gameId: '1' }, ['Alpha', 'beta']],
      [{ gameId: '1', zoneId: '12' }, ['beta']],
      [{ serviceType: 'COACHING' }, ['Alpha']],
      [{ gender: 'FEMALE', gameId: '2' }, ['Gamma']],
      [{ badgeCode: 'fun' }, ['Gamma']],
      [{ keyword: 'BETA' }, ['beta']],
      [{ keyword: ids[2] }, ['Gamma']],
      [{ keyword: 'hidden' }, []],
    ]
    for (const [query, expected] of cases) assert.deepEqual(await page(query), expected, JSON.stringify(query))
    assert.equal((await call('GET', '/app/providers/page?pageNum=1&zoneId=11', token)).msg, '区服筛选需要先选择游戏')
  })

  it('pages, and shows prices from cents', async () => {
    await market()
    await served.admin.market.addProviders([], 45)
    const token = await tokenOf()
    const second = await call('GET', '/app/providers/page?pageNum=3&pageSize=20', token)
    // The seeded seven, three listed of ours and the generated ones.
    assert.equal(second.data.total, 7 + 3 + 45)
    assert.equal(second.data.rows.length, 15)
    const alpha = (await call('GET', '/app/providers/page?pageNum=1&keyword=alpha', token)).data.rows[0]
    assert.equal(alpha.packages[0].price, '12.05')
  })

  it('ranks by orders of the period and by rating', async () => {
    await served.admin.reset()
    await served.admin.market.addProviders([
      { displayName: 'A', periodOrders: { day: 1, week: 9, month: 20 }, averageRating: 4.2, packages: [{}] },
      { displayName: 'B', periodOrders: { day: 5, week: 2, month: 30 }, averageRating: 4.9, packages: [{}] },
      { displayName: 'C', periodOrders: { day: 0, week: 0, month: 0 }, averageRating: null, packages: [{}] },
    ])
    const token = await tokenOf()
    const rank = async (query) =>
      (await call('GET', `/app/providers/rank?${new URLSearchParams(query)}`, token)).data.filter((row) => 'ABC'.includes(row.displayName))
    const week = await rank({ metric: 'orders', period: 'week', limit: '50' })
    assert.deepEqual(
      week.map((row) => [row.displayName, row.valueText]),
      [
        ['A', '9单'],
        ['B', '2单'],
      ],
    )
    const rating = await rank({ metric: 'rating', period: 'day' })
    assert.deepEqual(
      rating.map((row) => [row.displayName, row.valueText]),
      [
        ['B', '4.9'],
        ['A', '4.2'],
      ],
    )
  })
})

describe('favourites', () => {
  it('keeps them per account and refuses oneself', async () => {
    const ids = await market()
    const token = await tokenOf()
    assert.equal((await call('POST', '/app/provider/favorite', token, { publicUserId: ids[0] })).code, 200)
    assert.equal((await call('POST', '/app/provider/favorite', token, { publicUserId: ids[2] })).code, 200)
    assert.deepEqual(new Set(await served.admin.market.favorites('demo')), new Set([ids[0], ids[2]]))
    const page = await call('GET', '/app/provider/favorite/page?pageNum=1', token)
    assert.equal(page.data.total, 2)
    assert.equal(page.data.rows.find((row) => row.publicUserId === ids[0]).provider.favorited, true)
    assert.equal((await call('GET', `/app/providers/${ids[0]}`, token)).data.favorited, true)
    assert.equal((await call('DELETE', `/app/provider/favorite/${ids[0]}`, token)).code, 200)
    assert.deepEqual(await served.admin.market.favorites('demo'), [ids[2]])
    assert.deepEqual(await served.admin.market.favorites('demo2'), [])
    // Hidden from the list still leaves the favourite; a provider that does not operate has none.
    assert.equal((await call('POST', '/app/provider/favorite', token, { publicUserId: ids[3] })).code, 200)
    assert.equal((await call('POST', '/app/provider/favorite', token, { publicUserId: ids[4] })).msg, '大神不存在或已下线')

    const own = (await served.admin.state()).accounts.find((account) => account.username === 'provider').id
    const providerToken = await tokenOf('provider')
    assert.equal((await call('POST', '/app/provider/favorite', providerToken, { publicUserId: own })).msg, '不能收藏自己')
    assert.deepEqual(await served.admin.market.favorites('provider'), [])
  })
})

describe('one provider', () => {
  it('answers the profile and reviews of an operating provider, listed or hidden', async () => {
    const ids = await market()
    const token = await tokenOf()
    assert.equal((await call('GET', `/app/providers/${ids[3]}`, token)).data.displayName, 'Hidden')
    assert.equal((await call('GET', `/app/providers/${ids[4]}`, token)).msg, '大神不存在或已下线')
    assert.equal((await call('GET', '/app/providers/no%2Fsuch', token)).code, 400)
    const own = (await served.admin.state()).accounts.find((account) => account.username === 'provider').id
    const reviews = await call('GET', `/app/providers/${own}/reviews?pageNum=1&pageSize=10`, token)
    assert.equal(reviews.data.rows[0].content, '讲得很清楚')
  })

  it('gives the owner their own record and others "大神档案不存在"', async () => {
    assert.equal((await call('GET', '/app/provider/me', await tokenOf('provider'))).data.displayName, '金牌大神阿杰')
    assert.deepEqual(await call('GET', '/app/provider/me', await tokenOf('demo')), { code: 500, msg: '大神档案不存在', data: null })
  })

  it('answers the policy the admin set', async () => {
    const token = await tokenOf()
    assert.equal((await call('GET', '/app/service-orders/policy', token)).data.acceptTimeoutHours, 24)
    await served.admin.market.setPolicy({ acceptTimeoutHours: 12 })
    assert.equal((await call('GET', '/app/service-orders/policy', token)).data.acceptTimeoutHours, 12)
  })
})
