// The server's own guard on money and roles, whatever a client does: the fund password
// locked after a run of wrong guesses (and never told on a bank card refused anyway), a
// frozen wallet paying nothing, youth mode refusing orders and applications, unpaid
// recharges counting against the daily limit, identity checks limited and one identity to
// one account, outside orders claimed only by their recorded buyer, order staff reading
// only the orders in their charge, and a provider past their contract taking no order.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, encryptedSend, recordedOrderBody, signIn, useStandin } from './support.mjs'
import { checkCharacter } from '../areas/wallet/identity.mjs'

const STARTED = Date.UTC(2026, 11, 15, 4, 0, 0)
const served = useStandin({ now: () => STARTED })
const PASSWORD = '135790'
const ADULT_ID = '11010519491231002X'
const MINUTE = 60 * 1000
const DAY = 24 * 60 * MINUTE

// Bodies go encrypted, as the page sends money and secrets.
async function call(method, path, token, body) {
  if (body !== undefined) return (await encryptedSend(served.origin, method, path, body, bearer(token))).body
  return (await fetch(`${served.origin}${path}`, { method, headers: bearer(token) })).json()
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token
const accountOf = async (username) => (await served.admin.state()).accounts.find((account) => account.username === username)
let ids = 0
const requestId = () => `guard-${++ids}`

// An active wallet with the fund password and the beans given.
async function payer(username, balanceCents = 0) {
  await served.admin.setAppSettings({ features: { walletEnabled: true } })
  await served.admin.setAccountSecurity(username, { wallet: { walletStatus: '3', kycStatus: '1' }, fundPassword: PASSWORD })
  await served.admin.gifts.setBalance(username, balanceCents)
  return tokenOf(username)
}
const unpaidOrder = (totalCents = 1000) => served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'PENDING_PAYMENT', totalCents })
const payOrder = (token, id, fundPassword = PASSWORD) => call('POST', `/app/service-orders/${id}/pay`, token, { requestId: requestId(), fundPassword })

// The provider's package of game 1 companion, and a quote of it sent to demo.
async function providerPackage(entry = {}) {
  await served.admin.market.addProviders([
    { username: 'provider', packages: [{ gameId: '1', serviceType: 'COMPANION', priceCents: 3000, zoneIds: ['11'] }], ...entry },
  ])
  const [item] = (await call('GET', `/app/providers/${(await accountOf('provider')).id}`, await tokenOf('demo'))).data.packages
  return item
}
const sendQuote = async (item, provider) =>
  call('POST', '/app/order-quotes/provider', provider, {
    buyerPublicUserId: (await accountOf('demo')).imUserId,
    authorizationId: item.authorizationId,
    packageTemplateId: item.packageTemplateId,
    zoneId: '11',
    requestId: requestId(),
  })
const payQuote = (token, quote) =>
  call('POST', `/app/order-quotes/${quote.id}/pay`, token, {
    requestId: requestId(),
    fundPassword: PASSWORD,
    version: quote.version,
    buyerNote: '',
    scheduleText: '',
  })

