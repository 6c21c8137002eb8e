// Provider membership: a balance payment taken once per order number even when its first
// answer is lost, a QR order settled once on the payment page, activation raising the
// level and the entitlement the order rules read, and expiry on the clock starting the
// grace of a provider over the quota, whose directions wait suspended until some are kept.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, encryptedSend, signIn, useStandin } from './support.mjs'

const served = useStandin()
const FUND_PASSWORD = '135790'
const PHONES = { demo: '13800000001', provider: '13800000203' }
const DAY_MS = 24 * 3600 * 1000

async function call(method, path, token, body) {
  if (body !== undefined) return (await encryptedSend(served.origin, method, path, body, bearer(token))).body
  return (await fetch(`${served.origin}${path}`, { method, headers: bearer(token) })).json()
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token

// An active wallet with a fund password and the given beans.
async function payingAccount(username, balanceCents) {
  const token = await tokenOf(username)
  assert.equal((await call('GET', '/app/user/security/fundPassword/smsCode', token)).code, 200)
  const { code } = await served.admin.sms.code(PHONES[username], 'security_fund_password')
  const set = await call('PUT', '/app/user/security/fundPassword', token, { newPassword: FUND_PASSWORD, confirmPassword: FUND_PASSWORD, smsCode: code })
  assert.equal(set.code, 200, set.msg)
  await served.admin.setAccountSecurity(username, { wallet: { walletStatus: '3' } })
  await served.admin.gifts.setBalance(username, balanceCents)
  return token
}
const create = (token, planId, payChannel) => call('POST', '/app/member/pay/order/create', token, { planId, payChannel, platform: 'pc' })
const payByBalance = (token, orderNo, fundPassword = FUND_PASSWORD) => call('POST', '/app/member/pay/order/balance', token, { orderNo, fundPassword })
const accept = async (token, id) => {
  const order = (await call('GET', `/app/service-orders/${id}`, token)).data
  const response = await fetch(`${served.origin}/app/service-orders/${id}/actions`, {
    method: 'POST',
    headers: { ...bearer(token), 'Content-Type': 'application/json' },
    body: JSON.stringify({ action: 'ACCEPT', version: order.version }),
  })
  return response.json()
}

const put = async (path, token, body) =>
  (
    await fetch(`${served.origin}${path}`, { method: 'PUT', headers: { ...bearer(token), 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
  ).json()
const directionsOf = async (token) =>
  Object.fromEntries((await call('GET', '/app/provider/me', token)).data.authorizations.map((item) => [`${item.gameId}#${item.serviceType}`, item.status]))

describe('membership', () => {
  it('serves tiers, plans in cents, the status and the channels; refuses a plain body', async () => {
    const token = await tokenOf('provider')
    const config = (await call('GET', '/app/member/config?platform=pc', token)).data
    assert.deepEqual(
      config.vipLevels.map((level) => level.level),
      [1, 2, 3, 4, 5, 6, 7],
    )
    assert.ok(config.plans.every((plan) => Number.isInteger(plan.priceCents) && Number.isInteger(plan.firstPriceCents)))
    const { vipLevel, vipActive, vipExpireTime, firstPurchaseEligible } = (await call('GET', '/app/member/me', token)).data
    assert.deepEqual([vipLevel, vipActive, vipExpireTime, firstPurchaseEligible], [0, false, null, true])
    const channels = (await call('GET', '/app/member/pay/channels?platform=pc', token)).data.map((channel) => channel.code)
    assert.ok(['balance', 'wechat', 'alipay'].every((code) => channels.includes(code)))
    const plain = await fetch(`${served.origin}/app/member/pay/order/create`, {
      method: 'POST',
      headers: { ...bearer(token), 'Content-Type': 'application/json' },
      body: JSON.stringify({ planId: '101', payChannel: 'balance', platform: 'pc' }),
    })
    assert.equal((await plain.json()).code, 400)
  })

  it('charges a balance payment once per order number when its first answer is lost', async () => {
    const token = await payingAccount('provider', 10_000)
    const order = (await create(token, '101', 'balance')).data
    // The first purchase pays the first price.
    assert.deepEqual([order.amountCents, order.status, order.qrCode], [990, 'pending', ''])
    assert.equal((await payByBalance(token, order.orderNo, '000000')).msg, '资金密码错误')

    await served.admin.setFault('member.payByBalance', { lose: 'drop' })
    await assert.rejects(payByBalance(token, order.orderNo))
    const again = await payByBalance(token, order.orderNo)
    assert.deepEqual([again.code, again.msg, again.data.status, again.data.balance], [200, '权益已开通', 'paid', '90.10'])
    assert.equal(await served.admin.gifts.balance('provider'), 10_000 - 990)
    const [log] = (await call('GET', '/app/wallet/balance/logs', token)).data.rows
    assert.deepEqual([log.bizType, log.changeCents, log.bizId], ['member_order', -990, order.orderNo])

    // Past the first purchase the normal price applies; a later order is its own payment.
    const renewal = (await create(token, '101', 'balance')).data
    assert.equal(renewal.amountCents, 3000)
    assert.equal((await payByBalance(token, renewal.orderNo)).code, 200)
    assert.equal(await served.admin.gifts.balance('provider'), 10_000 - 990 - 3000)
    const low = (await create(token, '103', 'balance')).data
    assert.equal((await payByBalance(token, low.orderNo)).msg, '金豆余额不足，请先充值')
    assert.equal((await call('GET', `/app/member/pay/order/${low.orderNo}`, token)).data.status, 'pending')
  })

  it('gives the first-purchase price only to the first order paid, however many were made before', async () => {
    const token = await payingAccount('provider', 10_000)
    const [first, second, scanned] = [
      (await create(token, '101', 'balance')).data,
      (await create(token, '101', 'balance')).data,
      (await create(token, '101', 'wechat')).data,
    ]
    assert.deepEqual([first.amountCents, second.amountCents, scanned.amountCents], [990, 990, 990])
    assert.equal((await payByBalance(token, second.orderNo)).code, 200)
    // The others now cost the regular price: on the payment page and from the balance.
    assert.match(await (await fetch(scanned.payPageUrl)).text(), /¥30\.00/)
    assert.equal((await payByBalance(token, first.orderNo)).code, 200)
    await served.admin.membership.settle(scanned.orderNo)
    const amounts = []
    for (const order of [first, second, scanned]) amounts.push((await call('GET', `/app/member/pay/order/${order.orderNo}`, token)).data.amountCents)
    assert.deepEqual(amounts, [3000, 990, 3000])
    assert.equal(await served.admin.gifts.balance('provider'), 10_000 - 990 - 3000)
  })

  it('settles a QR order once on the payment page, and the owner alone may read it', async () => {
    const token = await tokenOf('provider')
    const order = (await create(token, '201', 'wechat')).data
    assert.equal(order.qrCode, order.payPageUrl)
    const page = new URL(order.payPageUrl)
    assert.match(await (await fetch(order.payPageUrl)).text(), /¥68\.00/)
    assert.equal((await fetch(`${served.origin}${page.pathname}?t=wrong`)).status, 404)
    for (let i = 0; i < 2; i += 1) await fetch(`${served.origin}${page.pathname}/pay${page.search}`, { method: 'POST' })
    assert.equal((await call('GET', `/app/member/pay/order/${order.orderNo}`, token)).data.status, 'paid')
    assert.equal((await call('GET', `/app/member/pay/order/${order.orderNo}`, await tokenOf('demo'))).code, 404)
    await assert.rejects(served.admin.membership.settle(order.orderNo), /paid/)
    // Paid by the page, not from the ledger: a balance payment of it is refused.
    assert.equal((await payByBalance(token, order.orderNo)).msg, '该订单不是余额支付订单')

    const closed = (await create(token, '201', 'alipay')).data
    await served.admin.membership.close(closed.orderNo)
    assert.equal((await call('GET', `/app/member/pay/order/${closed.orderNo}`, token)).data.status, 'closed')
  })

  it('raises the level and the entitlement on activation, so an order refused with 4292 is taken', async () => {
    const token = await tokenOf('provider')
    await served.admin.membership.setStatus('provider', { active: false, vipLevel: 0 })
    await served.admin.gifts.setBalance('demo', 100_000)
    const waiting = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT' })
    assert.equal((await accept(token, waiting.id)).code, 4292)
    const before = (await call('GET', '/app/member/provider-entitlement', token)).data
    assert.deepEqual([before.provider, before.levelName, before.vipActive, before.memberRequired], [true, '未开通权益', false, true])

    const order = (await create(token, '201', 'alipay')).data
    await served.admin.membership.settle(order.orderNo)
    const status = (await call('GET', '/app/member/me', token)).data
    assert.deepEqual([status.vipLevel, status.vipActive, status.firstPurchaseEligible], [2, true, false])
    const after = (await call('GET', '/app/member/provider-entitlement', token)).data
    assert.deepEqual([after.levelName, after.vipLevel, after.maxGames, after.maxServicesPerGame, after.hasGrace], ['铜牌大神', 2, 3, 2, false])
    assert.equal((await accept(token, waiting.id)).code, 200)
  })

  it('ends the membership on the clock and starts the grace of a provider over the quota', async () => {
    await served.admin.market.addProviders([
      {
        username: 'provider',
        packages: [
          { gameId: '1', serviceType: 'COACHING', packageName: '巅峰赛教学', priceCents: 3333, zoneIds: ['11'] },
          { gameId: '2', serviceType: 'COMPANION', packageName: '娱乐陪玩', priceCents: 2000, zoneIds: [] },
        ],
      },
    ])
    let token = await tokenOf('provider')
    const order = (await create(token, '202', 'alipay')).data
    await served.admin.membership.settle(order.orderNo)
    const used = (await call('GET', '/app/member/provider-entitlement', token)).data
    assert.ok(used.usedGames > 1, 'two games are over the quota without a membership')

    // Sessions do not outlive days of the clock: each look signs in again.
    await served.admin.shiftClock(6 * DAY_MS)
    assert.equal((await call('GET', '/app/member/me', await tokenOf('provider'))).data.vipActive, true)
    await served.admin.shiftClock(2 * DAY_MS)
    token = await tokenOf('provider')
    const expired = (await call('GET', '/app/member/provider-entitlement', token)).data
    assert.deepEqual([expired.vipActive, expired.vipLevel, expired.levelName, expired.maxGames, expired.hasGrace], [false, 2, '未开通权益', 1, true])
    assert.match(expired.graceId, /^[0-9]+$/)
    const { entitlement } = await served.admin.membership.state('provider')
    assert.equal(entitlement.grace.id, expired.graceId)
    await served.admin.gifts.setBalance('demo', 100_000)
    const waiting = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT' })
    assert.equal((await accept(token, waiting.id)).code, 4292)

    // A renewal ends the grace.
    const renewal = (await create(token, '201', 'alipay')).data
    await served.admin.membership.settle(renewal.orderNo)
    assert.equal((await call('GET', '/app/member/provider-entitlement', token)).data.hasGrace, false)
    assert.deepEqual(Object.values(await directionsOf(token)), ['ACTIVE', 'ACTIVE'], 'the suspended directions are back')
  })

  it('suspends the directions of a grace until kept ones within the level-0 quota are saved', async () => {
    await served.admin.market.addProviders([
      {
        username: 'provider',
        packages: [
          { gameId: '1', serviceType: 'COACHING', packageName: '巅峰赛教学', priceCents: 3333, zoneIds: ['11'] },
          { gameId: '1', serviceType: 'COMPANION', packageName: '上分陪玩', priceCents: 2500, zoneIds: ['11'] },
          { gameId: '2', serviceType: 'COMPANION', packageName: '娱乐陪玩', priceCents: 2000, zoneIds: [] },
        ],
      },
    ])
    await served.admin.membership.setStatus('provider', { vipLevel: 2, active: true, expireInMs: 60_000 })
    await served.admin.shiftClock(120_000)
    const token = await tokenOf('provider')
    const { grace } = (await call('GET', '/app/member/provider-entitlement', token)).data
    assert.deepEqual([grace.targetMaxGames, grace.targetMaxServicesPerGame, grace.version], [1, 1, 1])
    assert.deepEqual(await directionsOf(token), { '1#COACHING': 'SUSPENDED', '1#COMPANION': 'SUSPENDED', '2#COMPANION': 'SUSPENDED' })

    const retain = (body, who = token) => put(`/app/member/provider-entitlement/grace/${grace.id}/retain`, who, body)
    const coaching = { gameId: '1', serviceType: 'COACHING' }
    const refusals = [
      [{ version: 1, scopes: [] }, '至少保留一个服务方向'],
      [{ version: 1, scopes: [coaching, { gameId: '2', serviceType: 'COMPANION' }] }, '最多保留 1 个游戏'],
      [{ version: 1, scopes: [coaching, { gameId: '1', serviceType: 'COMPANION' }] }, '每个游戏最多保留 1 个服务'],
      [{ version: 1, scopes: [{ gameId: '3', serviceType: 'COACHING' }] }, '保留的方向不在宽限范围内'],
      [{ version: 2, scopes: [coaching] }, '数据已更新，请刷新后重试'],
    ]
    for (const [body, msg] of refusals) assert.equal((await retain(body)).msg, msg)
    // Another account cannot settle this provider's grace.
    assert.equal((await retain({ version: 1, scopes: [coaching] }, await tokenOf('demo'))).code, 403)

    const saved = await retain({ version: 1, scopes: [coaching] })
    assert.deepEqual([saved.code, saved.msg], [200, '已保存希望保留的服务方向'])
    assert.deepEqual(await directionsOf(token), { '1#COACHING': 'ACTIVE', '1#COMPANION': 'SUSPENDED', '2#COMPANION': 'SUSPENDED' })
    const after = (await call('GET', '/app/member/provider-entitlement', token)).data
    assert.deepEqual([after.hasGrace, after.grace, after.usedGames, after.usedDirections], [false, null, 1, 1])
    assert.equal((await retain({ version: 1, scopes: [coaching] })).code, 404)
  })
})
