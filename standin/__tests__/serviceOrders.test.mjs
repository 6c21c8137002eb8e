// Service orders: the state machine by role and version, payment into escrow once per
// request id, proofs, disputes and after-sale windows to the millisecond, the hall's
// atomic grab and signals, timeouts on the service clock, settlement and refunds in
// whole cents, the provider limits and the order gift. The clock stands still unless a
// test moves it.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { signInChat } from './chatClient.mjs'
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
const balance = (username) => served.admin.gifts.balance(username)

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
const pay = async (token, id, requestId, fundPassword = FUND_PASSWORD) =>
  (await encryptedSend(served.origin, 'POST', `/app/service-orders/${id}/pay`, { requestId, fundPassword }, bearer(token))).body

async function upload(token, type = 'image/png') {
  const form = new FormData()
  form.append('file', new Blob([new Uint8Array(16)], { type }), type === 'image/png' ? 'shot.png' : 'notes.txt')
  const answer = await (await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(token), body: form })).json()
  return answer.data.ossId
}
const uploads = (token, count) => Promise.all(Array.from({ length: count }, () => upload(token)))

const detail = async (token, id) => call('GET', `/app/service-orders/${id}`, token)
const act = (token, order, action, extra = {}) => call('POST', `/app/service-orders/${order.id}/actions`, token, { action, version: order.version, ...extra })
const proofs = (token, order, proofKind, ossIds) => call('POST', `/app/service-orders/${order.id}/proofs`, token, { proofKind, ossIds, version: order.version })
// The next action on an order with its current version, as the detail sheet sends it.
async function step(token, id, action, extra) {
  const order = (await detail(token, id)).data
  const answer = await act(token, order, action, extra)
  assert.equal(answer.code, 200, `${action}: ${answer.msg}`)
  return answer.data
}

// The seeded provider's first package: game 1, coaching, zones 11 and 12, 50.00.
async function providerPackage() {
  const record = (await call('GET', `/app/providers/${await providerId()}`, await tokenOf('demo'))).data
  return record.packages[0]
}
const providerId = async () => (await served.admin.state()).accounts.find((account) => account.username === 'provider').id
const createBody = (item, requestId, extra = {}) => ({
  authorizationId: item.authorizationId,
  zoneId: item.zoneIds[0],
  packageTemplateId: item.packageTemplateId,
  quantity: 1,
  buyerNote: '晚上八点',
  durationText: '',
  scheduleText: '',
  requestId,
  ...extra,
})