describe('the fund password', () => {
  it('locks after five wrong guesses in a row, for every payment, until the lock ends', async () => {
    let token = await payer('demo', 10_000)
    const [first, second] = [await unpaidOrder(), await unpaidOrder()]
    for (let i = 0; i < 4; i += 1) assert.equal((await payOrder(token, first.id, '000000')).msg, '资金密码错误')
    // A right guess ends the run: four more wrong ones do not lock yet.
    assert.equal((await payOrder(token, first.id)).code, 200)
    for (let i = 0; i < 4; i += 1) assert.equal((await payOrder(token, second.id, '000000')).msg, '资金密码错误')
    const locked = '资金密码错误次数过多，请 30 分钟后再试'
    assert.equal((await payOrder(token, second.id, '000000')).msg, locked)
    // Locked, the right password is not even looked at, on any route that takes it.
    assert.equal((await payOrder(token, second.id)).msg, locked)
    const member = (await call('POST', '/app/member/pay/order/create', token, { planId: '101', payChannel: 'balance', platform: 'pc' })).data
    assert.equal((await call('POST', '/app/member/pay/order/balance', token, { orderNo: member.orderNo, fundPassword: PASSWORD })).msg, locked)
    assert.equal(await served.admin.gifts.balance('demo'), 9000)

    await served.admin.shiftClock(20 * MINUTE)
    token = await tokenOf('demo')
    assert.equal((await payOrder(token, second.id)).msg, '资金密码错误次数过多，请 10 分钟后再试')
    await served.admin.shiftClock(10 * MINUTE)
    token = await tokenOf('demo')
    assert.equal((await payOrder(token, second.id)).code, 200)
  })

  it('checks the password of a bank card last, so a card refused anyway tells nothing about it', async () => {
    await served.admin.setAppSettings({ features: { walletEnabled: true } })
    const token = await tokenOf('demo')
    assert.equal((await call('POST', '/app/wallet/open', token, {})).code, 200)
    await served.admin.setAccountSecurity('demo', { wallet: { kycPhotoRequired: false }, fundPassword: PASSWORD })
    assert.equal((await call('POST', '/app/wallet/kyc/submit', token, { realName: '张三', idCard: ADULT_ID })).data.status, '1')
    const card = { channel: 'bank', accountNo: '6222020200112233445', accountName: '张三', bankName: '中国银行', fundPassword: PASSWORD, isDefault: true }
    const cases = [
      ['a wrong number', { accountNo: '1234', fundPassword: '000000' }, '请输入正确的银行卡号'],
      ['another holder', { accountName: '李四', fundPassword: '000000' }, '仅支持持卡人与实名认证姓名一致的银行卡'],
      ['no bank', { bankName: ' ', fundPassword: '999999' }, '请选择开户银行'],
      ['a wrong password', { fundPassword: '000000' }, '资金密码错误'],
      ['all right', {}, '银行卡已保存'],
    ]
    for (const [name, change, msg] of cases) assert.equal((await call('POST', '/app/wallet/payout/accounts', token, { ...card, ...change })).msg, msg, name)
  })
})

describe('payments the server refuses', () => {
  it('takes nothing from a frozen wallet, for orders, quotes, gifts and paid sticker packs', async () => {
    const item = await providerPackage()
    const buyer = await payer('demo', 10_000)
    const quote = (await sendQuote(item, await tokenOf('provider'))).data
    const order = await unpaidOrder()
    const pack = await served.admin.emoji.addPack({ title: '付费表情', priceCents: 600, stickerCount: 4 })
    await served.admin.setAccountSecurity('demo', { wallet: { walletStatus: '4' } })
    const gift = {
      giftId: '2',
      receiverImUserId: (await accountOf('demo2')).imUserId,
      scene: 'c2c',
      conversationId: `c2c_${(await accountOf('demo2')).imUserId}`,
      fundPassword: PASSWORD,
      requestId: requestId(),
    }
    const cases = [
      ['service order', () => payOrder(buyer, order.id)],
      ['quote', () => payQuote(buyer, quote)],
      ['gift', () => call('POST', '/app/gift/send', buyer, gift)],
      ['sticker pack', () => call('POST', `/app/emoji/store/packs/${pack.id}/purchase`, buyer, { requestId: requestId() })],
    ]
    for (const [name, pay] of cases) assert.equal((await pay()).msg, '钱包已冻结，请联系客服', name)
    assert.equal(await served.admin.gifts.balance('demo'), 10_000)
  })

  it('refuses ordering, paying and applying as a provider in youth mode', async () => {
    const item = await providerPackage()
    const buyer = await payer('demo', 10_000)
    const quote = (await sendQuote(item, await tokenOf('provider'))).data
    const order = await unpaidOrder()
    const [template] = (await call('GET', '/app/service-orders/package-templates?gameId=1&serviceType=COMPANION', buyer)).data
    await served.admin.youth.setup('demo', { enabled: true, forced: true })
    const cases = [
      [
        'order a package',
        () =>
          call('POST', '/app/service-orders', buyer, {
            authorizationId: item.authorizationId,
            packageTemplateId: item.packageTemplateId,
            zoneId: '11',
            requestId: requestId(),
          }),
        '青少年模式下暂不支持下单',
      ],
      [
        'a dispatch order',
        () =>
          call('POST', '/app/service-orders/dispatch', buyer, {
            gameId: '1',
            serviceType: 'COMPANION',
            zoneId: '11',
            packageTemplateId: template.id,
            requestId: requestId(),
          }),
        '青少年模式下暂不支持下单',
      ],
      ['pay an order', () => payOrder(buyer, order.id), '青少年模式下暂不支持下单'],
      ['pay a quote', () => payQuote(buyer, quote), '青少年模式下暂不支持下单'],
      [
        'apply as a provider',
        () =>
          call('POST', '/app/provider/onboarding/apply', buyer, {
            intents: [{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] }],
            requestId: '1765771200000001',
            agreementAccepted: true,
          }),
        '青少年模式下暂不支持申请成为大神',
      ],
    ]
    for (const [name, run, msg] of cases) assert.equal((await run()).msg, msg, name)
    assert.equal(await served.admin.gifts.balance('demo'), 10_000)
    assert.equal((await served.admin.onboarding.state('demo')).applications?.length ?? 0, 0)
  })

  it('counts unpaid recharge orders against the daily limit', async () => {
    const token = await payer('demo')
    const recharge = (amountCents) => call('POST', '/app/wallet/recharge/create', token, { amountCents, payChannel: 'wechat', platform: 'pc' })
    const first = (await recharge(5_000_000)).data
    assert.equal((await recharge(4_000_000)).code, 200)
    assert.equal((await recharge(1_000_001)).msg, '今日充值已达上限')
    // A closed order frees its room; a paid one keeps it.
    await served.admin.wallet.closeRecharge(first.orderNo)
    const third = (await recharge(5_000_000)).data
    await served.admin.wallet.settleRecharge(third.orderNo)
    assert.equal((await recharge(1_000_001)).msg, '今日充值已达上限')
    assert.equal((await recharge(1_000_000)).code, 200)
  })

  it("lets a new day recharge past yesterday's unpaid orders, and holds their payment to that day's limit", async () => {
    let token = await payer('demo')
    const recharge = (amountCents) => call('POST', '/app/wallet/recharge/create', token, { amountCents, payChannel: 'wechat', platform: 'pc' })
    const older = [(await recharge(5_000_000)).data, (await recharge(5_000_000)).data]
    await served.admin.shiftClock(DAY)
    token = await tokenOf('demo')
    const today = (await recharge(5_000_000)).data
    assert.equal(today.status, 'pending')
    for (const order of older) assert.equal((await served.admin.wallet.settleRecharge(order.orderNo)).status, 'paid')
    // The day's limit is paid out: the order made today is declined when paid.
    assert.equal((await served.admin.wallet.settleRecharge(today.orderNo)).status, 'closed')
    assert.equal((await served.admin.wallet.state('demo')).balanceCents, 10_000_000)
  })
})

