// The "me" pages' server side: an outside order bound once by its exact number, the daily
// check-in once per server day, decoration covers only from their own scene's list or the
// caller's uploads, and referral figures of the caller's own invitees to the cent.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const STARTED = Date.UTC(2026, 11, 15, 4, 0, 0)
const served = useStandin({ now: () => STARTED })
const DAY = 24 * 3600 * 1000

const send = async (method, path, token, body) => {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: { ...(body === undefined ? {} : { 'Content-Type': 'application/json' }), ...bearer(token) },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  return response.json()
}
const get = async (path, token) => (await getJson(served.origin, path, bearer(token))).body
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token
const bind = (token, number) => send('POST', `/app/service-orders/external/bind?${new URLSearchParams({ externalOrderNo: number })}`, token)
const outsideOrder = (externalOrderNo, extra = {}) =>
  served.admin.orders.create({
    unregisteredBuyer: { nickname: '站外老板', phone: '13800000001' },
    status: 'HALL_OPEN',
    orderSource: 'EXTERNAL_CHANNEL',
    externalOrderNo,
    totalCents: 8800,
    ...extra,
  })

describe('binding an outside order', () => {
  it('claims the order for the first account only, by its exact number', async () => {
    const order = await outsideOrder('AB-1234')
    assert.equal(order.buyerUserId, null)
    assert.equal(order.customerName, '站外老板')
    const [demo, demo2] = [await tokenOf('demo'), await tokenOf('demo2')]
    const { accounts } = await served.admin.state()
    const demoId = accounts.find((account) => account.username === 'demo').id

    // Another case or a blank is another number, and a number with other characters is refused.
    assert.equal((await bind(demo, 'ab-1234')).code, 404)
    assert.equal((await bind(demo, 'AB-1234&x=1')).code, 400)
    assert.equal((await send('POST', '/app/service-orders/external/bind?externalOrderNo=AB-1234', demo, { userId: '1' })).code, 400)

    const bound = await bind(demo, 'AB-1234')
    assert.equal(bound.code, 200, bound.msg)
    assert.deepEqual([bound.data.id, bound.data.buyerUserId, bound.data.viewerRole], [order.id, demoId, 'BUYER'])
    // The same account again gets the same order; any other account is refused.
    assert.equal((await bind(demo, 'AB-1234')).data.id, order.id)
    const second = await bind(demo2, 'AB-1234')
    assert.equal(second.code, 500)
    assert.match(second.msg, /已被其他账号认领/)
    assert.equal((await get(`/app/service-orders/${order.id}`, demo2)).code, 404)
    assert.equal((await get(`/app/service-orders/${order.id}`, demo)).data.buyerUserId, demoId)
  })

  it('refuses a cancelled order and an order number the admin already recorded', async () => {
    await outsideOrder('CX_0001', { status: 'CANCELLED', paidOutside: true })
    const answer = await bind(await tokenOf('demo'), 'CX_0001')
    assert.equal(answer.code, 500)
    assert.match(answer.msg, /第三方订单已取消/)
    await assert.rejects(outsideOrder('CX_0001'), /第三方订单号已存在/)
    // A buyer without an account cannot have paid from a wallet.
    await assert.rejects(outsideOrder('WALLET01', { status: 'WAITING_ACCEPT', paidOutside: false }), /未注册的老板/)
  })
})

describe('the daily check-in and the level', () => {
  it('checks in once per server day and reports the level ranges and tasks', async () => {
    let demo = await tokenOf('demo')
    const config = (await get('/app/member/config?platform=pc', demo)).data
    assert.deepEqual(
      config.levelRanges.map((range) => range.levelTitle),
      ['新秀', '熟手', '达人', '传奇'],
    )
    assert.ok(config.growthRules.some((rule) => rule.onceOnly === true) && config.growthRules.some((rule) => /member/i.test(rule.expType)))

    assert.equal((await send('POST', '/app/member/growth/check-in', demo)).code, 200)
    assert.deepEqual(await send('POST', '/app/member/growth/check-in', demo), { code: 500, msg: '今日已签到', data: null })
    await served.admin.shiftClock(DAY)
    demo = await tokenOf('demo')
    assert.equal((await send('POST', '/app/member/growth/check-in', demo)).code, 200)
    const me = (await get('/app/member/me', demo)).data
    assert.equal(me.growthProgress.find((entry) => entry.ruleCode === 'daily_login').streakDays, 4)

    const top = await served.admin.setGrowthValue('demo', 1_000_000)
    assert.deepEqual([top.userLevel, top.maxLevelReached, top.currentLevelGrowth, top.nextLevelGrowth], [100, true, 9900, 9900])
  })
})