describe('ordering and paying', () => {
  it('creates once per request id, pays once per request id, and settles the income in cents', async () => {
    await served.admin.orders.setSettings({ incomeRateBasisPoints: 7777 })
    await served.admin.market.addProviders([
      { username: 'provider', packages: [{ gameId: '1', serviceType: 'COACHING', packageName: '巅峰赛教学', priceCents: 3333, zoneIds: ['11'] }] },
    ])
    const buyer = await withFundPassword('demo')
    const provider = await tokenOf('provider')
    await served.admin.gifts.setBalance('demo', 10000)
    const item = await providerPackage()

    const created = await call('POST', '/app/service-orders', buyer, createBody(item, 'create-1'))
    assert.equal(created.code, 200, created.msg)
    const order = created.data
    assert.deepEqual(
      {
        status: order.status,
        viewerRole: order.viewerRole,
        totalAmount: order.totalAmount,
        providerIncomeAmount: order.providerIncomeAmount,
        zoneName: order.zoneName,
      },
      { status: 'PENDING_PAYMENT', viewerRole: 'BUYER', totalAmount: '33.33', providerIncomeAmount: '25.92', zoneName: 'QQ区' },
    )
    assert.match(order.payDeadline, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/)
    assert.equal((await call('POST', '/app/service-orders', buyer, createBody(item, 'create-1'))).data.id, order.id)
    assert.equal((await call('POST', '/app/service-orders', buyer, createBody(item, 'create-1', { buyerNote: '改了' }))).code, 409)
    assert.equal((await call('POST', '/app/service-orders', buyer, createBody(item, 'create-2', { zoneId: '12' }))).msg, '请选择区服')
    assert.equal((await call('POST', '/app/service-orders', provider, createBody(item, 'create-3'))).msg, '不能给自己下单')

    assert.equal((await pay(buyer, order.id, 'pay-0', '000000')).msg, '资金密码错误')
    assert.equal((await pay(provider, order.id, 'pay-0')).code, 403)
    // The first answer is lost after the payment went through; the retry answers it again.
    await served.admin.setFault('serviceOrders.pay', { lose: 'drop' })
    await assert.rejects(pay(buyer, order.id, 'pay-1'))
    const retried = await pay(buyer, order.id, 'pay-1')
    assert.equal(retried.data.status, 'WAITING_ACCEPT')
    assert.equal(await balance('demo'), 10000 - 3333)
    assert.equal((await pay(buyer, order.id, 'pay-2')).msg, '订单当前状态不能支付')
    assert.equal(await balance('demo'), 10000 - 3333)

    const accepted = await step(provider, order.id, 'ACCEPT')
    assert.equal(accepted.viewerRole, 'PROVIDER')
    assert.ok(accepted.groupChatId && accepted.groupNo)
    await step(provider, order.id, 'START')
    let current = (await detail(provider, order.id)).data
    current = (await proofs(provider, current, 'LOGIN', await uploads(provider, 2))).data
    current = (await proofs(provider, current, 'FINISH', await uploads(provider, 1))).data
    assert.deepEqual(
      current.proofs.map((proof) => [proof.kind, proof.mine]),
      [
        ['LOGIN', true],
        ['LOGIN', true],
        ['FINISH', true],
      ],
    )
    assert.equal((await detail(buyer, order.id)).data.proofs[0].mine, false)
    await step(provider, order.id, 'SUBMIT')
    // The order group carries the service's progress cards.
    const buyerIm = (await served.admin.state()).accounts.find((account) => account.username === 'demo').imUserId
    const cards = (await served.admin.chat.messages(buyerIm, `GROUP${accepted.groupChatId}`))
      .filter((message) => message.type === 'TIMCustomElem')
      .map((message) => [message.from, JSON.parse(message.payload.data)])
    assert.deepEqual(
      cards.map(([from, card]) => [from, card.type, card.data.orderId, card.data.status, card.data.title]),
      [
        ['administrator', 'zq_order_progress', order.id, 'ACCEPTED', '大神已接单'],
        ['administrator', 'zq_order_progress', order.id, 'IN_SERVICE', '服务已开始'],
        ['administrator', 'zq_order_progress', order.id, 'IN_SERVICE', '大神已上传开局截图'],
        ['administrator', 'zq_order_progress', order.id, 'IN_SERVICE', '大神已上传结单截图'],
        ['administrator', 'zq_order_progress', order.id, 'SUBMITTED', '大神已提交完成凭证'],
      ],
    )
    const confirmed = await step(buyer, order.id, 'CONFIRM')
    assert.deepEqual(
      { status: confirmed.status, settled: confirmed.settled, settledAmount: confirmed.settledAmount },
      { status: 'REVIEW', settled: true, settledAmount: '25.92' },
    )

    const income = await served.admin.wallet.state('provider')
    assert.equal(income.income.totalCents, 2592)
    assert.deepEqual(
      income.flows.map((flow) => [flow.bizType, flow.title, flow.changeCents]),
      [['provider_order_settlement', '服务订单收入', 2592]],
    )
    const bills = (await served.admin.wallet.state('demo')).logs.filter((log) => log.bizType.startsWith('provider_order_'))
    assert.deepEqual(
      bills.map((log) => [log.bizType, log.changeCents]),
      [['provider_order_escrow', -3333]],
    )
    assert.equal((await served.admin.orders.get(order.id)).escrowCents, 0)

    // The group lived from acceptance to confirmation, with the service's progress cards.
    const chat = await served.admin.chat.state()
    assert.equal(
      chat.groups.some((group) => group.groupID === accepted.groupChatId),
      false,
    )
    // Its members were told it ended, and its conversation keeps the order's name.
    const last = (await served.admin.chat.messages(buyerIm, `GROUP${accepted.groupChatId}`)).at(-1)
    assert.deepEqual(JSON.parse(last.payload.data), { type: 'zq_group_notice', ver: 1, data: { text: '订单已结束，订单群已解散', event: 'GROUP_DISMISSED' } })
    const reviewed = await step(buyer, order.id, 'REVIEW', { rating: 5, reviewText: '很耐心' })
    assert.deepEqual([reviewed.status, reviewed.rating, reviewed.reviewed], ['COMPLETED', 5, true])
  })
})

