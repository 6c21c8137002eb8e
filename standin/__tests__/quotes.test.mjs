// Quotes and consultations: assignment to online staff in scope (and 4092), reception with
// the service's welcome, quotes from staff and providers within the policy, payment into a
// service order once per request id, the parties' rights, ending a consultation voiding its
// unpaid children, expiry on the service clock, card states, and dispatch orders by the
// policy. The clock stands still unless a test moves it.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, encryptedSend, signIn, useStandin } from './support.mjs'

const STARTED = Date.UTC(2026, 11, 15, 4, 0, 0)
const served = useStandin({ now: () => STARTED })
const FUND_PASSWORD = '246810'
const PHONES = { demo: '13800000001', demo2: '13800000002' }
const HOUR = 3600 * 1000

async function call(method, path, token, body) {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: { ...bearer(token), ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  return response.json()
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token
const accountOf = async (username) => (await served.admin.state()).accounts.find((account) => account.username === username)

async function withFundPassword(username) {
  const token = await tokenOf(username)
  assert.equal((await call('GET', '/app/user/security/fundPassword/smsCode', token)).code, 200)
  const { code } = await served.admin.sms.code(PHONES[username], 'security_fund_password')
  const set = await encryptedSend(
    served.origin,
    'PUT',
    '/app/user/security/fundPassword',
    { newPassword: FUND_PASSWORD, confirmPassword: FUND_PASSWORD, smsCode: code },
    bearer(token),
  )
  assert.equal(set.body.code, 200, set.body.msg)
  return token
}
const payQuote = async (token, quote, requestId, fundPassword = FUND_PASSWORD) =>
  (
    await encryptedSend(
      served.origin,
      'POST',
      `/app/order-quotes/${quote.id}/pay`,
      { requestId, fundPassword, version: quote.version, buyerNote: '', scheduleText: '' },
      bearer(token),
    )
  ).body
const detail = async (token, id) => (await call('GET', `/app/order-quotes/${id}`, token)).data
const consult = (token, csPreference, requestId = `req-${csPreference}-${Math.random()}`) =>
  call('POST', '/app/order-quotes/requirements', token, { gameId: '1', serviceType: 'COMPANION', requirement: '', requestId, csPreference })
const messages = async (viewer, peer) => served.admin.chat.messages((await accountOf(viewer)).imUserId, `C2C${(await accountOf(peer)).imUserId}`)
const cards = (list, type) =>
  list.filter((m) => m.type === 'TIMCustomElem' && JSON.parse(m.payload.data).type === type).map((m) => JSON.parse(m.payload.data).data)

// Two staff accounts (the seeded "staff" and "staff2"), both online for game 1 companion.
async function twoStaff() {
  await served.admin.seed({ accounts: [{ username: 'staff2', password: 'x-password-2', nickname: '小夏' }] })
  await served.admin.quotes.setStaff('staff', { online: true, scopes: ['1#COMPANION'] })
  await served.admin.quotes.setStaff('staff2', { role: true, online: true, scopes: ['1#COMPANION'] })
}

// A received consultation of demo with staff, its staff token and demo's.
async function receivedConsultation() {
  await served.admin.quotes.setStaff('staff', { online: true, welcomeText: '欢迎来到奎洛，我是小秋' })
  const buyer = await withFundPassword('demo')
  const staff = await tokenOf('staff')
  const created = await consult(buyer, 'RETURN')
  assert.equal(created.code, 200, created.msg)
  const accepted = await call('POST', `/app/order-quotes/${created.data.id}/accept`, staff)
  assert.equal(accepted.code, 200, accepted.msg)
  return { buyer, staff, consultation: accepted.data }
}
const customOffer = (requestId, extra = {}) => ({ title: '双排开黑 10 局', description: '晚上', amount: '66.60', zoneId: '11', requestId, ...extra })

describe('consultations', () => {
  it('assigns an online staff member in scope, prefers the previous one, and refuses OTHER with 4092 when only they are online', async () => {
    await twoStaff()
    const buyer = await tokenOf('demo')
    const first = await consult(buyer, 'RETURN')
    assert.equal(first.code, 200, first.msg)
    assert.deepEqual([first.data.status, first.data.orderSource, first.data.csAcceptedTime, first.data.viewerRole], ['REQUESTED', 'HOME_CUSTOM', '', 'BUYER'])
    const firstStaff = first.data.issuerName
    // The same request id answers the same consultation.
    const repeated = await call('POST', '/app/order-quotes/requirements', buyer, {
      gameId: '1',
      serviceType: 'COMPANION',
      requirement: '',
      requestId: 'same',
      csPreference: 'RETURN',
    })
    assert.equal(
      (
        await call('POST', '/app/order-quotes/requirements', buyer, {
          gameId: '1',
          serviceType: 'COMPANION',
          requirement: '',
          requestId: 'same',
          csPreference: 'RETURN',
        })
      ).data.id,
      repeated.data.id,
    )
    assert.equal(repeated.data.id, first.data.id, 'an open consultation with an online staff member is answered again')

    const returnCs = (await call('GET', '/app/order-quotes/return-cs?gameId=1&serviceType=COMPANION', buyer)).data
    assert.deepEqual([returnCs.nickname, returnCs.available], [firstStaff, true])
    assert.equal((await call('GET', '/app/order-quotes/return-cs?gameId=2&serviceType=COMPANION', buyer)).data, null)

    const other = await consult(buyer, 'OTHER')
    assert.equal(other.code, 200, other.msg)
    assert.notEqual(other.data.issuerName, firstStaff)
    assert.equal((await detail(buyer, first.data.id)).status, 'CANCELLED', 'the earlier consultation ends when another staff member takes over')

    // Only the previous staff member (now the second one) is online: OTHER is refused, RETURN works.
    const otherName = other.data.issuerName
    await served.admin.quotes.setStaff(otherName === '小夏' ? 'staff' : 'staff2', { online: false })
    const refused = await consult(buyer, 'OTHER')
    assert.equal(refused.code, 4092)
    assert.match(refused.msg, new RegExp(`「${otherName}」`))
    assert.equal((await consult(buyer, 'RETURN')).data.issuerName, otherName)

    // Nobody online, or nobody serving the game: refused plainly.
    await served.admin.quotes.setStaff(otherName === '小夏' ? 'staff2' : 'staff', { online: false })
    assert.deepEqual(
      [(await consult(buyer, 'RETURN')).code, (await call('GET', '/app/order-quotes/return-cs?gameId=1&serviceType=COMPANION', buyer)).data.unavailableReason],
      [500, '该客服当前不在线'],
    )
  })

  it('sends on reception the welcome the staff member set in the workbench, the service filled in', async () => {
    await served.admin.quotes.setStaff('staff', { online: true })
    const staff = await tokenOf('staff')
    const buyer = await tokenOf('demo2')
    const received = async (welcome) => {
      const { version } = (await call('GET', '/app/staff/order/me', staff)).data
      assert.equal((await call('PUT', '/app/staff/order/welcome-message', staff, { ...welcome, version })).code, 200)
      const created = (await consult(buyer, 'RETURN')).data
      assert.equal((await call('POST', `/app/order-quotes/${created.id}/accept`, staff)).code, 200)
      await call('POST', `/app/order-quotes/${created.id}/cancel`, buyer, { reason: '' })
      return (await messages('demo2', 'staff')).filter((m) => m.type === 'TIMTextElem').at(-1).payload.text
    }
    assert.equal(await received({ mode: 'PERSONAL', message: '我是小秋，{服务}交给我～' }), '我是小秋，王者荣耀陪玩交给我～')
    assert.equal(await received({ mode: 'PLATFORM', message: '' }), '你好，我是订单客服，你咨询的王者荣耀陪玩由我来跟进，说说你的需求吧～')
  })

  it('lists the awaiting buyers from real consultations and sends the welcome as the staff member on reception', async () => {
    await served.admin.quotes.setStaff('staff', { online: true, welcomeText: '欢迎来到奎洛，我是小秋' })
    const buyer = await tokenOf('demo2')
    const staff = await tokenOf('staff')
    const created = (await consult(buyer, 'RETURN')).data
    const demo2 = await accountOf('demo2')
    const awaiting = (await call('GET', '/app/order-quotes/awaiting-accept', staff)).data
    assert.ok(awaiting.some((entry) => entry.buyerImUserId === demo2.imUserId && entry.quoteId === created.id))

    // Only its staff member receives it; a buyer or provider is refused.
    assert.equal((await call('POST', `/app/order-quotes/${created.id}/accept`, buyer)).code, 403)
    assert.equal((await call('GET', '/app/order-quotes/awaiting-accept', buyer)).code, 403)
    const accepted = await call('POST', `/app/order-quotes/${created.id}/accept`, staff)
    assert.equal(accepted.code, 200, accepted.msg)
    assert.ok(accepted.data.csAcceptedTime)
    assert.ok(!(await call('GET', '/app/order-quotes/awaiting-accept', staff)).data.some((entry) => entry.quoteId === created.id))
    const welcome = (await messages('demo2', 'staff')).filter((m) => m.type === 'TIMTextElem')
    assert.deepEqual(
      welcome.map((m) => [m.from, m.payload.text]),
      [[(await accountOf('staff')).imUserId, '欢迎来到奎洛，我是小秋']],
    )
    // Receiving twice is refused as a conflict and sends nothing more.
    const again = await call('POST', `/app/order-quotes/${created.id}/accept`, staff)
    assert.deepEqual([again.code, again.msg], [409, '该咨询已接待'])
    assert.equal((await messages('demo2', 'staff')).filter((m) => m.type === 'TIMTextElem').length, 1)
    // Either side finds the open consultation by the peer's chat id.
    assert.equal((await call('GET', `/app/order-quotes/consult?peer=${demo2.imUserId}`, staff)).data.id, created.id)
    assert.equal((await call('GET', `/app/order-quotes/consult?peer=${(await accountOf('staff')).imUserId}`, buyer)).data.id, created.id)
  })

  it('ends a consultation with its unpaid children voided and the paid one kept', async () => {
    const { buyer, staff, consultation } = await receivedConsultation()
    await served.admin.gifts.setBalance('demo', 100000)
    const sent = []
    for (const requestId of ['c1', 'c2', 'c3']) {
      const answer = await call('POST', `/app/order-quotes/${consultation.id}/issue`, staff, customOffer(requestId))
      assert.equal(answer.code, 200, answer.msg)
      sent.push(answer.data)
    }
    assert.equal((await payQuote(buyer, sent[0], 'pay-c1')).code, 200)
    const before = await detail(buyer, consultation.id)
    assert.deepEqual([before.sentCount, before.paidCount, before.pendingCount], [3, 1, 2])
    // Cards went into the chat as the staff member; the buyer's card states follow the quotes.
    assert.deepEqual(
      cards(await messages('demo', 'staff'), 'zq_order_quote').map((card) => [card.quoteId, card.amount]),
      sent.map((quote) => [quote.id, '66.60']),
    )
    assert.equal((await call('POST', `/app/order-quotes/${consultation.id}/cancel`, await tokenOf('demo2'), { reason: '' })).code, 404)
    const ended = await call('POST', `/app/order-quotes/${consultation.id}/cancel`, buyer, { reason: '' })
    assert.equal(ended.code, 200, ended.msg)
    assert.deepEqual(
      ended.data.children.map((child) => child.status),
      ['PAID', 'CANCELLED', 'CANCELLED'],
    )
    const states = (await call('GET', `/app/order-quotes/card-states?ids=${sent.map((quote) => quote.id).join(',')},1`, buyer)).data
    assert.deepEqual(
      states.map((entry) => entry.status),
      ['PAID', 'CANCELLED', 'CANCELLED'],
    )
    assert.equal((await payQuote(buyer, ended.data.children[1], 'pay-c2')).msg, '报价单已失效，不能支付')
  })

  it('expires a sent quote on the service clock, and a consultation after its last action', async () => {
    await served.admin.quotes.setPolicy({ expireHours: 2 })
    const { consultation } = await receivedConsultation()
    // An hour later a child is sent: the consultation's time starts again from there.
    await served.admin.shiftClock(HOUR)
    const child = (await call('POST', `/app/order-quotes/${consultation.id}/issue`, await tokenOf('staff'), customOffer('e1'))).data
    await served.admin.shiftClock(2 * HOUR - 1000)
    const before = [await served.admin.quotes.get(child.id), await served.admin.quotes.get(consultation.id)]
    assert.deepEqual(
      before.map((quote) => quote.status),
      ['SENT', 'REQUESTED'],
    )
    await served.admin.shiftClock(1000)
    const [expiredChild, expired] = [await served.admin.quotes.get(child.id), await served.admin.quotes.get(consultation.id)]
    assert.deepEqual([expiredChild.status, expired.status, expired.endReason], ['EXPIRED', 'EXPIRED', '长时间没有新动作，咨询已自动结束'])
    assert.equal((await payQuote(await withFundPassword('demo'), expiredChild, 'late')).msg, '报价单已失效，不能支付')
  })
})

describe('quotes', () => {
  it('takes a payment once per caller and request id and opens a hall order for a consultation child', async () => {
    const { buyer, staff, consultation } = await receivedConsultation()
    await served.admin.gifts.setBalance('demo', 10000)
    const child = (await call('POST', `/app/order-quotes/${consultation.id}/issue`, staff, customOffer('p1', { amount: '33.33' }))).data
    assert.equal((await payQuote(staff, child, 'x')).code, 403, 'only the buyer pays')
    assert.equal((await payQuote(buyer, child, 'p-0', '000000')).msg, '资金密码错误')
    assert.equal((await payQuote(buyer, { ...child, version: child.version + 1 }, 'p-0')).code, 409)
    await served.admin.setFault('quotes.pay', { lose: 'drop' })
    await assert.rejects(payQuote(buyer, child, 'p-1'))
    const paid = await payQuote(buyer, child, 'p-1')
    assert.equal(paid.code, 200, paid.msg)
    assert.deepEqual([paid.data.status, paid.data.orderSource, paid.data.totalAmount], ['HALL_OPEN', 'HOME_CUSTOM', '33.33'])
    assert.equal(await served.admin.gifts.balance('demo'), 10000 - 3333)
    assert.equal((await payQuote(buyer, await detail(buyer, child.id), 'p-2')).msg, '报价单已支付')
    assert.equal(await served.admin.gifts.balance('demo'), 10000 - 3333)
    const order = await served.admin.orders.get(paid.data.id)
    assert.equal(order.escrowCents, 3333)
    assert.equal((await detail(buyer, child.id)).orderNo, paid.data.orderNo)
  })

  it("makes a provider's paid quote their accepted order", async () => {
    await served.admin.market.addProviders([
      { username: 'provider', packages: [{ gameId: '1', serviceType: 'COACHING', packageName: '上分', priceCents: 5000, zoneIds: ['11'] }] },
    ])
    const buyer = await withFundPassword('demo')
    await served.admin.gifts.setBalance('demo', 10000)
    const provider = await tokenOf('provider')
    const demo = await accountOf('demo')
    const packages = (await call('GET', `/app/providers/${(await accountOf('provider')).id}`, buyer)).data.packages
    const authorizationId = packages[0].authorizationId
    const sentPackage = await call('POST', '/app/order-quotes/provider', provider, {
      buyerPublicUserId: demo.imUserId,
      authorizationId,
      packageTemplateId: packages[0].packageTemplateId,
      zoneId: '11',
      requestId: 'pk-1',
    })
    assert.equal(sentPackage.code, 200, sentPackage.msg)
    assert.deepEqual([sentPackage.data.quoteKind, sentPackage.data.amount, sentPackage.data.orderSource], ['PACKAGE', '50.00', 'CUSTOM_ORDER'])
    const paid = await payQuote(buyer, sentPackage.data, 'pk-pay')
    assert.deepEqual([paid.data.status, paid.data.viewerRole, paid.data.orderSource], ['ACCEPTED', 'BUYER', 'CUSTOM_ORDER'])
    assert.equal((await call('GET', `/app/service-orders/${paid.data.id}`, provider)).data.viewerRole, 'PROVIDER')
    // A provider withdraws their own sent quote, as staff do theirs.
    const another = await call('POST', '/app/order-quotes/provider', provider, {
      buyerPublicUserId: demo.imUserId,
      authorizationId,
      packageTemplateId: packages[0].packageTemplateId,
      zoneId: '11',
      requestId: 'pk-2',
    })
    const withdrawn = await call('POST', `/app/order-quotes/${another.data.id}/cancel`, provider, { reason: '' })
    assert.deepEqual([withdrawn.code, withdrawn.data.status, withdrawn.data.endReason], [200, 'CANCELLED', '大神撤回了报价单'])
  })

  it('keeps every write to its party', async () => {
    const { buyer, staff, consultation } = await receivedConsultation()
    await served.admin.market.addProviders([{ username: 'provider', packages: [{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] }] }])
    const provider = await tokenOf('provider')
    const demo = await accountOf('demo')
    const stranger = await tokenOf('demo2')
    const child = (await call('POST', `/app/order-quotes/${consultation.id}/issue`, staff, customOffer('r1'))).data
    const cases = [
      [
        'a provider cannot issue direct quotes',
        provider,
        'POST',
        '/app/order-quotes/direct',
        { buyerPublicUserId: demo.imUserId, gameId: '1', serviceType: 'COMPANION', ...customOffer('r2') },
        403,
      ],
      ['the buyer cannot issue in their consultation', buyer, 'POST', `/app/order-quotes/${consultation.id}/issue`, customOffer('r3'), 403],
      [
        'staff cannot send as a provider',
        staff,
        'POST',
        '/app/order-quotes/provider',
        { buyerPublicUserId: demo.imUserId, authorizationId: 'none', ...customOffer('r4') },
        403,
      ],
      ['another user cannot see the quote', stranger, 'GET', `/app/order-quotes/${child.id}`, undefined, 404],
      ['another user cannot cancel it', stranger, 'POST', `/app/order-quotes/${child.id}/cancel`, {}, 404],
      [
        'staff out of scope cannot quote directly',
        staff,
        'POST',
        '/app/order-quotes/direct',
        { buyerPublicUserId: demo.imUserId, gameId: '2', serviceType: 'COMPANION', ...customOffer('r5', { zoneId: '21' }) },
        403,
      ],
    ]
    await served.admin.quotes.setStaff('staff', { scopes: ['1#COMPANION'] })
    for (const [name, token, method, path, body, code] of cases) assert.equal((await call(method, path, token, body)).code, code, name)
    // The issuer withdraws; the buyer may only decline.
    const withdrawn = await call('POST', `/app/order-quotes/${child.id}/cancel`, staff, {})
    assert.deepEqual([withdrawn.data.status, withdrawn.data.endReason], ['CANCELLED', '客服撤回了报价单'])
  })

  it('withdraws a sent quote once, by its issuer, moving the versions a payment is checked against', async () => {
    const { buyer, staff, consultation } = await receivedConsultation()
    await served.admin.gifts.setBalance('demo', 10000)
    const issue = async (requestId) => (await call('POST', `/app/order-quotes/${consultation.id}/issue`, staff, customOffer(requestId))).data
    const child = await issue('w1')
    const paidChild = await issue('w2')
    assert.equal((await payQuote(buyer, paidChild, 'w-pay')).code, 200)
    const parentBefore = await detail(staff, consultation.id)

    const withdrawn = await call('POST', `/app/order-quotes/${child.id}/cancel`, staff, { reason: '' })
    assert.deepEqual(
      [withdrawn.code, withdrawn.data.status, withdrawn.data.version, withdrawn.data.endReason],
      [200, 'CANCELLED', child.version + 1, '客服撤回了报价单'],
    )
    assert.equal((await detail(staff, consultation.id)).version, parentBefore.version + 1, 'the consultation moves on with it')
    for (const [name, token, id, code, msg] of [
      ['a second withdrawal', staff, child.id, 500, '报价单已结束'],
      ['a paid quote', staff, paidChild.id, 500, '报价单已结束'],
      ['another user', await tokenOf('demo2'), child.id, 404, '报价单不存在'],
    ]) {
      const refused = await call('POST', `/app/order-quotes/${id}/cancel`, token, { reason: '' })
      assert.deepEqual([refused.code, refused.msg], [code, msg], name)
    }
    // The buyer still holding the card's version cannot pay what was withdrawn.
    assert.equal((await payQuote(buyer, child, 'w-late')).code, 409)
    assert.equal((await payQuote(buyer, withdrawn.data, 'w-late-2')).msg, '报价单已失效，不能支付')
    const states = (await call('GET', `/app/order-quotes/card-states?ids=${child.id},${paidChild.id}`, buyer)).data
    assert.deepEqual(
      states.map((entry) => entry.status),
      ['CANCELLED', 'PAID'],
    )
    assert.equal(await served.admin.gifts.balance('demo'), 10000 - 6660)
  })

  it('holds custom amounts to the policy in cents and numeric ids', async () => {
    const { staff, consultation } = await receivedConsultation()
    await served.admin.quotes.setPolicy({ minCents: 1000, maxCents: 500000 })
    const policy = (await call('GET', '/app/order-quotes/policy', staff)).data
    assert.deepEqual(policy, { minAmount: '10.00', maxAmount: '5000.00', expireHours: 24 })
    for (const [amount, msg] of [
      ['9.99', '金额范围为 10.00 ~ 5000.00'],
      ['5000.01', '金额范围为 10.00 ~ 5000.00'],
      ['0.00', '请填写正确的金额'],
    ]) {
      assert.equal((await call('POST', `/app/order-quotes/${consultation.id}/issue`, staff, customOffer(`a-${amount}`, { amount }))).msg, msg, amount)
    }
    assert.equal((await call('POST', `/app/order-quotes/${consultation.id}/issue`, staff, customOffer('a-ok', { amount: '10' }))).data.amount, '10.00')
    assert.equal(
      (await call('POST', `/app/order-quotes/${consultation.id}/issue`, staff, customOffer('a-ok', { amount: '11' }))).code,
      409,
      'a request id is one send',
    )
    assert.equal((await call('GET', '/app/order-quotes/1%2F..%2Fpay', staff)).code, 400)
  })
})

describe('dispatch orders', () => {
  it('creates from a platform template once per request id and pays into the hall or to staff by the policy', async () => {
    const buyer = await withFundPassword('demo')
    await served.admin.gifts.setBalance('demo', 100000)
    const templates = (await call('GET', '/app/service-orders/package-templates?gameId=1&serviceType=COMPANION', buyer)).data
    assert.ok(templates.length >= 1)
    assert.deepEqual(templates[0].zoneIds, ['11', '12'])
    const body = (requestId, extra = {}) => ({
      gameId: '1',
      serviceType: 'COMPANION',
      zoneId: '11',
      packageTemplateId: templates[0].id,
      quantity: 1,
      durationText: '',
      scheduleText: '今晚',
      buyerNote: '',
      requestId,
      ...extra,
    })
    const created = await call('POST', '/app/service-orders/dispatch', buyer, body('d1'))
    assert.deepEqual([created.data.status, created.data.orderSource, created.data.totalAmount], ['PENDING_PAYMENT', 'HOME_DISPATCH', templates[0].price])
    assert.equal((await call('POST', '/app/service-orders/dispatch', buyer, body('d1'))).data.id, created.data.id)
    assert.equal((await call('POST', '/app/service-orders/dispatch', buyer, body('d1', { zoneId: '12' }))).code, 409)
    assert.equal((await call('POST', '/app/service-orders/dispatch', buyer, body('d2', { zoneId: null }))).msg, '请选择区服')
    const pay = async (id, requestId) =>
      (await encryptedSend(served.origin, 'POST', `/app/service-orders/${id}/pay`, { requestId, fundPassword: FUND_PASSWORD }, bearer(buyer))).body
    assert.equal((await pay(created.data.id, 'dp-1')).data.status, 'HALL_OPEN')
    await served.admin.orders.setSettings({ homeSelfService: false })
    const second = await call('POST', '/app/service-orders/dispatch', buyer, body('d3'))
    assert.equal((await pay(second.data.id, 'dp-2')).data.status, 'PENDING_DISPATCH')
  })
})
