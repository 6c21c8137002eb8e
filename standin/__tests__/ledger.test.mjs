// The whole ledger after a table of money flows, read through the admin and public APIs:
// what the seeded accounts held plus what came in from outside (recharges, deposit and membership payments) equals what went
// out (withdrawals paid) plus what is held (balances, income accounts, withdrawals under
// way, escrow, deposits, and the platform's share by each order's and plan's terms), to
// the cent. A flow that pays anyone twice, or creates a deposit, breaks the equation.
import { serverTimeText } from '../wire.mjs'
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, encryptedSend, signIn, useStandin } from './support.mjs'

const served = useStandin()
const PASSWORD = '246810'
const ADULT_ID = '11010519491231002X'

async function call(method, path, token, body, encrypted = false) {
  if (encrypted) return (await encryptedSend(served.origin, method, path, body, bearer(token))).body
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: { ...bearer(token), ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  return response.json()
}
const data = (answer, what) => {
  assert.equal(answer.code, 200, `${what}: ${answer.msg}`)
  return answer.data
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token
const accountOf = async (username) => (await served.admin.state()).accounts.find((account) => account.username === username)
let ids = 0
const requestId = () => `${Date.now()}${String(++ids % 1000).padStart(3, '0')}`
const cents = (text) => Math.round(Number(text) * 100)

async function upload(token, type = 'image/png') {
  const form = new FormData()
  form.append('file', new Blob([new Uint8Array(16)], { type }), type === 'image/png' ? 'shot.png' : 'copy.pdf')
  return (await (await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(token), body: form })).json()).data.ossId
}

// Everything the flows share: who they are and what they made.
const world = { orders: [] }

async function act(token, id, action, extra = {}) {
  const order = data(await call('GET', `/app/service-orders/${id}`, token), 'order')
  return data(await call('POST', `/app/service-orders/${id}/actions`, token, { action, version: order.version, reason: '', ...extra }), action)
}
async function proof(token, id, proofKind) {
  const order = data(await call('GET', `/app/service-orders/${id}`, token), 'order')
  data(await call('POST', `/app/service-orders/${id}/proofs`, token, { proofKind, ossIds: [await upload(token)], version: order.version }), proofKind)
}
// demo orders the provider's 100.00 package and pays it from the balance.
async function paidOrder() {
  const { demo } = world.tokens
  const order = data(
    await call('POST', '/app/service-orders', demo, {
      authorizationId: world.item.authorizationId,
      packageTemplateId: world.item.packageTemplateId,
      zoneId: '11',
      requestId: requestId(),
    }),
    'create',
  )
  data(await call('POST', `/app/service-orders/${order.id}/pay`, demo, { requestId: requestId(), fundPassword: PASSWORD }, true), 'pay')
  world.orders.push(order.id)
  return order.id
}
// HR and the platform take demo2's contract to its deposit, which the payment service settles.
async function payDeposit(contractNo) {
  const { demo2 } = world.tokens
  const order = data(
    await call(
      'POST',
      `/app/provider/contracts/${contractNo}/deposit/pay-orders`,
      demo2,
      { payChannel: 'wechat', platform: 'pc', fundPassword: PASSWORD },
      true,
    ),
    'deposit order',
  )
  await served.admin.onboarding.settleOrder(order.orderNo)
}