describe('identity checks', () => {
  it('allows five a day and verifies one account per identity', async () => {
    await served.admin.setAppSettings({ features: { walletEnabled: true } })
    const open = async (username) => {
      const token = await tokenOf(username)
      assert.equal((await call('POST', '/app/wallet/open', token, {})).code, 200)
      await served.admin.setAccountSecurity(username, { wallet: { kycPhotoRequired: false }, fundPassword: PASSWORD })
      return token
    }
    const [demo, demo2] = [await open('demo'), await open('demo2')]
    const submit = (token, idCard = ADULT_ID) => call('POST', '/app/wallet/kyc/submit', token, { realName: '张三', idCard })
    assert.equal((await submit(demo)).data.status, '1')
    assert.equal((await submit(demo2)).msg, '该身份证号已认证其他账号')

    // Four more refused checks make five today; the sixth is not made at all.
    const identity = (body) => body + checkCharacter(body)
    const refused = identity('11010519491231003')
    await served.admin.wallet.refuseIdentity(refused, '身份信息不一致')
    for (let i = 0; i < 4; i += 1) assert.equal((await submit(demo2, refused)).data.status, '2')
    assert.equal((await submit(demo2, identity('11010519500101001'))).msg, '今日实名核验次数已用完，请明天再试')
    await served.admin.shiftClock(DAY)
    assert.equal((await submit(await tokenOf('demo2'), identity('11010519500101001'))).data.status, '1')
  })
})

