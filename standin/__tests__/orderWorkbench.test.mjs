// The order staff's calls: refused without the role, limited to the caller's charge and
// scope, dispatch orders assigned to an available staff member and published by the clock,
// freezing that pauses auto-confirm, recorded orders (unique outside number, once per
// request id, no balance moved), cancel refunds, and the commission and referral reward
// paid in whole cents once an order, by its settlement or a dispute's decision before it,
// the reward withheld while the referrer's wallet is frozen. The clock stands still unless
// a test moves it.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { signInChat } from './chatClient.mjs'
import { bearer, recordedOrderBody, signIn, useStandin } from './support.mjs'

const STARTED = Date.UTC(2026, 11, 15, 4, 0, 0)
const served = useStandin({ now: () => STARTED })
const MINUTE = 60 * 1000
const HOUR = 60 * MINUTE

async function call(method, path, token, body) {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: { ...bearer(token), ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  return response.json()
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token
const dispatchOrder = (extra = {}) => served.admin.orders.create({ buyer: 'demo', status: 'PENDING_DISPATCH', gameId: '1', serviceType: 'COMPANION', ...extra })
const recordBody = recordedOrderBody

describe('order workbench', () => {
  it('answers 403 on every staff route to an account without the role', async () => {
    const order = await dispatchOrder()
    const demo = await tokenOf('demo')
    const routes = [
      ['GET', '/app/staff/order/me'],
      ['GET', '/app/staff/order/summary'],
      ['GET', '/app/staff/order/orders?pageNum=1&pageSize=20'],
      ['GET', `/app/staff/order/orders/${order.id}`],
      ['POST', `/app/staff/order/orders/${order.id}/publish`, {}],
      ['GET', `/app/staff/order/orders/${order.id}/im-target`],
      ['POST', `/app/staff/order/orders/${order.id}/freeze`, { reason: 'x' }],
      ['POST', `/app/staff/order/orders/${order.id}/unfreeze`, { reason: 'x' }],
      ['POST', `/app/staff/order/orders/${order.id}/cancel`, { reason: 'x' }],
      ['POST', `/app/staff/order/orders/${order.id}/external-refund`, {}],
      ['GET', '/app/staff/order/options'],
      ['GET', '/app/staff/order/buyer-lookup?account=demo'],
      ['GET', '/app/staff/order/external-check?externalOrderNo=TB-1'],
      ['POST', '/app/staff/order/orders', recordBody()],
      ['PUT', '/app/staff/order/work-status', { workStatus: 'BUSY', version: 1 }],
      ['PUT', '/app/staff/order/welcome-message', { mode: 'PLATFORM', version: 1 }],
      ['PUT', '/app/staff/order/offline-reply', { mode: 'PLATFORM', version: 1 }],
    ]
    for (const [method, path, body] of routes) assert.equal((await call(method, path, demo, body)).code, 403, `${method} ${path}`)
    assert.equal((await served.admin.orders.get(order.id)).status, 'PENDING_DISPATCH')
    // The role taken away mid-session refuses from the next call on.
    const staff = await tokenOf('staff')
    assert.equal((await call('GET', '/app/staff/order/me', staff)).code, 200)
    await served.admin.workspace.setRole('staff', 'ORDER_SERVICE', false)
    assert.equal((await call('GET', '/app/staff/order/me', staff)).code, 403)
  })

  it('assigns dispatch orders to an available staff member in scope and shows each only their charge', async () => {
    await served.admin.workspace.setRole('demo2', 'ORDER_SERVICE', true)
    // demo2 serves only game 2; staff is busy at first.
    await served.admin.workbench.setStaff('demo2', { scopes: [{ gameId: '2', serviceType: 'COMPANION' }] })
    await served.admin.workbench.setStaff('staff', { workStatus: 'BUSY' })
    const unassigned = await dispatchOrder()
    await served.admin.workbench.setStaff('staff', { workStatus: 'AVAILABLE' })
    const mine = await dispatchOrder()
    const theirs = await dispatchOrder({ gameId: '2', zoneId: '21' })
    const [staff, other] = [await tokenOf('staff'), await tokenOf('demo2')]

    const listOf = async (token, query = '') => (await call('GET', `/app/staff/order/orders?pageNum=1&pageSize=20${query}`, token)).data
    const staffList = await listOf(staff)
    assert.deepEqual(
      staffList.rows.map((row) => row.id),
      [mine.id],
    )
    assert.equal(staffList.total, 1)
    assert.deepEqual(
      (await listOf(other)).rows.map((row) => row.id),
      [theirs.id],
    )
    assert.equal((await listOf(staff, '&status=HALL_OPEN')).total, 0)
    for (const id of [unassigned.id, theirs.id]) assert.equal((await call('GET', `/app/staff/order/orders/${id}`, staff)).code, 404)
    assert.equal((await call('POST', `/app/staff/order/orders/${theirs.id}/publish`, staff, {})).code, 404)

    const detail = (await call('GET', `/app/staff/order/orders/${mine.id}`, staff)).data
    assert.equal(detail.status, 'PENDING_DISPATCH')
    assert.equal(detail.csDispatchDeadline, '2026-12-15 12:30:00')
    assert.equal(detail.buyerNickname, '演示玩家')
    const me = (await call('GET', '/app/staff/order/me', staff)).data
    assert.equal(me.activeTaskCount, 1)
  })

  it('publishes at the dispatch deadline on the clock and counts staff publishes as first handling', async () => {
    const early = await dispatchOrder()
    const late = await dispatchOrder()
    const staff = await tokenOf('staff')
    await served.admin.shiftClock(90 * 1000)
    const published = await call('POST', `/app/staff/order/orders/${early.id}/publish`, staff, {})
    assert.equal(published.code, 200, published.msg)
    assert.equal(published.data.status, 'HALL_OPEN')
    assert.equal((await call('POST', `/app/staff/order/orders/${early.id}/publish`, staff, {})).code, 500)

    await served.admin.shiftClock(28 * MINUTE)
    assert.equal((await served.admin.orders.get(late.id)).status, 'PENDING_DISPATCH')
    await served.admin.shiftClock(MINUTE)
    const system = await served.admin.orders.get(late.id)
    assert.equal(system.status, 'HALL_OPEN')
    assert.equal(system.events.at(-1).title, '超时未发布，系统已代发布到接单大厅')
    const summary = (await call('GET', '/app/staff/order/summary', staff)).data
    assert.deepEqual(
      [
        summary.hallOpenCount,
        summary.pendingDispatchCount,
        summary.averageFirstHandlingSeconds30d,
        summary.firstHandlingSampleCount30d,
        summary.dispatchTimeoutCount30d,
      ],
      [2, 0, 90, 1, 1],
    )
  })

  it("shows a split order's plan to staff as the owner's line and one line per share, amounts to the cent", async () => {
    const order = await served.admin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      staff: 'staff',
      status: 'ACCEPTED',
      gameId: '1',
      serviceType: 'COMPANION',
      providerIncomeCents: 10001,
      paidOutside: true,
    })
    const [owner, staff] = [await tokenOf('provider'), await tokenOf('staff')]
    const { version } = (await call('GET', `/app/service-orders/${order.id}`, owner)).data
    assert.equal((await call('POST', `/app/order-splits/${order.id}`, owner, { version, percents: [33, 33] })).code, 200)
    const { split } = (await call('GET', `/app/staff/order/orders/${order.id}`, staff)).data
    assert.equal(split.allAccepted, false)
    assert.deepEqual(
      split.members.map(({ slotNo, owner: isOwner, status, percent, amount }) => [slotNo, isOwner, status, percent, amount]),
      [
        [null, true, 'ACCEPTED', 34, '34.01'],
        [1, false, 'OPEN', 33, '33.00'],
        [2, false, 'OPEN', 33, '33.00'],
      ],
    )
  })

  it('freezing a submitted order pauses its auto-confirm until it is unfrozen', async () => {
    const order = await served.admin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      staff: 'staff',
      status: 'SUBMITTED',
      gameId: '1',
      serviceType: 'COMPANION',
      paidOutside: true,
    })
    const staff = await tokenOf('staff')
    assert.equal((await call('POST', `/app/staff/order/orders/${order.id}/freeze`, staff, { reason: '' })).code, 400)
    const frozen = await call('POST', `/app/staff/order/orders/${order.id}/freeze`, staff, { reason: '买家反馈账号异常' })
    assert.equal(frozen.data.frozen, '1')
    await served.admin.shiftClock(80 * HOUR)
    assert.equal((await served.admin.orders.get(order.id)).status, 'SUBMITTED')
    const unfrozen = await call('POST', `/app/staff/order/orders/${order.id}/unfreeze`, await tokenOf('staff'), { reason: '已核实' })
    assert.equal(unfrozen.code, 200, unfrozen.msg)
    // The 72 hours left when it was frozen run again from now.
    await served.admin.shiftClock(71 * HOUR)
    assert.equal((await served.admin.orders.get(order.id)).status, 'SUBMITTED')
    await served.admin.shiftClock(HOUR)
    assert.equal((await served.admin.orders.get(order.id)).status, 'REVIEW')
  })

  it('records outside orders into the hall once per request id with a unique outside number and no balance moved', async () => {
    await served.admin.gifts.setBalance('demo', 5000)
    const staff = await tokenOf('staff')
    const demoId = (await served.admin.state()).accounts.find((account) => account.username === 'demo').id
    const body = recordBody({ buyerUserId: demoId, externalBuyerRef: '' })
    const first = await call('POST', '/app/staff/order/orders', staff, body)
    assert.equal(first.code, 200, first.msg)
    assert.match(first.data, /^SO\d+/)
    // The same request again answers the same order; the id with another body is refused.
    assert.deepEqual((await call('POST', '/app/staff/order/orders', staff, body)).data, first.data)
    assert.equal((await call('POST', '/app/staff/order/orders', staff, { ...body, customAmount: '1.00' })).code, 409)
    const again = await call('POST', '/app/staff/order/orders', staff, recordBody())
    assert.deepEqual([again.code, again.msg], [500, '该订单号已录入过，请勿重复录单'])
    assert.deepEqual((await call('GET', '/app/staff/order/external-check?externalOrderNo=TB-1001', staff)).data, {
      used: true,
      message: '该订单号已录入过，请勿重复录单',
    })

    const rows = (await call('GET', '/app/staff/order/orders?pageNum=1&pageSize=20', staff)).data.rows
    assert.equal(rows.length, 1)
    assert.deepEqual([rows[0].status, rows[0].orderSource, rows[0].totalAmount, rows[0].cancellable], ['HALL_OPEN', 'EXTERNAL_CHANNEL', '88.80', true])
    assert.equal(await served.admin.gifts.balance('demo'), 5000)

    // Cancelled, its refund waits for the channel; the number may be recorded again.
    const cancelled = await call('POST', `/app/staff/order/orders/${rows[0].id}/cancel`, staff, { reason: '订单号录错' })
    assert.deepEqual([cancelled.data.status, cancelled.data.externalRefundPending], ['CANCELLED', true])
    assert.equal(await served.admin.gifts.balance('demo'), 5000)
    const refunded = await call('POST', `/app/staff/order/orders/${rows[0].id}/external-refund`, staff, { remark: 'TB 退款单 9' })
    assert.equal(refunded.data.externalRefundPending, false)
    assert.equal((await call('POST', `/app/staff/order/orders/${rows[0].id}/external-refund`, staff, {})).code, 500)
    assert.equal((await call('POST', '/app/staff/order/orders', staff, recordBody())).code, 200)
  })

  it('refuses recorded amounts outside the range and games outside the scope', async () => {
    const staff = await tokenOf('staff')
    await served.admin.workbench.setStaff('staff', { scopes: [{ gameId: '1', serviceType: 'COMPANION' }] })
    const cases = [
      [{ customAmount: '0.99' }, 400],
      [{ customAmount: '50000.01' }, 400],
      [{ customAmount: '12.345' }, 400],
      [{ gameId: '2', zoneId: '21' }, 403],
      [{ serviceType: 'COACHING' }, 403],
      [{ externalBuyerRef: '' }, 400],
      [{ custom: false, packageTemplateId: '999999' }, 500],
    ]
    for (const [extra, code] of cases) assert.equal((await call('POST', '/app/staff/order/orders', staff, recordBody(extra))).code, code, JSON.stringify(extra))
    const options = (await call('GET', '/app/staff/order/options?gameId=1&serviceType=COMPANION', staff)).data
    assert.deepEqual(options.games, [{ gameId: '1', gameName: '王者荣耀' }])
    assert.deepEqual(options.serviceTypes, ['COMPANION'])
    assert.deepEqual([options.customMinAmount, options.customMaxAmount], ['1.00', '50000.00'])
    const item = options.packages.find((entry) => entry.zoneIds.length === 0)
    const recorded = await call('POST', '/app/staff/order/orders', staff, recordBody({ custom: false, packageTemplateId: item.id }))
    assert.equal(recorded.code, 200, recorded.msg)
  })

  it('cancelling a balance-paid order in charge gives the money back to the balance', async () => {
    await served.admin.gifts.setBalance('demo', 5000)
    const order = await dispatchOrder({ orderSource: 'CS_ENTRY', totalCents: 1234 })
    assert.equal(await served.admin.gifts.balance('demo'), 3766)
    const staff = await tokenOf('staff')
    const cancelled = await call('POST', `/app/staff/order/orders/${order.id}/cancel`, staff, { reason: '买家要求' })
    assert.deepEqual([cancelled.data.status, cancelled.data.externalRefundPending], ['CANCELLED', false])
    assert.equal(await served.admin.gifts.balance('demo'), 5000)
    const home = await dispatchOrder({ orderSource: 'HOME_DISPATCH' })
    assert.equal((await call('POST', `/app/staff/order/orders/${home.id}/cancel`, staff, { reason: 'x' })).code, 500)
  })

  it('pays the staff commission and the referral reward in whole cents at settlement', async () => {
    await served.admin.workbench.setReferrer('demo', 'demo2')
    await served.admin.gifts.setBalance('demo', 5000)
    const order = await served.admin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      staff: 'staff',
      status: 'SUBMITTED',
      gameId: '1',
      serviceType: 'COMPANION',
      totalCents: 1999,
    })
    const buyer = await tokenOf('demo')
    const confirmed = await call('POST', `/app/service-orders/${order.id}/actions`, buyer, { action: 'CONFIRM', version: order.version })
    assert.equal(confirmed.code, 200, confirmed.msg)
    const flows = async (username) => (await served.admin.wallet.state(username)).flows.map((flow) => [flow.bizType, flow.changeCents])
    assert.deepEqual(await flows('staff'), [['provider_order_service_commission', 59]])
    assert.deepEqual(await flows('demo2'), [['provider_order_reward', 139]])
    // The referrer's page shows it: the overview and the invitee's row, in yuan.
    const referrer = await tokenOf('demo2')
    const overview = (await call('GET', '/app/referral/overview', referrer)).data
    assert.deepEqual([overview.invitedCount, overview.totalEarnings, overview.monthEarnings], [1, '1.39', '1.39'])
    const [row] = (await call('GET', '/app/referral/invitees?pageNum=1&pageSize=20', referrer)).data.rows
    assert.deepEqual([row.username, row.orderCount, row.contributedAmount], ['demo', 1, '1.39'])
  })

  it('pays the referrer on what a dispute decided before the settlement leaves paid, nothing for a whole refund', async () => {
    await served.admin.workbench.setReferrer('demo', 'demo2')
    await served.admin.gifts.setBalance('demo', 100_000)
    const rewards = async () => (await served.admin.wallet.state('demo2')).flows.map((flow) => [flow.bizType, flow.changeCents])
    const referrer = await tokenOf('demo2')
    // [refund, provider settlement, deposit penalty] of 100.00 -> the referrer's flows (7 %)
    const cases = [
      [[4000, 5000, 1000], [['provider_order_reward', 420]]],
      [[0, 9999, 1], [['provider_order_reward', 700]]],
      [[10000, 0, 0], []],
    ]
    for (const [[buyerRefundCents, providerSettlementCents, depositPenaltyCents], expected] of cases) {
      const before = await rewards()
      const order = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'DISPUTE', disputeFrom: 'IN_SERVICE', totalCents: 10000 })
      const decision = { status: 'RESOLVED', buyerRefundCents, providerSettlementCents, depositPenaltyCents }
      const decided = await served.admin.orders.decideDispute(order.id, decision)
      assert.equal(decided.status, buyerRefundCents === 10000 ? 'REFUNDED' : 'COMPLETED')
      // A second decision is refused and pays nothing again.
      await assert.rejects(served.admin.orders.decideDispute(order.id, decision), /409/)
      assert.deepEqual((await rewards()).slice(before.length), expected, `refund ${buyerRefundCents}`)
    }
    assert.equal((await call('GET', '/app/referral/overview', referrer)).data.totalEarnings, '11.20')
    const [row] = (await call('GET', '/app/referral/invitees?pageNum=1&pageSize=20', referrer)).data.rows
    assert.deepEqual([row.orderCount, row.contributedAmount], [2, '11.20'])
  })

  it('brings a settled reward to what an after-sale decision keeps, from the first referrer at the first rate', async () => {
    await served.admin.workbench.setReferrer('demo', 'demo2')
    await served.admin.gifts.setBalance('demo', 100_000)
    const buyer = await tokenOf('demo')
    const rewards = async (username) =>
      (await served.admin.wallet.state(username)).flows.filter((flow) => flow.bizType === 'provider_order_reward').map((flow) => flow.changeCents)
    const earnings = async (username) => (await call('GET', '/app/referral/overview', await tokenOf(username))).data.totalEarnings
    // Settled at 7 % of 100.00, then decided after the sale.
    async function settledThenDecided(buyerRefundCents) {
      const order = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'SUBMITTED', totalCents: 10000 })
      assert.equal((await call('POST', `/app/service-orders/${order.id}/actions`, buyer, { action: 'CONFIRM', version: order.version })).code, 200)
      const opened = await call('POST', `/app/service-orders/${order.id}/disputes`, buyer, { reason: '没打完', description: '', evidenceOssIds: [] })
      assert.equal(opened.code, 200, opened.msg)
      // Neither a new rate nor a new referrer changes what this order's reward is measured by.
      await served.admin.workbench.setSettings({ referralRateBasisPoints: 1000 })
      await served.admin.workbench.setReferrer('demo', 'staff')
      await served.admin.orders.decideDispute(order.id, { status: 'RESOLVED', buyerRefundCents, providerSettlementCents: 10000 - buyerRefundCents })
      await served.admin.workbench.setSettings({ referralRateBasisPoints: 700 })
      await served.admin.workbench.setReferrer('demo', 'demo2')
    }
    await settledThenDecided(2501)
    // 7 % of the 74.99 kept is 5.24: 1.76 of the 7.00 paid comes back.
    assert.deepEqual(await rewards('demo2'), [700, -176])
    await settledThenDecided(10000)
    assert.deepEqual(await rewards('demo2'), [700, -176, 700, -700])
    assert.deepEqual(await rewards('staff'), [], 'the later referrer is not charged')
    assert.equal(await earnings('demo2'), '5.24')
    const flow = (await served.admin.wallet.state('demo2')).flows.at(-1)
    assert.deepEqual([flow.bizType, flow.title], ['provider_order_reward', '推荐分成扣回'])
  })

  it('pays the staff commission once an order on what the buyer finally paid, whichever way it ends', async () => {
    await served.admin.gifts.setBalance('demo', 100_000)
    const buyer = await tokenOf('demo')
    const commissions = async () =>
      (await served.admin.wallet.state('staff')).flows.filter((flow) => flow.bizType === 'provider_order_service_commission').map((flow) => flow.changeCents)
    const disputed = () =>
      served.admin.orders.create({
        buyer: 'demo',
        provider: 'provider',
        staff: 'staff',
        status: 'DISPUTE',
        disputeFrom: 'SUBMITTED',
        gameId: '1',
        serviceType: 'COMPANION',
        totalCents: 10000,
      })
    // Decided before the settlement: [refund, provider settlement, deposit penalty] of 100.00 -> 3 % of what was kept.
    const cases = [
      [[4000, 5000, 1000], [180]],
      [[0, 9999, 1], [300]],
      [[10000, 0, 0], []],
    ]
    for (const [[buyerRefundCents, providerSettlementCents, depositPenaltyCents], expected] of cases) {
      const before = await commissions()
      const order = await disputed()
      const decision = { status: 'RESOLVED', buyerRefundCents, providerSettlementCents, depositPenaltyCents }
      await served.admin.orders.decideDispute(order.id, decision)
      await assert.rejects(served.admin.orders.decideDispute(order.id, decision), /409/)
      assert.deepEqual((await commissions()).slice(before.length), expected, `refund ${buyerRefundCents}`)
    }

    // A rejected dispute puts the order back; its settlement then pays, and an after-sale
    // decision on it pays nothing more, whatever the rate is by then.
    const before = await commissions()
    const order = await disputed()
    const restored = await served.admin.orders.decideDispute(order.id, { status: 'REJECTED', decisionReason: '证据不足' })
    assert.deepEqual((await commissions()).slice(before.length), [])
    const confirmed = await call('POST', `/app/service-orders/${order.id}/actions`, buyer, { action: 'CONFIRM', version: restored.version })
    assert.equal(confirmed.code, 200, confirmed.msg)
    const opened = await call('POST', `/app/service-orders/${order.id}/disputes`, buyer, { reason: '没打完', description: '', evidenceOssIds: [] })
    assert.equal(opened.code, 200, opened.msg)
    await served.admin.workbench.setSettings({ staffCommissionBasisPoints: 1000 })
    await served.admin.orders.decideDispute(order.id, { status: 'RESOLVED', buyerRefundCents: 2000, providerSettlementCents: 8000 })
    assert.deepEqual((await commissions()).slice(before.length), [300])
  })

  it("withholds the referral reward of an order that ends while the referrer's wallet is frozen, for good", async () => {
    await served.admin.workbench.setReferrer('demo', 'demo2')
    await served.admin.gifts.setBalance('demo', 100_000)
    const buyer = await tokenOf('demo')
    const rewards = async () =>
      (await served.admin.wallet.state('demo2')).flows.filter((flow) => flow.bizType === 'provider_order_reward').map((flow) => flow.changeCents)
    const freeze = (frozen) => served.admin.setAccountSecurity('demo2', { wallet: { walletStatus: frozen ? '4' : '3' } })
    const settle = async () => {
      const order = await served.admin.orders.create({ buyer: 'demo', provider: 'provider', status: 'SUBMITTED', totalCents: 10000 })
      const confirmed = await call('POST', `/app/service-orders/${order.id}/actions`, buyer, { action: 'CONFIRM', version: order.version })
      assert.equal(confirmed.code, 200, confirmed.msg)
      return order
    }
    const afterSale = async (order, buyerRefundCents) => {
      const opened = await call('POST', `/app/service-orders/${order.id}/disputes`, buyer, { reason: '没打完', description: '', evidenceOssIds: [] })
      assert.equal(opened.code, 200, opened.msg)
      await served.admin.orders.decideDispute(order.id, { status: 'RESOLVED', buyerRefundCents, providerSettlementCents: 10000 - buyerRefundCents })
    }

    const paidBefore = await settle()
    await freeze(true)
    const settledFrozen = await settle()
    const disputedFrozen = await served.admin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'DISPUTE',
      disputeFrom: 'IN_SERVICE',
      totalCents: 10000,
    })
    await served.admin.orders.decideDispute(disputedFrozen.id, { status: 'RESOLVED', buyerRefundCents: 5000, providerSettlementCents: 5000 })
    // Taking back what was paid before the freeze goes on.
    await afterSale(paidBefore, 5000)
    assert.deepEqual(await rewards(), [700, -350])
    await freeze(false)
    // A withheld order neither pays late nor takes back what it never paid.
    await afterSale(settledFrozen, 2000)
    await settle()
    assert.deepEqual(await rewards(), [700, -350, 700])
    const overview = (await call('GET', '/app/referral/overview', await tokenOf('demo2'))).data
    assert.equal(overview.totalEarnings, '10.50')
    const [row] = (await call('GET', '/app/referral/invitees?pageNum=1&pageSize=20', await tokenOf('demo2'))).data.rows
    assert.deepEqual([row.orderCount, row.contributedAmount], [2, '10.50'])
  })

  it('keeps one referrer per account: seeding moves the relation, and null ends it', async () => {
    await served.admin.referral.addInvitees('provider', [{ username: 'demo', contributedCents: 500 }])
    await served.admin.workbench.setReferrer('demo', 'demo2')
    const settle = async () => {
      const order = await served.admin.orders.create({
        buyer: 'demo',
        provider: 'provider',
        status: 'SUBMITTED',
        gameId: '1',
        serviceType: 'COMPANION',
        totalCents: 10000,
      })
      const confirmed = await call('POST', `/app/service-orders/${order.id}/actions`, await tokenOf('demo'), { action: 'CONFIRM', version: order.version })
      assert.equal(confirmed.code, 200, confirmed.msg)
    }
    await settle()
    const earnings = async (username) => (await call('GET', '/app/referral/overview', await tokenOf(username))).data
    // The seeded earnings stay with the first referrer; the new one is paid from now on.
    assert.deepEqual(
      [(await earnings('provider')).invitedCount, (await earnings('provider')).totalEarnings, (await earnings('demo2')).totalEarnings],
      [0, '5.00', '7.00'],
    )
    await served.admin.workbench.setReferrer('demo', null)
    await settle()
    assert.deepEqual([(await earnings('demo2')).invitedCount, (await earnings('demo2')).totalEarnings], [0, '7.00'])
  })

  it('replies for an offline staff member once per buyer a day', async () => {
    await served.admin.workbench.setStaff('staff', { workStatus: 'OFFLINE' })
    const { accounts } = await served.admin.state()
    const im = (name) => accounts.find((account) => account.username === name).imUserId
    const buyer = await signInChat(served.origin, served.admin, im('demo'))
    const send = (body) => buyer.call('sendMessage', { message: { to: im('staff'), conversationType: 'C2C', type: 'TIMTextElem', payload: { text: body } } })
    const held = async () => (await buyer.call('getMessageList', { conversationID: `C2C${im('staff')}` })).messageList.map((message) => message.payload.text)
    const replies = async () =>
      (await buyer.call('getMessageList', { conversationID: `C2C${im('staff')}` })).messageList
        .filter((message) => message.from === im('staff'))
        .map((message) => message.payload.text)
    // The typing signal while the first message is written is not answered: the reply follows the message.
    const typing = { to: im('staff'), conversationType: 'C2C', type: 'TIMCustomElem', payload: { data: 'typing' }, onlineUserOnly: true }
    await buyer.call('sendMessage', { message: typing })
    await send('在吗')
    await send('还在吗')
    assert.deepEqual(await held(), ['在吗', '客服暂时离线，上线后会第一时间回复您。', '还在吗'])
    assert.deepEqual(await replies(), ['客服暂时离线，上线后会第一时间回复您。'])
    await served.admin.shiftClock(24 * HOUR)
    await send('第二天了')
    assert.equal((await replies()).length, 2)
    buyer.close?.()
  })

  it('finds buyers by exact account or phone only and keeps versions on the profile', async () => {
    const staff = await tokenOf('staff')
    const lookup = async (account) => call('GET', `/app/staff/order/buyer-lookup?${new URLSearchParams({ account })}`, staff)
    assert.equal((await lookup('demo')).data.account, 'demo')
    assert.equal((await lookup('13800000001')).data.account, 'demo')
    for (const partial of ['dem', 'DEMO', '1380000000', '%', '.*'])
      assert.deepEqual([(await lookup(partial)).code, (await lookup(partial)).msg], [404, '未找到该账号'], partial)

    const profile = (await call('GET', '/app/staff/order/me', staff)).data
    assert.deepEqual([profile.workStatus, profile.effectiveWelcomeMessage], ['AVAILABLE', profile.platformWelcomeMessage])
    const busy = await call('PUT', '/app/staff/order/work-status', staff, { workStatus: 'BUSY', version: profile.version })
    assert.equal(busy.data.workStatus, 'BUSY')
    assert.equal((await call('PUT', '/app/staff/order/work-status', staff, { workStatus: 'OFFLINE', version: profile.version })).code, 409)
    assert.equal((await call('PUT', '/app/staff/order/welcome-message', staff, { mode: 'PERSONAL', message: ' ', version: busy.data.version })).code, 400)
    const own = await call('PUT', '/app/staff/order/welcome-message', staff, { mode: 'PERSONAL', message: '你好，我来跟进', version: busy.data.version })
    assert.equal(own.data.effectiveWelcomeMessage, '你好，我来跟进')
  })

  it('changes the offline reply on the current version only, within 500 characters, keeping the own text', async () => {
    const staff = await tokenOf('staff')
    const put = (body) => call('PUT', '/app/staff/order/offline-reply', staff, body)
    const { version } = (await call('GET', '/app/staff/order/me', staff)).data
    const refused = [
      [{ mode: 'PERSONAL', message: '稍后回复', version: version + 1 }, 409],
      [{ mode: 'PERSONAL', message: '回'.repeat(501), version }, 400],
      [{ mode: 'PERSONAL', message: '\n ', version }, 400],
      [{ mode: 'OWN', message: '稍后回复', version }, 400],
      [{ mode: 'PERSONAL', message: '稍后回复' }, 400],
    ]
    for (const [body, code] of refused) assert.equal((await put(body)).code, code, JSON.stringify(body).slice(0, 60))
    const own = await put({ mode: 'PERSONAL', message: ' 回'.repeat(250).trim(), version })
    assert.equal(own.code, 200, own.msg)
    assert.deepEqual([own.data.version, own.data.effectiveOfflineReply.length], [version + 1, 499])
    // Back to the platform's text: the own one stays for the next switch.
    const platform = (await put({ mode: 'PLATFORM', message: '', version: own.data.version })).data
    assert.deepEqual(
      [platform.offlineReplyMode, platform.effectiveOfflineReply, platform.offlineReplyMessage],
      ['PLATFORM', platform.platformOfflineReply, own.data.offlineReplyMessage],
    )
  })
})