describe('decoration covers', () => {
  it('lists each scene and takes only that scene’s covers or the caller’s own pictures', async () => {
    const [demo, demo2] = [await tokenOf('demo'), await tokenOf('demo2')]
    const cards = (await get('/app/decorCover/list?sceneType=profile_card', demo)).data
    const moments = (await get('/app/decorCover/list?sceneType=moments', demo)).data
    assert.equal((await get('/app/decorCover/list?sceneType=avatar', demo)).code, 400)
    const card = cards.find((cover) => cover.url.startsWith('http'))
    const picture = await fetch(card.url)
    assert.equal(picture.headers.get('content-type'), 'image/png')

    const set = await send('PUT', '/app/user/profile', demo, { profileCardCover: card.ossId })
    assert.equal(set.code, 200, set.msg)
    assert.equal(set.data.profileCardCover, card.url)
    // A moments cover is not a profile card cover, the hidden entry is not a cover, and
    // another account's upload is not the caller's.
    const form = new FormData()
    form.append('file', new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' }), 'c.png')
    const theirs = (await (await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(demo2), body: form })).json()).data.ossId
    for (const ossId of [moments[0].ossId, '8999999999', theirs]) {
      assert.deepEqual(await send('PUT', '/app/user/profile', demo, { profileCardCover: ossId }), { code: 500, msg: '资料卡封面无效，请重新上传', data: null })
    }
    assert.equal((await send('PUT', '/app/user/profile', demo, { momentsCover: moments[0].ossId })).data.momentsCover, moments[0].url)
    assert.equal((await get('/app/user/getInfo', demo)).data.profileCardCover, card.url)
  })
})

describe('referral', () => {
  it('shows the caller’s own invitees, newest first, with earnings to the cent', async () => {
    await served.admin.referral.addInvitees(
      'demo',
      [
        { username: 'demo2', daysAgo: 1, orderCount: 2, contributedCents: 1234 },
        { username: 'fresh01', nickname: '新来的', daysAgo: 0 },
        { username: 'old01', daysAgo: 400, contributedCents: 5 },
      ],
      30,
    )
    const demo = await tokenOf('demo')
    const overview = (await get('/app/referral/overview', demo)).data
    assert.equal(overview.invitedCount, 33)
    assert.equal(overview.maxShareRate, 0.07)
    assert.match(overview.inviteLink, /^https:\/\/.+\/r\/QL[0-9A-Z]{6}$/)
    assert.equal(overview.monthInvitedCount, 2)
    assert.equal(overview.monthEarnings, '12.34')
    // 1234 + 5 + the made-up ones' (i % 4) * 125 over 30.
    const made = Array.from({ length: 30 }, (_, i) => (i % 4) * 125).reduce((a, b) => a + b, 0)
    assert.equal(overview.totalEarnings, ((1239 + made) / 100).toFixed(2))

    const first = (await get('/app/referral/invitees?pageNum=1&pageSize=20', demo)).data
    assert.equal(first.total, 33)
    assert.deepEqual(
      first.rows.slice(0, 2).map((row) => [row.username, row.nickname]),
      [
        ['fresh01', '新来的'],
        ['demo2', '演示大神'],
      ],
    )
    assert.equal((await get('/app/referral/invitees?pageNum=2&pageSize=20', demo)).data.rows.length, 13)
    assert.equal((await get('/app/referral/invitees?pageNum=3&pageSize=20', demo)).data.rows.length, 0)
    assert.equal((await get('/app/referral/invitees?pageNum=1&pageSize=51', demo)).code, 400)
    const other = await tokenOf('demo2')
    assert.equal((await get('/app/referral/invitees?pageNum=1&pageSize=20', other)).data.total, 0)

    await served.admin.referral.setConfig({ maxShareRate: null, linkEnabled: false })
    const bare = (await get('/app/referral/overview', demo)).data
    assert.equal(bare.maxShareRate, null)
    assert.equal('inviteLink' in bare, false)
  })
})