describe('roles and versions', () => {
  it('hides another user’s order, refuses the other side’s actions and stale versions', async () => {
    const [buyer, provider, stranger] = await Promise.all(['demo', 'provider', 'demo2'].map(tokenOf))
    await served.admin.gifts.setBalance('demo', 100000)
    const waiting = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT' })

    assert.deepEqual(await detail(stranger, waiting.id), { code: 404, msg: '订单不存在', data: null })
    assert.equal((await detail(buyer, waiting.id)).data.viewerRole, 'BUYER')
    assert.equal((await detail(provider, waiting.id)).data.viewerRole, 'PROVIDER')

    const refusals = [
      ['buyer accepts', buyer, 'ACCEPT', 403],
      ['buyer rejects', buyer, 'REJECT', 403],
      ['provider cancels', provider, 'CANCEL', 403],
      ['provider confirms', provider, 'CONFIRM', 403],
      ['stranger cancels', stranger, 'CANCEL', 404],
    ]
    for (const [label, token, action, code] of refusals) {
      assert.equal((await act(token, waiting, action)).code, code, label)
    }
    const stale = await act(provider, { ...waiting, version: waiting.version - 1 }, 'ACCEPT')
    assert.deepEqual([stale.code, stale.msg], [409, '订单已更新，请刷新后重试'])
    assert.equal((await act(provider, waiting, 'ACCEPT')).data.status, 'ACCEPTED')
    // The version the client still holds is now stale too.
    assert.equal((await act(provider, waiting, 'START')).code, 409)
  })

  it('moves through the table of states and refunds escrow exactly once', async () => {
    const [buyer, provider] = await Promise.all(['demo', 'provider'].map(tokenOf))
    await served.admin.gifts.setBalance('demo', 100000)
    // [from, who, action, extra, status after or refusal text, buyer's escrow back]
    const table = [
      ['PENDING_PAYMENT', 'buyer', 'CANCEL', {}, 'CANCELLED', false],
      ['WAITING_ACCEPT', 'buyer', 'CANCEL', {}, 'CANCELLED', true],
      ['WAITING_ACCEPT', 'provider', 'REJECT', { reason: '没空' }, 'REFUNDED', true],
      ['WAITING_ACCEPT', 'provider', 'ACCEPT', {}, 'ACCEPTED', false],
      ['HALL_OPEN', 'buyer', 'CANCEL', {}, 'CANCELLED', false],
      ['ACCEPTED', 'provider', 'START', {}, 'IN_SERVICE', false],
      ['ACCEPTED', 'buyer', 'CANCEL', {}, '订单当前状态不能取消', false],
      ['IN_SERVICE', 'provider', 'SUBMIT', {}, '请先上传开始和完成凭证', false],
      ['SUBMITTED', 'buyer', 'CONFIRM', {}, 'REVIEW', false],
      ['REVIEW', 'buyer', 'REVIEW', { rating: 4 }, 'COMPLETED', false],
      ['REVIEW', 'buyer', 'REVIEW', {}, '请选择 1 到 5 星评分', false],
      ['COMPLETED', 'provider', 'START', {}, '订单当前状态不能执行该操作', false],
    ]
    for (const [from, who, action, extra, expected, refunded] of table) {
      const label = `${from} ${action}`
      const order = await served.admin.orders.create({ buyer: 'demo', provider: from === 'HALL_OPEN' ? undefined : 'provider', status: from, totalCents: 1234 })
      const before = await balance('demo')
      const answer = await act(who === 'buyer' ? buyer : provider, order, action, extra)
      if (/^[A-Z_]+$/.test(expected)) {
        assert.equal(answer.data?.status, expected, `${label}: ${answer.msg}`)
        assert.equal(answer.data.version, order.version + 1, label)
      } else {
        assert.equal(answer.msg, expected, label)
      }
      assert.equal((await balance('demo')) - before, refunded ? 1234 : 0, label)
    }
  })
})

