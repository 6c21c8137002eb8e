// Split plans: share validation, the owner's and invitees' rights, sharing only to
// providers of the order's direction (the card skipped when blocked), START and SUBMIT
// waiting for the members, settlement in whole cents adding up to the income, leaving
// before the start, the stalled reclaim on the service clock and the cards' states.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, signIn, useStandin } from './support.mjs'

const STARTED = Date.UTC(2026, 11, 15, 4, 0, 0)
const served = useStandin({ now: () => STARTED })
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

// The seeded provider owns the orders; "rival" and "third" serve game 1 companion too,
// "coach" only coaching.
async function providers() {
  await served.admin.seed({
    accounts: [
      { username: 'rival', nickname: '阿岚' },
      { username: 'third', nickname: '小北' },
      { username: 'coach', nickname: '教练' },
    ],
  })
  const companion = { gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] }
  await served.admin.market.addProviders([
    { username: 'provider', packages: [companion] },
    { username: 'rival', displayName: '阿岚', packages: [companion] },
    { username: 'third', displayName: '小北', packages: [companion] },
    { username: 'coach', packages: [{ ...companion, serviceType: 'COACHING' }] },
  ])
}
const orderEntry = (extra = {}) => ({
  buyer: 'demo',
  provider: 'provider',
  status: 'ACCEPTED',
  gameId: '1',
  serviceType: 'COMPANION',
  orderKind: 'COMPANION',
  totalCents: 20000,
  providerIncomeCents: 10001,
  paidOutside: true,
  ...extra,
})
const orderOf = async (token, id) => (await call('GET', `/app/service-orders/${id}`, token)).data
const split = async (token, id, percents) => call('POST', `/app/order-splits/${id}`, token, { version: (await orderOf(token, id)).version, percents })
const slotCall = (token, id, slotNo, action, body) => call('POST', `/app/order-splits/${id}/slots/${slotNo}/${action}`, token, body)
const share = async (token, id, slotNo, username) => slotCall(token, id, slotNo, 'share', { inviteePublicUserId: (await accountOf(username)).imUserId })

async function upload(token) {
  const form = new FormData()
  form.append('file', new Blob([new Uint8Array(16)], { type: 'image/png' }), 'shot.png')
  return (await (await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(token), body: form })).json()).data.ossId
}
async function proof(token, id, proofKind) {
  const order = await orderOf(token, id)
  const answer = await call('POST', `/app/service-orders/${id}/proofs`, token, { proofKind, ossIds: [await upload(token)], version: order.version })
  assert.equal(answer.code, 200, `${proofKind}: ${answer.msg}`)
}
async function action(token, id, name) {
  const order = await orderOf(token, id)
  return call('POST', `/app/service-orders/${id}/actions`, token, { action: name, version: order.version, reason: '' })
}

describe('planning', () => {
  it('keeps each share within 1–98 with the owner keeping 1, and the parts within maxParts', async () => {
    const owner = await tokenOf('provider')
    const cases = [
      [{}, [33, 33], 200, 34],
      [{}, [50, 49], 200, 1],
      [{}, [50, 50], 400, '每份比例需在 1%~98% 之间，且你自己至少留 1%'],
      [{}, [99], 400, '每份比例需在 1%~98% 之间，且你自己至少留 1%'],
      [{}, [98], 200, 2],
      [{}, [0, 10], 400, '每份比例需在 1%~98% 之间，且你自己至少留 1%'],
      [{ maxParts: 0 }, [1, 1, 1, 1], 200, 96],
      [{ maxParts: 0 }, [1, 1, 1, 1, 1], 400, '含你自己最多拆成 5 份'],
      [{ maxParts: 3 }, [1, 1, 1], 400, '含你自己最多拆成 3 份'],
    ]
    const ids = await served.admin.orders.createMany(cases.map(() => orderEntry()))
    for (const [i, [settings, percents, code, expected]] of cases.entries()) {
      await served.admin.orders.setSettings({ maxParts: settings.maxParts ?? 0 })
      const answer = await split(owner, ids[i], percents)
      assert.equal(answer.code, code, `${percents}: ${answer.msg}`)
      if (code === 200) assert.equal(answer.data.ownerPercent, expected, `${percents}`)
      else assert.equal(answer.msg, expected, `${percents}`)
    }
  })

  it('adds one more share from the owner only within what they keep, and cancels the plan', async () => {
    const owner = await tokenOf('provider')
    const [id] = await served.admin.orders.createMany([orderEntry()])
    const plan = (await split(owner, id, [40, 55])).data
    assert.deepEqual([plan.ownerPercent, plan.canCreate, plan.maxParts], [5, true, 5])
    const add = async (percent) => call('POST', `/app/order-splits/${id}/slots`, owner, { version: (await orderOf(owner, id)).version, percent })
    assert.equal((await add(5)).msg, '比例需在 1%~4% 之间')
    const added = await add(4)
    assert.deepEqual(
      [added.data.ownerPercent, added.data.slots.map((slot) => [slot.slotNo, slot.percent, slot.status])],
      [
        1,
        [
          [1, 40, 'OPEN'],
          [2, 55, 'OPEN'],
          [3, 4, 'OPEN'],
        ],
      ],
    )
    assert.equal(added.data.canCreate, false)
    assert.equal((await add(1)).msg, '你自己剩下的比例不够再分了')
    assert.equal((await call('POST', `/app/order-splits/${id}/slots`, owner, { version: 1, percent: 1 })).code, 409)
    const cancelled = await call('POST', `/app/order-splits/${id}/cancel`, owner)
    assert.deepEqual([cancelled.code, cancelled.data.slots, cancelled.data.ownerPercent], [200, [], 100])
  })
})