const FLOWS = [
  [
    'pay',
    async () => {
      const { demo, provider } = world.tokens
      const recharge = data(await call('POST', '/app/wallet/recharge/create', demo, { amountCents: 50_000, payChannel: 'alipay', platform: 'pc' }), 'recharge')
      await served.admin.wallet.settleRecharge(recharge.orderNo)
      world.main = await paidOrder()
      await act(provider, world.main, 'ACCEPT')
    },
  ],
  [
    'split',
    async () => {
      const { provider, rival } = world.tokens
      const order = data(await call('GET', `/app/service-orders/${world.main}`, provider), 'order')
      data(await call('POST', `/app/order-splits/${world.main}`, provider, { version: order.version, percents: [50] }), 'split')
      data(await call('POST', `/app/order-splits/${world.main}/slots/1/share`, provider, { inviteePublicUserId: (await accountOf('rival')).imUserId }), 'share')
      data(await call('POST', `/app/order-splits/${world.main}/slots/1/accept`, rival, {}), 'accept')
    },
  ],
  [
    'settle',
    async () => {
      const { demo, provider, rival } = world.tokens
      await act(provider, world.main, 'START')
      for (const token of [provider, rival]) {
        await proof(token, world.main, 'START')
        await proof(token, world.main, 'END')
      }
      await act(provider, world.main, 'SUBMIT')
      await act(demo, world.main, 'CONFIRM')
    },
  ],
  [
    'after-sale',
    async () => {
      data(await call('POST', `/app/service-orders/${world.main}/disputes`, world.tokens.demo, { reason: '服务没有达到约定' }), 'after-sale')
      await served.admin.orders.decideDispute(world.main, { status: 'RESOLVED', buyerRefundCents: 6000, providerSettlementCents: 4000 })
    },
  ],
  [
    'refund',
    async () => {
      const id = await paidOrder()
      await act(world.tokens.provider, id, 'REJECT')
    },
  ],
  [
    'deposit',
    async () => {
      const { demo2 } = world.tokens
      data(
        await call('POST', '/app/provider/onboarding/apply', demo2, {
          intents: [{ gameId: '3', serviceType: 'COACHING' }],
          requestId: requestId(),
          agreementAccepted: true,
        }),
        'apply',
      )
      await served.admin.onboarding.assign('demo2', 'hr')
      await served.admin.onboarding.hrAction('demo2', 'hr', 'START_COMMUNICATION')
      const hrCopy = await upload(await tokenOf('hr'), 'application/pdf')
      // A contract that runs out within the hour, renewed once it has.
      const endTime = serverTimeText(Date.now() + 3600 * 1000)
      const { contractNo } = await served.admin.onboarding.createContract('demo2', 'hr', {
        startTime: '2026-01-01 00:00:00',
        endTime,
        attachmentOssIds: [hrCopy],
      })
      const signing = data(await call('GET', '/app/provider/onboarding/contract', demo2), 'contract')
      data(
        await call('PUT', `/app/provider/onboarding/contract/${signing.id}/applicant-copy`, demo2, {
          attachmentOssIds: [await upload(demo2)],
          version: signing.version,
        }),
        'copy',
      )
      await served.admin.onboarding.verify(contractNo, true)
      await payDeposit(contractNo)
      world.contractNo = contractNo
    },
  ],
  [
    'renewal',
    async () => {
      await served.admin.shiftClock(2 * 3600 * 1000)
      world.tokens = Object.fromEntries(await Promise.all(Object.keys(world.tokens).map(async (name) => [name, await tokenOf(name)])))
      const { demo2 } = world.tokens
      data(await call('POST', '/app/provider/contract/renewal-request', demo2, { requestId: requestId(), contractNo: world.contractNo }), 'renewal')
      // Asked for now, a refund of the expired contract's deposit would be paid by the
      // platform later as well: the books show whether that deposit then leaves twice.
      const refund = await call('POST', `/app/provider/contracts/${world.contractNo}/deposit/refund`, demo2, { requestId: requestId(), reason: '' })
      const renewal = data(await call('GET', '/app/provider/contract/renewal-signing', demo2), 'renewal signing')
      data(
        await call('PUT', `/app/provider/contract/renewal/${renewal.id}/applicant-copy`, demo2, {
          attachmentOssIds: [await upload(demo2)],
          version: renewal.version,
        }),
        'renewal copy',
      )
      await served.admin.onboarding.staffCopies(renewal.contractNo, [await upload(await tokenOf('hr'), 'application/pdf')])
      await served.admin.onboarding.setDeposit(80_000)
      await served.admin.onboarding.verify(renewal.contractNo, true)
      // The renewal takes the 500.00 held over; the 300.00 more comes in.
      await payDeposit(renewal.contractNo)
      if (refund.code === 200) await served.admin.onboarding.decideRefund(world.contractNo, 'APPROVED')
    },
  ],
  [
    'transfer',
    async () => {
      data(
        await call('POST', '/app/wallet/income/transfer', world.tokens.provider, { amountCents: 1500, requestId: requestId(), fundPassword: PASSWORD }, true),
        'transfer',
      )
    },
  ],
  [
    'membership',
    async () => {
      const { provider } = world.tokens
      const byBalance = data(
        await call('POST', '/app/member/pay/order/create', provider, { planId: '101', payChannel: 'balance', platform: 'pc' }, true),
        'member order',
      )
      data(await call('POST', '/app/member/pay/order/balance', provider, { orderNo: byBalance.orderNo, fundPassword: PASSWORD }, true), 'member balance pay')
      const byQr = data(
        await call('POST', '/app/member/pay/order/create', provider, { planId: '201', payChannel: 'wechat', platform: 'pc' }, true),
        'member QR order',
      )
      await served.admin.membership.settle(byQr.orderNo)
    },
  ],
  [
    'withdrawal',
    async () => {
      const { rival } = world.tokens
      data(
        await call(
          'POST',
          '/app/wallet/payout/accounts',
          rival,
          { channel: 'bank', accountNo: '6222020200112233445', accountName: '张三', bankName: '中国银行', fundPassword: PASSWORD, isDefault: true },
          true,
        ),
        'card',
      )
      const [card] = data(await call('GET', '/app/wallet/payout/accounts', rival), 'cards')
      const apply = (amountCents) =>
        call(
          'POST',
          '/app/wallet/withdraw/apply',
          rival,
          { amountCents, payoutAccountId: card.id, fundPassword: PASSWORD, taxNoticeAccepted: true, requestId: requestId() },
          true,
        )
      const paid = data(await apply(1000), 'withdraw')
      await served.admin.wallet.decideWithdrawal(paid.withdrawNo, 'paid')
      // One more is still under way when the books are read.
      data(await apply(1000), 'withdraw again')
    },
  ],
]