describe('the market’s figures from orders', () => {
  it('counts a confirmed order for its provider and the day ranking until a day has passed, and adds the review', async () => {
    let buyer = await tokenOf('demo')
    const ranked = async () => (await call('GET', '/app/providers/rank?metric=orders&period=day', buyer)).data.find((row) => row.displayName === '金牌大神阿杰')
    const seeded = await ranked()
    const shown = async () => (await call('GET', `/app/providers/${seeded.publicUserId}`, buyer)).data
    const before = await shown()
    const reviews = async () => (await call('GET', `/app/providers/${seeded.publicUserId}/reviews?pageNum=1&pageSize=10`, buyer)).data

    const order = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'SUBMITTED', totalCents: 1234 })
    await step(buyer, order.id, 'CONFIRM')
    assert.equal((await ranked()).valueText, `${parseInt(seeded.valueText, 10) + 1}单`)
    assert.equal((await shown()).completedOrderCount, before.completedOrderCount + 1)

    await step(buyer, order.id, 'REVIEW', { rating: 1, reviewText: '迟到了' })
    const after = await shown()
    assert.equal(after.reviewCount, before.reviewCount + 1)
    const n = before.reviewCount
    assert.equal(after.averageRating, ((Number(before.averageRating) * n + 1) / (n + 1)).toFixed(1))
    if (before.positiveRate !== null) assert.equal(after.positiveRate, String(Math.round((Number(before.positiveRate) * n) / (n + 1))))
    const [newest] = (await reviews()).rows
    assert.deepEqual([newest.rating, newest.content, newest.reviewTime.slice(0, 10)], [1, '迟到了', '2026-12-15'])

    await served.admin.shiftClock(24 * HOUR)
    buyer = await tokenOf('demo') // the day outlived the sign-in
    assert.equal((await ranked()).valueText, seeded.valueText)
    assert.equal((await shown()).completedOrderCount, before.completedOrderCount + 1)
  })
})

describe('the order group', () => {
  it('lets an outside channel’s buyer join the group, and only while the order runs', async () => {
    const [buyer, stranger] = await Promise.all(['demo', 'demo2'].map(tokenOf))
    const buyerIm = (await served.admin.state()).accounts.find((account) => account.username === 'demo').imUserId
    const external = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'ACCEPTED', orderSource: 'EXTERNAL_CHANNEL' })
    const members = async () =>
      (await served.admin.chat.state()).groups.find((group) => group.groupID === external.groupChatId).members.map((member) => member.userID)
    assert.equal((await members()).includes(buyerIm), false)
    const join = (token, order) => call('POST', `/app/service-orders/${order.id}/group/join`, token)
    assert.equal((await join(stranger, external)).msg, '订单不存在')
    assert.equal((await join(buyer, external)).data.groupChatId, external.groupChatId)
    assert.ok((await members()).includes(buyerIm))
    assert.equal((await join(buyer, external)).code, 200, 'joining twice is harmless')

    const waiting = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT', paidOutside: true })
    assert.equal((await join(buyer, waiting)).msg, '订单群将在大神接单后建立')
    const ended = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'COMPLETED' })
    assert.equal((await join(buyer, ended)).msg, '订单已结束，订单群已解散')
  })
})

describe('proofs', () => {
  it('takes the provider’s own pictures, start before finish, nine of a kind', async () => {
    const [buyer, provider] = await Promise.all(['demo', 'provider'].map(tokenOf))
    const accepted = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'ACCEPTED', orderKind: 'COMPANION' })
    const theirs = await upload(buyer)
    const text = await upload(provider, 'text/plain')
    const refusals = [
      ['the buyer uploads', buyer, 'START', [await upload(buyer)], '只有接单大神可以上传凭证'],
      ['another user’s picture', provider, 'START', [theirs], '只能提交自己上传的图片'],
      ['not a picture', provider, 'START', [text], '只能提交自己上传的图片'],
      ['an unknown id', provider, 'START', ['12345'], '只能提交自己上传的图片'],
      ['finish before the service starts', provider, 'END', [await upload(provider)], '开始服务后再上传完成凭证'],
      ['a coaching kind on a companion order', provider, 'LOGIN', [await upload(provider)], '凭证类型与订单不符'],
    ]
    for (const [label, token, kind, ids, msg] of refusals) {
      assert.equal((await proofs(token, accepted, kind, ids)).msg, msg, label)
    }

    let order = (await proofs(provider, accepted, 'START', await uploads(provider, 8))).data
    order = (await proofs(provider, order, 'START', await uploads(provider, 1))).data
    assert.equal(order.proofs.length, 9)
    assert.equal((await proofs(provider, order, 'START', [await upload(provider)])).msg, '开黑截图最多 9 张')
    const reused = await proofs(provider, order, 'START', [order.proofs[0].url.split('/').at(-2)])
    assert.equal(reused.msg, '凭证图片已提交过')

    order = await step(provider, order.id, 'START')
    order = (await proofs(provider, order, 'END', [await upload(provider)])).data
    assert.equal((await proofs(provider, order, 'START', [await upload(provider)])).msg, '已上传完成凭证，不能再补开始凭证')
    const inService = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'IN_SERVICE', orderKind: 'COACHING' })
    assert.equal((await proofs(provider, inService, 'FINISH', [await upload(provider)])).msg, '请先上传开始凭证')
  })
})