describe('sharing and answering', () => {
  it('shares only from the owner to a provider of the direction, and lets only the invitee answer', async () => {
    await providers()
    const [owner, buyer, rival, third] = await Promise.all(['provider', 'demo', 'rival', 'third'].map(tokenOf))
    const [id] = await served.admin.orders.createMany([orderEntry()])
    await split(owner, id, [30, 30])
    const refusals = [
      ['the buyer cannot split', () => call('POST', `/app/order-splits/${id}/slots`, buyer, { version: 1, percent: 1 }), 403],
      ['the buyer cannot share', () => share(buyer, id, 1, 'rival'), 403],
      ['a provider of another direction is refused', () => share(owner, id, 1, 'coach'), 500],
      ['a player who is no provider is refused', () => share(owner, id, 1, 'demo2'), 500],
      ['an uninvited provider cannot see the order', () => slotCall(third, id, 1, 'accept'), 404],
    ]
    for (const [name, run, code] of refusals) assert.equal((await run()).code, code, name)

    const shared = await share(owner, id, 1, 'rival')
    assert.equal(shared.code, 200, shared.msg)
    assert.deepEqual([shared.data.cardSent, shared.data.invitee.nickname, shared.data.plan.slots[0].status], [true, '阿岚', 'INVITED'])
    const [rivalAccount, ownerAccount] = [await accountOf('rival'), await accountOf('provider')]
    const [message] = await served.admin.chat.messages(rivalAccount.imUserId, `C2C${ownerAccount.imUserId}`)
    const card = JSON.parse(message.payload.data).data
    assert.deepEqual([card.slotNo, card.percent, card.estimate, card.invitee], [1, '30', '30.00', rivalAccount.imUserId])
    // In the owner's name, vouched for by the service: the client shows no card a user wrote.
    assert.deepEqual([message.from, message.modifier], [ownerAccount.imUserId, 'administrator'])

    // The invitee sees the order as a member; the owner or another member cannot answer for them.
    assert.equal((await orderOf(rival, id)).viewerRole, 'MEMBER')
    assert.equal((await slotCall(owner, id, 1, 'accept')).code, 403)
    assert.equal((await share(rival, id, 2, 'third')).code, 403, 'a member cannot share')
    await share(owner, id, 2, 'third')
    assert.equal((await slotCall(third, id, 1, 'accept')).code, 403, 'another invitee cannot answer this share')
    const accepted = await slotCall(rival, id, 1, 'accept')
    assert.deepEqual([accepted.data.viewerRole, accepted.data.viewerSlotNo, accepted.data.viewerSlotStatus], ['MEMBER', 1, 'ACCEPTED'])

    // An accepted share is neither handed on nor reclaimed; an invited one comes back.
    assert.equal((await share(owner, id, 1, 'third')).msg, '已接受的成员不能换人')
    assert.equal((await slotCall(owner, id, 1, 'reclaim')).code, 500)
    const states = async (token) =>
      (
        await call('POST', '/app/order-splits/card-states', token, {
          cards: [
            { orderId: id, slotNo: 1, invitee: rivalAccount.imUserId },
            { orderId: id, slotNo: 2, invitee: (await accountOf('third')).imUserId },
            { orderId: id, slotNo: 2, invitee: rivalAccount.imUserId },
          ],
        })
      ).data.map((entry) => entry.state)
    assert.deepEqual(await states(owner), ['ACCEPTED', 'PENDING', 'INVALID'])
    assert.deepEqual(await states(buyer), ['INVALID', 'INVALID', 'INVALID'])
    const reclaimed = await slotCall(owner, id, 2, 'reclaim')
    assert.deepEqual([reclaimed.data.slots[1].status, reclaimed.data.slots[1].member], ['OPEN', null])
    assert.deepEqual(await states(owner), ['ACCEPTED', 'INVALID', 'INVALID'])
  })

  it('skips the card when the invitee blocked the owner', async () => {
    await providers()
    const owner = await tokenOf('provider')
    const [id] = await served.admin.orders.createMany([orderEntry()])
    await split(owner, id, [30])
    await served.admin.chat.relation((await accountOf('rival')).imUserId, 'blacklist', [(await accountOf('provider')).imUserId])
    const shared = await share(owner, id, 1, 'rival')
    assert.deepEqual([shared.code, shared.data.cardSent, shared.data.plan.slots[0].status], [200, false, 'INVITED'])
  })

  it('lets a member leave before the start only', async () => {
    await providers()
    const [owner, rival] = await Promise.all(['provider', 'rival'].map(tokenOf))
    const [id] = await served.admin.orders.createMany([orderEntry()])
    await split(owner, id, [30])
    await share(owner, id, 1, 'rival')
    await slotCall(rival, id, 1, 'accept')
    const left = await slotCall(rival, id, 1, 'reject')
    assert.equal(left.code, 200, left.msg)
    assert.equal(left.data, null, 'once out, the plan is no longer theirs to see')
    assert.equal((await orderOf(owner, id)).split.slots[0].status, 'OPEN')
    await share(owner, id, 1, 'rival')
    await slotCall(rival, id, 1, 'accept')
    assert.equal((await action(owner, id, 'START')).code, 200)
    assert.equal((await slotCall(rival, id, 1, 'reject')).msg, '开始服务后不能再退出分份')
  })
})