describe('outside orders', () => {
  const recordBody = (externalOrderNo, externalBuyerRef) => recordedOrderBody({ externalOrderNo, externalBuyerRef })
  const bind = (token, number) => call('POST', `/app/service-orders/external/bind?${new URLSearchParams({ externalOrderNo: number })}`, token, null)

  it('is claimed only by the buyer its reference names, with a few tries a day', async () => {
    const staff = await tokenOf('staff')
    for (const [number, ref] of [
      ['TB-0001', '淘宝 尾号 0001'],
      ['TB-0002', '买家 演示玩家'],
      ['TB-0003', '闲鱼 尾号 9999'],
    ])
      assert.equal((await call('POST', '/app/staff/order/orders', staff, recordBody(number, ref))).code, 200)
    const [demo, demo2] = [await tokenOf('demo'), await tokenOf('demo2')]
    // demo2 (phone ending 0002, another nickname) finds none of them; a wrong buyer reads as a wrong number.
    for (const number of ['TB-0001', 'TB-0002', 'TB-0003', 'TB-0404']) assert.equal((await bind(demo2, number)).msg, '未找到该第三方订单，请核对订单号', number)
    assert.equal((await bind(demo2, 'TB-0005')).code, 404)
    assert.equal((await bind(demo2, 'TB-0001')).msg, '绑定失败次数过多，请明天再试')
    // demo by the phone's last four digits and by its nickname; not a third's order.
    assert.equal((await bind(demo, 'TB-0001')).code, 200)
    assert.equal((await bind(demo, 'TB-0002')).code, 200)
    assert.equal((await bind(demo, 'TB-0003')).code, 404)
    await served.admin.shiftClock(DAY)
    assert.equal((await bind(await tokenOf('demo2'), 'TB-0001')).msg, '该第三方订单已被其他账号认领')
  })

  it('leaves a buyer-cancelled outside order for the staff member to refund in the channel', async () => {
    const staff = await tokenOf('staff')
    assert.equal((await call('POST', '/app/staff/order/orders', staff, recordBody('TB-0101', '尾号 0001'))).code, 200)
    const demo = await tokenOf('demo')
    const bound = (await bind(demo, 'TB-0101')).data
    const cancelled = await call('POST', `/app/service-orders/${bound.id}/actions`, demo, { action: 'CANCEL', version: bound.version, reason: '' })
    assert.equal(cancelled.data.status, 'CANCELLED')
    const seen = (await call('GET', `/app/staff/order/orders/${bound.id}`, staff)).data
    assert.equal(seen.externalRefundPending, true)
    assert.equal((await call('POST', `/app/staff/order/orders/${bound.id}/external-refund`, staff, { remark: '渠道已退' })).code, 200)
  })
})

describe('order staff', () => {
  it("read through the buyer's API only the orders in their charge", async () => {
    await served.admin.seed({ accounts: [{ username: 'staff2', nickname: '订单客服小吴' }] })
    await served.admin.workspace.setRole('staff2', 'ORDER_SERVICE', true)
    const mine = await served.admin.orders.create({ buyer: 'demo', status: 'PENDING_DISPATCH', gameId: '1', serviceType: 'COMPANION', staff: 'staff' })
    const other = await served.admin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'IN_SERVICE',
      gameId: '1',
      serviceType: 'COMPANION',
      paidOutside: true,
    })
    const [staff, staff2] = [await tokenOf('staff'), await tokenOf('staff2')]
    const read = async (token, id) => {
      const answer = await call('GET', `/app/service-orders/${id}`, token)
      return answer.code === 200 ? answer.data.viewerRole : answer.msg
    }
    assert.deepEqual(
      [await read(staff, mine.id), await read(staff2, mine.id), await read(staff, other.id), await read(staff2, other.id)],
      ['ORDER_SERVICE', '订单不存在', '订单不存在', '订单不存在'],
    )
  })
})

describe('a provider past their contract', () => {
  it('grabs, accepts and sends no order, and a quote sent before cannot be paid', async () => {
    const item = await providerPackage({ contractDays: 1 })
    await payer('demo', 10_000)
    await served.admin.quotes.setPolicy({ expireHours: 72 })
    let provider = await tokenOf('provider')
    const early = (await sendQuote(item, provider)).data
    await served.admin.shiftClock(2 * DAY)
    const hall = await served.admin.orders.create({ buyer: 'demo2', status: 'HALL_OPEN', gameId: '1', serviceType: 'COMPANION', zoneId: '11' })
    const waiting = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT', gameId: '1', serviceType: 'COMPANION' })
    provider = await tokenOf('provider')
    const lapsed = '服务合同已到期，续约后才能接单'
    const cases = [
      ['grab', () => call('POST', `/app/service-orders/${hall.id}/grab`, provider, { version: hall.version }), lapsed],
      ['accept', () => call('POST', `/app/service-orders/${waiting.id}/actions`, provider, { action: 'ACCEPT', version: waiting.version }), lapsed],
      ['send a quote', () => sendQuote(item, provider), lapsed],
      ['pay the earlier quote', async () => payQuote(await tokenOf('demo'), early), '该大神暂不能接单，报价单无法支付'],
    ]
    for (const [name, run, msg] of cases) assert.equal((await run()).msg, msg, name)
    assert.equal(await served.admin.gifts.balance('demo'), 10_000 - 1000)
  })
})