describe('disputes and after-sale', () => {
  it('allows one after-sale per order, strictly before the deadline', async () => {
    const [buyer, provider] = await Promise.all(['demo', 'provider'].map(tokenOf))
    const open = (token, order) =>
      call('POST', `/app/service-orders/${order.id}/disputes`, token, { reason: '服务没完成', description: '', evidenceOssIds: [] })
    const early = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'COMPLETED', afterSaleInMs: 1000 })
    const edge = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'REVIEW', afterSaleInMs: 1000 })
    assert.equal((await open(provider, early)).msg, '只有老板可以申请售后')
    assert.equal((await open(buyer, early)).msg, '纠纷已提交')

    await served.admin.shiftClock(999)
    const opened = (await detail(buyer, early.id)).data
    assert.deepEqual([opened.status, opened.dispute.status, opened.dispute.canCancel], ['DISPUTE', 'OPEN', true])
    assert.equal((await detail(provider, early.id)).data.dispute.canCancel, false)

    // Cancelling needs the applicant and the dispute's own version.
    const cancel = (token, version) => call('POST', `/app/service-orders/disputes/${opened.dispute.id}/cancel`, token, { reason: '已协商', version })
    assert.equal((await cancel(provider, opened.dispute.version)).code, 403)
    assert.equal((await cancel(buyer, opened.dispute.version + 1)).code, 409)
    assert.equal((await cancel(buyer, opened.dispute.version)).code, 200)
    const restored = (await detail(buyer, early.id)).data
    assert.deepEqual([restored.status, restored.dispute.status, restored.dispute.closeReason], ['COMPLETED', 'CANCELLED', '已协商'])
    assert.equal((await open(buyer, early)).msg, '每张订单只能申请一次售后')

    assert.equal((await open(buyer, edge)).code, 200, 'one millisecond before the deadline')
    const late = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'REVIEW', afterSaleInMs: 1 })
    await served.admin.shiftClock(1)
    assert.equal((await open(buyer, late)).msg, '已超过售后期限', 'at the deadline')
  })

  it('decides a dispute only when the shares add up to the order amount', async () => {
    const [buyer, provider] = await Promise.all(['demo', 'provider'].map(tokenOf))
    await served.admin.gifts.setBalance('demo', 10000)
    const order = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'IN_SERVICE', totalCents: 5001 })
    const evidence = await upload(provider)
    const foreign = await upload(buyer)
    const opening = (ids) =>
      call('POST', `/app/service-orders/${order.id}/disputes`, provider, { reason: '老板不上线', description: '约好八点', evidenceOssIds: ids })
    assert.equal((await opening([foreign])).msg, '只能提交自己上传的证据')
    assert.equal((await opening([evidence])).code, 200)
    assert.equal((await opening([evidence])).msg, '订单当前状态不能发起纠纷')

    const decide = (shares) => served.admin.orders.decideDispute(order.id, { status: 'RESOLVED', decisionReason: '部分退款', ...shares })
    for (const shares of [
      { buyerRefundCents: 2000, providerSettlementCents: 3000 },
      { buyerRefundCents: 2001, providerSettlementCents: 3000, depositPenaltyCents: 1 },
    ]) {
      await assert.rejects(decide(shares), /400 退款、结算与罚款之和须等于订单金额 50\.01/)
    }
    const decided = await decide({ buyerRefundCents: 2001, providerSettlementCents: 2500, depositPenaltyCents: 500 })
    assert.deepEqual([decided.status, decided.escrowCents, decided.settledAmount], ['COMPLETED', 0, '25.00'])
    assert.equal(await balance('demo'), 10000 - 5001 + 2001)
    assert.equal((await served.admin.wallet.state('provider')).income.totalCents, 2500)
    const seen = (await detail(buyer, order.id)).data.dispute
    assert.deepEqual(
      [seen.status, seen.buyerRefundAmount, seen.providerSettlementAmount, seen.depositPenaltyAmount, seen.evidenceUrls.length],
      ['RESOLVED', '20.01', '25.00', '5.00', 1],
    )
    await assert.rejects(decide({ buyerRefundCents: 5001 }), /409/)

    // After settlement the provider's credited income is brought to the decided share and
    // the platform pays the buyer's refund.
    await served.admin.orders.setSettings({ incomeRateBasisPoints: 8000 })
    const settled = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'SUBMITTED', totalCents: 1001 })
    await step(buyer, settled.id, 'CONFIRM')
    assert.equal((await served.admin.wallet.state('provider')).income.totalCents, 2500 + 800)
    assert.equal((await call('POST', `/app/service-orders/${settled.id}/disputes`, buyer, { reason: '没打完', description: '', evidenceOssIds: [] })).code, 200)
    const balanceBefore = await balance('demo')
    await served.admin.orders.decideDispute(settled.id, { status: 'RESOLVED', buyerRefundCents: 401, providerSettlementCents: 500, depositPenaltyCents: 100 })
    assert.equal((await balance('demo')) - balanceBefore, 401)
    const flows = (await served.admin.wallet.state('provider')).flows.map((flow) => [flow.bizType, flow.changeCents])
    assert.deepEqual(flows.at(-1), ['provider_order_aftersale_deduct', -300])
    assert.equal((await served.admin.wallet.state('provider')).income.totalCents, 2500 + 500)

    // A rejected intervention puts the order back where it stood.
    const second = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'DISPUTE', disputeFrom: 'SUBMITTED' })
    const rejected = await served.admin.orders.decideDispute(second.id, { status: 'REJECTED', decisionReason: '证据不足' })
    assert.equal(rejected.status, 'SUBMITTED')
  })
})