describe('service and settlement', () => {
  it('starts when all accepted, submits when every proof is in, and settles 100.01 in three parts to the cent', async () => {
    await providers()
    const [owner, buyer, rival, third] = await Promise.all(['provider', 'demo', 'rival', 'third'].map(tokenOf))
    const [id] = await served.admin.orders.createMany([orderEntry()])
    await split(owner, id, [33, 33])
    await share(owner, id, 1, 'rival')
    await share(owner, id, 2, 'third')
    await slotCall(rival, id, 1, 'accept')
    assert.equal((await action(owner, id, 'START')).msg, '拆分的订单还有 1 份没被接受，全部接受后才能开始')
    await slotCall(third, id, 2, 'accept')
    assert.equal((await action(owner, id, 'START')).code, 200)
    for (const token of [owner, rival]) {
      await proof(token, id, 'START')
      await proof(token, id, 'END')
    }
    assert.equal((await action(owner, id, 'SUBMIT')).msg, '等「小北」上传开始和完单截图后才能结单')
    assert.equal((await orderOf(third, id)).split.viewerProofDone, false)
    await proof(third, id, 'START')
    await proof(third, id, 'END')
    assert.equal((await orderOf(third, id)).split.viewerProofDone, true)
    assert.equal((await action(owner, id, 'SUBMIT')).code, 200)
    assert.equal((await action(buyer, id, 'CONFIRM')).code, 200)

    const settled = await served.admin.splits.get(id)
    const shares = settled.slots.map((slot) => slot.amountCents)
    assert.deepEqual(shares, [3300, 3300])
    assert.equal(settled.ownerCents, 3401)
    assert.equal(settled.ownerCents + shares[0] + shares[1], 10001)
    const incomes = await Promise.all(['provider', 'rival', 'third'].map(async (name) => (await served.admin.wallet.state(name)).income.totalCents))
    assert.deepEqual(incomes, [3401, 3300, 3300])
    assert.equal((await orderOf(rival, id)).settledAmount, '33.00')
    assert.equal((await orderOf(owner, id)).settledAmount, '34.01')
    assert.deepEqual(
      (await orderOf(buyer, id)).splitPartners.map((partner) => partner.nickname),
      ['阿岚', '小北'],
    )
    const [card] = (
      await call('POST', '/app/order-splits/card-states', owner, { cards: [{ orderId: id, slotNo: 1, invitee: (await accountOf('rival')).imUserId }] })
    ).data
    assert.equal(card.state, 'ORDER_CLOSED')
  })

  // An after-sale decision shares the decided settlement as the settlement did: a member's
  // share is never paid a second time beside the owner's.
  it('shares an after-sale decision out among the owner and the members, paying out no more than the buyer paid', async () => {
    const cases = [
      // [buyer refund, provider settlement, owner income, member income]
      [6000, 4000, 2000, 2000],
      [10_000, 0, 0, 0],
      [1000, 9000, 4500, 4500],
    ]
    for (const [refundCents, settlementCents, ownerCents, memberCents] of cases) {
      await served.admin.reset()
      await providers()
      await served.admin.gifts.setBalance('demo', 10_000)
      const [owner, buyer, rival] = await Promise.all(['provider', 'demo', 'rival'].map(tokenOf))
      const [id] = await served.admin.orders.createMany([orderEntry({ totalCents: 10_000, providerIncomeCents: 8000, paidOutside: false })])
      await split(owner, id, [50])
      await share(owner, id, 1, 'rival')
      await slotCall(rival, id, 1, 'accept')
      assert.equal((await action(owner, id, 'START')).code, 200)
      for (const token of [owner, rival]) {
        await proof(token, id, 'START')
        await proof(token, id, 'END')
      }
      assert.equal((await action(owner, id, 'SUBMIT')).code, 200)
      assert.equal((await action(buyer, id, 'CONFIRM')).code, 200)
      const afterSale = await call('POST', `/app/service-orders/${id}/disputes`, buyer, { reason: '服务没有达到约定' })
      assert.equal(afterSale.code, 200, afterSale.msg)
      await served.admin.orders.decideDispute(id, { status: 'RESOLVED', buyerRefundCents: refundCents, providerSettlementCents: settlementCents })

      const incomes = await Promise.all(['provider', 'rival'].map(async (name) => (await served.admin.wallet.state(name)).income.totalCents))
      const refunded = await served.admin.gifts.balance('demo')
      const label = `refund ${refundCents}`
      assert.deepEqual(incomes, [ownerCents, memberCents], label)
      assert.equal(refunded + incomes[0] + incomes[1], refundCents + settlementCents, label)
      assert.equal((await orderOf(rival, id)).settledAmount, (memberCents / 100).toFixed(2), label)
    }
  })

  it('allows the stalled reclaim only after proofTimeoutHours without a start proof', async () => {
    await providers()
    await served.admin.orders.setSettings({ proofTimeoutHours: 2 })
    const [owner, rival, third] = await Promise.all(['provider', 'rival', 'third'].map(tokenOf))
    const [id] = await served.admin.orders.createMany([orderEntry()])
    await split(owner, id, [20, 30])
    await share(owner, id, 1, 'rival')
    await share(owner, id, 2, 'third')
    await slotCall(rival, id, 1, 'accept')
    await slotCall(third, id, 2, 'accept')
    await proof(third, id, 'START')
    await served.admin.shiftClock(2 * HOUR - 1000)
    const early = await slotCall(owner, id, 1, 'reclaim-stalled')
    assert.equal(early.msg, '对方还没超时，暂时不能收回这一份')
    const before = (await orderOf(await tokenOf('provider'), id)).split
    assert.deepEqual(
      before.slots.map((slot) => [slot.stalledReclaimable, Boolean(slot.stalledReclaimableAt)]),
      [
        [false, true],
        [false, false],
      ],
    )
    await served.admin.shiftClock(1000)
    const fresh = await tokenOf('provider')
    assert.equal((await slotCall(fresh, id, 2, 'reclaim-stalled')).code, 500, 'a member with a start proof stays')
    const reclaimed = await slotCall(fresh, id, 1, 'reclaim-stalled')
    assert.equal(reclaimed.code, 200, reclaimed.msg)
    assert.deepEqual([reclaimed.data.ownerPercent, reclaimed.data.slots.map((slot) => slot.slotNo)], [70, [2]])
    assert.equal((await call('GET', `/app/service-orders/${id}`, await tokenOf('rival'))).code, 404, 'the reclaimed member no longer sees the order')
  })
})