// { in, out, held } in cents, from what the operator and the payment service read.
async function books() {
  const { accounts } = await served.admin.state()
  const sum = (list, of) => list.reduce((total, item) => total + of(item), 0)
  const totals = { in: 0, out: 0, held: 0 }
  for (const { username } of accounts) {
    const wallet = await served.admin.wallet.state(username)
    const recharges = await served.admin.wallet.recharges(username)
    const onboarding = await served.admin.onboarding.state(username)
    const membership = await served.admin.membership.state(username)
    const paidMember = membership.orders.filter((order) => order.status === 'paid')
    totals.in += sum(
      recharges.filter((order) => order.status === 'paid'),
      (order) => order.amountCents,
    )
    totals.in += sum(
      onboarding.orders.filter((order) => order.status === 'paid'),
      (order) => order.amountCents,
    )
    totals.in += sum(
      paidMember.filter((order) => order.payChannel !== 'balance'),
      (order) => order.amountCents,
    )
    totals.out += sum(
      wallet.withdrawals.filter((record) => record.status === '2'),
      (record) => record.amountCents,
    )
    totals.held += wallet.balanceCents + wallet.income.totalCents
    totals.held += sum(
      wallet.withdrawals.filter((record) => record.status === '0' || record.status === '1'),
      (record) => record.amountCents,
    )
    totals.held += sum(onboarding.contracts, (contract) => sum(contract.scopes, (scope) => scope.heldCents))
    // The platform keeps a plan's whole price.
    totals.held += sum(paidMember, (order) => order.amountCents)
  }
  for (const id of world.orders) {
    const order = await served.admin.orders.get(id)
    totals.held += order.escrowCents
    // The platform keeps what the buyer finally paid beyond the provider side's income by
    // the order's terms: the decided settlement once a dispute was resolved.
    const resolved = order.dispute?.status === 'RESOLVED'
    if (order.settled || resolved) {
      const providerSide = resolved ? cents(order.dispute.providerSettlementAmount) : order.providerIncomeCents
      totals.held += order.totalCents - order.refundedCents - providerSide
    }
  }
  return totals
}

describe('the ledger', () => {
  it('holds every cent that came in and did not go out, after every kind of money flow', async () => {
    await served.admin.setAppSettings({ features: { walletEnabled: true } })
    await served.admin.seed({ accounts: [{ username: 'rival', nickname: '阿岚', phonenumber: '13800000301' }] })
    await served.admin.market.addProviders([
      { username: 'provider', packages: [{ gameId: '1', serviceType: 'COMPANION', priceCents: 10_000, zoneIds: ['11'] }] },
      { username: 'rival', displayName: '阿岚', packages: [{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] }] },
    ])
    await served.admin.workspace.setProvider('rival', true)
    for (const username of ['demo', 'provider', 'demo2']) {
      await served.admin.setAccountSecurity(username, { wallet: { walletStatus: '3', kycStatus: '1' }, fundPassword: PASSWORD })
    }
    await served.admin.onboarding.setEntitlement('demo2', { maxGames: 2, maxServicesPerGame: 2 })
    world.tokens = Object.fromEntries(await Promise.all(['demo', 'demo2', 'provider', 'rival'].map(async (name) => [name, await tokenOf(name)])))
    // rival verifies their identity for real: a bank card needs the verified name.
    data(await call('POST', '/app/wallet/open', world.tokens.rival, {}, true), 'open')
    await served.admin.setAccountSecurity('rival', { wallet: { kycPhotoRequired: false }, fundPassword: PASSWORD })
    assert.equal(data(await call('POST', '/app/wallet/kyc/submit', world.tokens.rival, { realName: '张三', idCard: ADULT_ID }, true), 'kyc').status, '1')
    ;[world.item] = data(await call('GET', `/app/providers/${(await accountOf('provider')).id}`, world.tokens.demo), 'provider').packages

    // What the seeded accounts hold already counts as come in.
    const opening = await books()
    assert.deepEqual([opening.in, opening.out], [0, 0])
    for (const [name, flow] of FLOWS) {
      await flow()
      const totals = await books()
      assert.equal(opening.held + totals.in, totals.out + totals.held, `after ${name}: in ${totals.in}, out ${totals.out}, held ${totals.held}`)
    }
    const totals = await books()
    assert.deepEqual([totals.in, totals.out], [50_000 + 50_000 + 30_000 + 6800, 1000])
  })
})