describe('the hall', () => {
  it('lets exactly one of two providers grab an order at once, and signals the hall group', async () => {
    await served.admin.seed({ accounts: [{ username: 'rival', nickname: '对手大神' }] })
    await served.admin.market.addProviders([{ username: 'rival', packages: [{ gameId: '1', serviceType: 'COACHING', zoneIds: ['11'] }] }])
    const [provider, rival, buyer] = await Promise.all(['provider', 'rival', 'demo'].map(tokenOf))
    const channel = await call('GET', '/app/service-orders/hall/channel', provider)
    assert.deepEqual(channel.data.scopes, ['1#COACHING'])
    assert.equal((await call('GET', '/app/service-orders/hall/channel', buyer)).code, 403)
    // Signals reach whoever has joined the hall's live group.
    const rivalIm = (await served.admin.state()).accounts.find((account) => account.username === 'rival').imUserId
    const listener = await signInChat(served.origin, served.admin, rivalIm)
    await listener.call('joinGroup', { groupID: channel.data.groupId })
    const isSignal = (messages) => messages.some((message) => String(message.payload?.data ?? '').includes('sarvon.hall.signal.v1'))

    const order = await served.admin.orders.create({ buyer: 'demo', status: 'HALL_OPEN', gameId: '1', serviceType: 'COACHING', zoneId: '11' })
    const elsewhere = await served.admin.orders.create({ buyer: 'demo', status: 'HALL_OPEN', gameId: '2', serviceType: 'COMPANION' })
    const hall = await call('GET', '/app/service-orders/hall', rival)
    assert.deepEqual(
      hall.data.map((row) => [row.id, row.viewerRole, row.status]),
      [[order.id, '', 'HALL_OPEN']],
    )
    assert.equal((await detail(rival, elsewhere.id)).data.viewerRole, '', 'an open hall order is visible to providers')

    const grab = (token) => call('POST', `/app/service-orders/${order.id}/grab`, token, { version: order.version })
    const answers = await Promise.all([grab(provider), grab(rival)])
    const won = answers.filter((answer) => answer.code === 200)
    const lost = answers.filter((answer) => answer.code !== 200)
    assert.equal(won.length, 1)
    assert.match(lost[0].msg, /已被其他大神接单/)
    assert.deepEqual([won[0].data.status, won[0].data.viewerRole], ['ACCEPTED', 'PROVIDER'])
    assert.match((await grab(provider)).msg, /已被其他大神接单/)
    assert.equal((await served.admin.orders.get(order.id)).escrowCents, 0, 'paid outside')
    assert.equal((await call('POST', `/app/service-orders/${elsewhere.id}/grab`, rival, { version: elsewhere.version })).code, 403)

    const pushes = await listener.waitFor('MESSAGE_RECEIVED', isSignal, 3)
    listener.close()
    const signals = pushes
      .flatMap((push) => push.data)
      .map((message) => JSON.parse(message.payload.data))
      .map(({ schema, event, orderId, scope }) => [schema, event, orderId, scope ?? ''])
    assert.deepEqual(signals, [
      ['sarvon.hall.signal.v1', 'OPEN', order.id, '1#COACHING'],
      ['sarvon.hall.signal.v1', 'OPEN', elsewhere.id, '2#COMPANION'],
      ['sarvon.hall.signal.v1', 'CLOSED', order.id, ''],
    ])
  })

  it('refuses accepting and grabbing past the provider’s entitlement', async () => {
    const provider = await tokenOf('provider')
    await served.admin.gifts.setBalance('demo', 100000)
    const table = [
      [{ active: false }, {}, 4292, '开通权益后才能接单'],
      [{ active: true, level: 1 }, { minLevel: 2 }, 4293, '权益等级不足'],
      [{ level: 1, maxConcurrent: 1 }, {}, 4291, '同时接单已达上限'],
    ]
    await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'IN_SERVICE' })
    for (const [entitlement, fields, code, msg] of table) {
      await served.admin.orders.setEntitlement('provider', entitlement)
      const waiting = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT', ...fields })
      const hall = await served.admin.orders.create({ buyer: 'demo', status: 'HALL_OPEN', gameId: '1', serviceType: 'COACHING', ...fields })
      assert.deepEqual(await act(provider, waiting, 'ACCEPT'), { code, msg, data: null })
      assert.deepEqual(await call('POST', `/app/service-orders/${hall.id}/grab`, provider, { version: hall.version }), { code, msg, data: null })
    }
  })
})

describe('timeouts on the clock', () => {
  it('closes unpaid orders, refunds an unaccepted one once and plays a long jump in order', async () => {
    await served.admin.gifts.setBalance('demo', 10000)
    const unpaid = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'PENDING_PAYMENT' })
    const waiting = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT', totalCents: 4321 })
    const submitted = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'SUBMITTED', totalCents: 1000 })
    assert.equal(await balance('demo'), 10000 - 4321 - 1000)

    await served.admin.shiftClock(24 * HOUR - 1)
    assert.equal((await served.admin.orders.get(waiting.id)).status, 'WAITING_ACCEPT')
    await served.admin.shiftClock(1)
    assert.equal((await served.admin.orders.get(unpaid.id)).status, 'CANCELLED')
    assert.equal((await served.admin.orders.get(waiting.id)).status, 'REFUNDED')
    await served.admin.shiftClock(24 * HOUR)
    assert.equal(await balance('demo'), 10000 - 1000, 'refunded once')
    const refunds = (await served.admin.wallet.state('demo')).logs.filter((log) => log.bizType === 'provider_order_refund')
    assert.deepEqual(
      refunds.map((log) => log.changeCents),
      [4321],
    )

    // 72 hours to auto-confirm, then seven days to the review timeout, in one jump.
    await served.admin.shiftClock(30 * 24 * HOUR)
    const done = await served.admin.orders.get(submitted.id)
    assert.deepEqual([done.status, done.settledAmount], ['COMPLETED', '8.00'])
  })

  it('pauses auto-confirm while the order is frozen', async () => {
    await served.admin.gifts.setBalance('demo', 10000)
    const order = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'SUBMITTED' })
    assert.equal(order.deadline.at, STARTED + 72 * HOUR)
    await served.admin.shiftClock(10 * HOUR)
    await served.admin.orders.freeze(order.id, '核查凭证')
    const frozen = (await detail(await tokenOf('demo'), order.id)).data
    assert.deepEqual([frozen.frozen, frozen.frozenReason, frozen.autoConfirmTime], ['1', '核查凭证', null])
    await served.admin.shiftClock(100 * HOUR)
    assert.equal((await served.admin.orders.get(order.id)).status, 'SUBMITTED')
    await served.admin.orders.unfreeze(order.id)
    await served.admin.shiftClock(62 * HOUR - 1)
    assert.equal((await served.admin.orders.get(order.id)).status, 'SUBMITTED')
    await served.admin.shiftClock(1)
    assert.equal((await served.admin.orders.get(order.id)).status, 'REVIEW')
  })
})

describe('lists', () => {
  it('pages by cursor with status filters, and counts by side', async () => {
    const provider = await tokenOf('provider')
    const buyer = await tokenOf('demo')
    await served.admin.gifts.setBalance('demo', 100000)
    const statuses = ['WAITING_ACCEPT', 'ACCEPTED', 'IN_SERVICE', 'SUBMITTED', 'COMPLETED', 'CANCELLED', 'ACCEPTED']
    const ids = await served.admin.orders.createMany(statuses.map((status) => ({ buyer: 'demo', provider: 'provider', status })))
    await served.admin.orders.create({ buyer: 'demo2', provider: 'provider', status: 'HALL_OPEN' })

    const seen = []
    let cursor = ''
    do {
      const query = new URLSearchParams({ side: 'provider', limit: '3', ...(cursor ? { cursor } : {}) })
      const page = (await call('GET', `/app/service-orders/page?${query}`, provider)).data
      assert.ok(page.rows.length <= 3)
      seen.push(...page.rows.map((row) => row.id))
      cursor = page.nextCursor
    } while (cursor)
    assert.deepEqual(seen, ids.toReversed())

    const ongoing = (await call('GET', '/app/service-orders/page?side=provider&statuses=ACCEPTED,IN_SERVICE', provider)).data.rows
    assert.deepEqual(
      ongoing.map((row) => row.status),
      ['ACCEPTED', 'IN_SERVICE', 'ACCEPTED'],
    )
    const rest = (await call('GET', '/app/service-orders/page?side=buyer&excludeStatuses=ACCEPTED,IN_SERVICE,COMPLETED', buyer)).data.rows
    assert.deepEqual(
      rest.map((row) => [row.status, row.viewerRole]),
      [
        ['CANCELLED', 'BUYER'],
        ['SUBMITTED', 'BUYER'],
        ['WAITING_ACCEPT', 'BUYER'],
      ],
    )
    const counts = (await call('GET', '/app/service-orders/status-counts?side=provider', provider)).data
    assert.deepEqual(Object.fromEntries(Object.entries(counts).filter(([, n]) => n > 0)), {
      WAITING_ACCEPT: 1,
      ACCEPTED: 2,
      IN_SERVICE: 1,
      SUBMITTED: 1,
      COMPLETED: 1,
      CANCELLED: 1,
    })
  })
})

describe('the order gift', () => {
  it('lets a reviewed order’s buyer send its provider one gift, once per request id', async () => {
    const buyer = await withFundPassword('demo')
    const stranger = await withFundPassword('demo2')
    await served.admin.gifts.setBalance('demo', 100000)
    const send = (token, order, requestId) =>
      encryptedSend(
        served.origin,
        'POST',
        '/app/gift/order/send',
        { orderId: order.id, giftId: '2', requestId, fundPassword: FUND_PASSWORD },
        bearer(token),
      ).then((answer) => answer.body)
    const unreviewed = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'REVIEW' })
    const reviewed = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'COMPLETED', rating: 5 })
    assert.equal((await send(buyer, unreviewed, 'g-0')).msg, '评价后才能给大神送礼物')
    assert.equal((await send(stranger, reviewed, 'g-0')).msg, '订单不存在')

    const before = await balance('demo')
    const first = await send(buyer, reviewed, 'order-1')
    assert.equal(first.code, 200, first.msg)
    assert.deepEqual((await send(buyer, reviewed, 'order-1')).data, first.data)
    assert.equal((await send(buyer, reviewed, 'order-2')).msg, '这一单已经送过礼物了')
    assert.equal(await balance('demo'), before - 600)
    const seen = (await detail(buyer, reviewed.id)).data
    assert.deepEqual([seen.giftName, seen.giftAmount], ['快乐水', '6.00'])
  })
})
