// Provider onboarding on the stand-in: eligibility in the capabilities answer, the
// application and contract machines driven by HR and the platform through the admin API,
// versions on every write, deposit payment orders that settle once (excess back to the
// income account), approval opening the provider identity, refunds taken once per request
// id, renewal, and only the caller's own records.
import { serverTimeText } from '../wire.mjs'
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, encryptedSend, signIn, useStandin } from './support.mjs'

const served = useStandin()
const PASSWORD = '246810'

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
const data = (answer) => {
  assert.equal(answer.code, 200, answer.msg)
  return answer.data
}
let ids = 0
const requestId = () => `${Date.now()}${String(++ids % 1000).padStart(3, '0')}`

// demo2, verified with an active wallet and a fund password, and a token.
async function applicant({ maxGames = 2, maxServicesPerGame = 2 } = {}) {
  await served.admin.setAccountSecurity('demo2', {
    wallet: { walletStatus: '3', kycStatus: '1' },
    fundPassword: PASSWORD,
  })
  await served.admin.setAppSettings({ features: { walletEnabled: true } })
  await served.admin.onboarding.setEntitlement('demo2', {
    maxGames,
    maxServicesPerGame,
  })
  return (await signIn(served.origin, 'demo2')).access_token
}

async function upload(token, name, type) {
  const form = new FormData()
  form.append('file', new Blob([Buffer.from('%PDF-1.4 contract')], { type }), name)
  const response = await fetch(`${served.origin}/app/resource/oss/upload`, {
    method: 'POST',
    headers: bearer(token),
    body: form,
  })
  return data(await response.json()).ossId
}

const TWO_DIRECTIONS = [
  { gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] },
  { gameId: '3', serviceType: 'COACHING' },
]

// Applied, assigned, in communication and with HR's contract and copies: answers the contract.
async function contracted(token, intents = TWO_DIRECTIONS, endTime = '2099-01-01 00:00:00') {
  data(
    await call('POST', '/app/provider/onboarding/apply', token, {
      intents,
      requestId: requestId(),
      agreementAccepted: true,
    }),
  )
  await served.admin.onboarding.assign('demo2', 'hr')
  await served.admin.onboarding.hrAction('demo2', 'hr', 'START_COMMUNICATION')
  const hrToken = (await signIn(served.origin, 'hr')).access_token
  const staffCopy = await upload(hrToken, 'hr.pdf', 'application/pdf')
  const { contractNo } = await served.admin.onboarding.createContract('demo2', 'hr', {
    startTime: '2026-01-01 00:00:00',
    endTime,
    attachmentOssIds: [staffCopy],
  })
  return {
    contractNo,
    signing: data(await call('GET', '/app/provider/onboarding/contract', token)),
  }
}

const payOrder = (token, contractNo, fundPassword = PASSWORD) =>
  encryptedSend(
    served.origin,
    'POST',
    `/app/provider/contracts/${contractNo}/deposit/pay-orders`,
    { payChannel: 'wechat', platform: 'pc', fundPassword },
    bearer(token),
  )

describe('eligibility', () => {
  it('answers the four fields with the capabilities, in the order of the refusals', async () => {
    const token = (await signIn(served.origin, 'demo2')).access_token
    const eligibility = async () => data(await call('GET', '/app/staff/capabilities', token))
    assert.deepEqual(
      { ...(await eligibility()), roles: undefined, capabilities: undefined },
      {
        staff: false,
        roles: undefined,
        capabilities: undefined,
        realNameVerified: false,
        walletActive: false,
        providerApplicationAllowed: false,
        providerApplicationBlockReason: '请先完成实名认证',
      },
    )
    await applicant()
    assert.equal((await eligibility()).providerApplicationAllowed, true)
    await served.admin.onboarding.block('demo2', '账号存在违规记录')
    assert.equal((await eligibility()).providerApplicationBlockReason, '账号存在违规记录')
    const hr = data(await call('GET', '/app/staff/capabilities', (await signIn(served.origin, 'hr')).access_token))
    assert.equal(hr.providerApplicationBlockReason, '平台客服不能申请成为大神')
  })
})

describe('applying', () => {
  it('keeps within the entitlement, checks zones, and takes a request id once', async () => {
    const token = await applicant({ maxGames: 1, maxServicesPerGame: 1 })
    const apply = (intents, id = requestId()) =>
      call('POST', '/app/provider/onboarding/apply', token, {
        intents,
        requestId: id,
        agreementAccepted: true,
      })
    const refusals = [
      [TWO_DIRECTIONS, '当前权益最多选择 1 个游戏'],
      [
        [
          { gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] },
          { gameId: '1', serviceType: 'COACHING', zoneIds: ['11'] },
        ],
        '每个游戏最多选择 1 个服务',
      ],
      [[{ gameId: '1', serviceType: 'COMPANION' }], '请选择区服'],
      [[{ gameId: '3', serviceType: 'COMPANION', zoneIds: ['11'] }], '该游戏没有区服'],
      [[{ gameId: '2', serviceType: 'COMPANION', zoneIds: ['11'] }], '区服不存在'],
    ]
    for (const [intents, msg] of refusals) assert.equal((await apply(intents)).msg, msg, JSON.stringify(intents))
    const id = requestId()
    const first = data(await apply([{ gameId: '3', serviceType: 'COACHING' }], id))
    assert.deepEqual(data(await apply([{ gameId: '3', serviceType: 'COACHING' }], id)), first)
    assert.equal((await apply([{ gameId: '3', serviceType: 'COMPANION' }], id)).code, 409)
    assert.equal((await apply([{ gameId: '3', serviceType: 'COMPANION' }])).msg, '已有进行中的入驻申请')
    const mine = data(await call('GET', '/app/provider/onboarding/me', token))
    assert.equal(mine.status, 'WAITING_ASSIGNMENT')
    assert.deepEqual(
      mine.intents.map((intent) => [intent.gameName, intent.serviceType, intent.reviewStatus]),
      [['英雄联盟', 'COACHING', 'PENDING']],
    )
  })

  it('cancels only with the version last seen', async () => {
    const token = await applicant()
    data(
      await call('POST', '/app/provider/onboarding/apply', token, {
        intents: TWO_DIRECTIONS,
        requestId: requestId(),
        agreementAccepted: true,
      }),
    )
    await served.admin.onboarding.assign('demo2', 'hr')
    assert.equal(
      (
        await call('PUT', '/app/provider/onboarding/cancel', token, {
          version: 1,
        })
      ).code,
      409,
    )
    const { version } = data(await call('GET', '/app/provider/onboarding/me', token))
    data(await call('PUT', '/app/provider/onboarding/cancel', token, { version }))
    const progress = data(await call('GET', '/app/provider/onboarding/me/progress', token))
    assert.deepEqual(
      progress.map((entry) => [entry.actionType, entry.toStatus]),
      [
        ['CANCEL', 'CANCELLED'],
        ['ASSIGN', 'ASSIGNED'],
        ['SUBMIT', 'WAITING_ASSIGNMENT'],
      ],
    )
    assert.equal(progress[0].content, '用户主动取消入驻申请')
  })
})

describe('the contract and the deposit', () => {
  it('goes from both copies to review, back on a rejection, and on to the deposit', async () => {
    const token = await applicant()
    const { contractNo, signing } = await contracted(token)
    assert.equal(signing.status, 'REQUESTED')
    const copy = await upload(token, 'mine.pdf', 'application/pdf')
    const put = (body) => call('PUT', `/app/provider/onboarding/contract/${signing.id}/applicant-copy`, token, body)
    assert.equal((await put({ attachmentOssIds: [copy], version: signing.version - 1 })).code, 409)
    const other = (await signIn(served.origin, 'demo')).access_token
    assert.equal(
      (await call('PUT', `/app/provider/onboarding/contract/${signing.id}/applicant-copy`, other, { attachmentOssIds: [copy], version: signing.version })).code,
      404,
    )
    data(await put({ attachmentOssIds: [copy], version: signing.version }))
    assert.equal(data(await call('GET', '/app/provider/onboarding/me', token)).status, 'REVIEW_PENDING')

    await served.admin.onboarding.verify(contractNo, false, '签名不清晰')
    const rejected = data(await call('GET', '/app/provider/onboarding/contract', token))
    assert.deepEqual([rejected.status, rejected.rejectReason], ['REJECTED', '签名不清晰'])
    assert.equal(data(await call('GET', '/app/provider/onboarding/me', token)).status, 'CONTRACT_PENDING')
    data(await put({ attachmentOssIds: [copy], version: rejected.version }))
    await served.admin.onboarding.verify(contractNo, true)
    assert.equal(data(await call('GET', '/app/provider/onboarding/me', token)).status, 'DEPOSIT_PENDING')

    const deposit = data(await call('GET', `/app/provider/contracts/${contractNo}/deposit`, token))
    assert.deepEqual(
      deposit.scopes.map((scope) => [scope.gameName, scope.gapAmount]),
      [
        ['王者荣耀', '500.00'],
        ['英雄联盟', '500.00'],
      ],
    )
    assert.equal(deposit.canPay, true)
    assert.equal((await call('GET', `/app/provider/contracts/${contractNo}/deposit`, other)).code, 404)
  })

  it('takes the fund password only encrypted, settles each order once and returns the excess', async () => {
    const token = await applicant()
    const { contractNo, signing } = await contracted(token)
    const copy = await upload(token, 'mine.jpg', 'image/jpeg')
    data(await call('PUT', `/app/provider/onboarding/contract/${signing.id}/applicant-copy`, token, { attachmentOssIds: [copy], version: signing.version }))
    await served.admin.onboarding.verify(contractNo, true)

    const plain = await call('POST', `/app/provider/contracts/${contractNo}/deposit/pay-orders`, token, {
      payChannel: 'wechat',
      platform: 'pc',
      fundPassword: PASSWORD,
    })
    assert.equal(plain.msg, '请求体未加密')
    assert.equal((await payOrder(token, contractNo, '000000')).body.msg, '资金密码错误')
    const first = (await payOrder(token, contractNo)).body.data
    const second = (await payOrder(token, contractNo)).body.data
    assert.deepEqual([first.paymentRequired, first.amountCents], [true, 100_000])
    assert.ok(first.payPageUrl.startsWith(`${served.origin}/pay/${first.orderNo}?t=`))

    const settled = await served.admin.onboarding.settleOrder(first.orderNo)
    assert.deepEqual([settled.appliedCents, settled.excessCents], [100_000, 0])
    const again = await served.admin.onboarding.settleOrder(first.orderNo)
    assert.deepEqual([again.status, again.appliedCents], ['paid', 100_000])
    // The second order pays what is no longer due: all of it goes back to the income account.
    const page = await fetch(second.payPageUrl.replace('?t=', '/pay?t='), {
      method: 'POST',
    })
    assert.equal(page.status, 200)
    const state = data(await call('GET', `/app/provider/deposit/pay-orders/${second.orderNo}`, token))
    assert.deepEqual([state.payStatus, state.appliedCents, state.excessCents], ['PAID', 0, 100_000])
    const wallet = await served.admin.wallet.state('demo2')
    assert.equal(wallet.income.exemptCents, 100_000)

    const mine = data(await call('GET', '/app/provider/onboarding/me', token))
    assert.equal(mine.status, 'APPROVED')
    assert.equal(data(await call('GET', '/app/provider/identity', token)), true)
    const record = data(await call('GET', '/app/provider/me', token))
    assert.deepEqual(
      record.authorizations.map((item) => [item.gameId, item.serviceType, item.status]),
      [
        ['1', 'COMPANION', 'ACTIVE'],
        ['3', 'COACHING', 'ACTIVE'],
      ],
    )
    const deposit = data(await call('GET', `/app/provider/contracts/${contractNo}/deposit`, token))
    assert.deepEqual([deposit.paidAmount, deposit.canPay, deposit.ledger.length], ['1000.00', false, 2])
  })

  it('approves in part when an intent is rejected before the deposit', async () => {
    const token = await applicant()
    const { contractNo, signing } = await contracted(token)
    const intents = data(await call('GET', '/app/provider/onboarding/me', token)).intents
    await served.admin.onboarding.decideIntent('demo2', intents[1].id, false, '资料不足')
    const copy = await upload(token, 'mine.jpg', 'image/jpeg')
    const current = data(await call('GET', '/app/provider/onboarding/contract', token))
    assert.ok(current.version > signing.version)
    data(await call('PUT', `/app/provider/onboarding/contract/${signing.id}/applicant-copy`, token, { attachmentOssIds: [copy], version: current.version }))
    await served.admin.onboarding.verify(contractNo, true)
    const order = (await payOrder(token, contractNo)).body.data
    assert.equal(order.amountCents, 50_000)
    await served.admin.onboarding.settleOrder(order.orderNo)
    const mine = data(await call('GET', '/app/provider/onboarding/me', token))
    assert.equal(mine.status, 'PARTIALLY_APPROVED')
    assert.deepEqual(
      mine.intents.map((intent) => [intent.reviewStatus, intent.rejectReason]),
      [
        ['APPROVED', ''],
        ['REJECTED', '资料不足'],
      ],
    )
  })

  it('closes an unpaid signing at the deadline', async () => {
    let token = await applicant()
    const { contractNo, signing } = await contracted(token)
    const copy = await upload(token, 'mine.jpg', 'image/jpeg')
    data(await call('PUT', `/app/provider/onboarding/contract/${signing.id}/applicant-copy`, token, { attachmentOssIds: [copy], version: signing.version }))
    await served.admin.onboarding.verify(contractNo, true)
    await served.admin.shiftClock(8 * 24 * 3600 * 1000)
    token = (await signIn(served.origin, 'demo2')).access_token
    assert.equal(data(await call('GET', '/app/provider/onboarding/me', token)).status, 'CANCELLED')
    assert.equal(data(await call('GET', `/app/provider/contracts/${contractNo}/deposit`, token)).canPay, false)
  })
})

// An approved provider of one direction: answers the token and contract number.
async function approved(endTime) {
  const token = await applicant()
  const { contractNo, signing } = await contracted(token, [{ gameId: '3', serviceType: 'COACHING' }], endTime)
  const copy = await upload(token, 'mine.jpg', 'image/jpeg')
  data(await call('PUT', `/app/provider/onboarding/contract/${signing.id}/applicant-copy`, token, { attachmentOssIds: [copy], version: signing.version }))
  await served.admin.onboarding.verify(contractNo, true)
  await served.admin.onboarding.settleOrder((await payOrder(token, contractNo)).body.data.orderNo)
  return { token, contractNo, copy }
}

describe('refunds and penalties', () => {
  it('owes after a penalty beyond what is held, and refunds an ended contract once per request id', async () => {
    const { token, contractNo } = await approved()
    const deposit = async () => data(await call('GET', `/app/provider/contracts/${contractNo}/deposit`, token))
    const refund = (id) => call('POST', `/app/provider/contracts/${contractNo}/deposit/refund`, token, { requestId: id, reason: '' })
    assert.equal((await refund(requestId())).msg, '合同生效期间不能申请退还保证金')
    await served.admin.onboarding.deduct(contractNo, {
      gameId: '3',
      serviceType: 'COACHING',
      cents: 60_000,
      reason: '纠纷判罚',
    })
    const current = await deposit()
    assert.deepEqual([current.status, current.scopes[0].heldAmount, current.forfeitedAmount, current.canPay], ['OWED', '-100.00', '600.00', true])
    assert.deepEqual(
      current.ledger.map((entry) => [entry.entryType, entry.changeAmount]),
      [
        ['PENALTY', '-600.00'],
        ['PAY', '500.00'],
      ],
    )
    await served.admin.onboarding.terminate(contractNo, '到期终止')
    assert.equal((await refund(requestId())).msg, '保证金有欠款，结清前不能申请退还')
  })

  it('refunds to the income account once', async () => {
    const { token, contractNo } = await approved()
    await served.admin.onboarding.terminate(contractNo, '合同终止')
    const id = requestId()
    const refund = (requestIdText) => call('POST', `/app/provider/contracts/${contractNo}/deposit/refund`, token, { requestId: requestIdText, reason: '' })
    const first = data(await refund(id))
    assert.deepEqual(data(await refund(id)), first)
    assert.equal((await refund(requestId())).msg, '退款申请正在处理中')
    const before = (await served.admin.wallet.state('demo2')).income.exemptCents
    await served.admin.onboarding.decideRefund(contractNo, 'APPROVED')
    await assert.rejects(served.admin.onboarding.decideRefund(contractNo, 'APPROVED'), /没有待处理的退款申请/)
    assert.equal((await served.admin.wallet.state('demo2')).income.exemptCents - before, 50_000)
    const deposit = data(await call('GET', `/app/provider/contracts/${contractNo}/deposit`, token))
    assert.deepEqual([deposit.refund.status, deposit.refund.approvedAmount, deposit.refundableAmount], ['APPROVED', '500.00', '0.00'])
  })
})

describe('renewal', () => {
  it('requests, takes both copies, carries the deposit over and asks the rest, then activates', async () => {
    const { token, contractNo, copy } = await approved()
    const archive = async () => data(await call('GET', '/app/provider/contracts', token))
    assert.equal((await archive())[0].canRequestRenewal, true)
    const renewalId = data(
      await call('POST', '/app/provider/contract/renewal-request', token, {
        requestId: requestId(),
        contractNo,
      }),
    )
    assert.match(String(renewalId), /^[0-9]+$/)
    const [current] = (await archive()).filter((item) => item.contractNo === contractNo)
    assert.deepEqual([current.renewalPending, current.renewalStatus, current.canRequestRenewal], [true, 'REQUESTED', false])
    let renewal = data(await call('GET', '/app/provider/contract/renewal-signing', token))
    assert.equal(renewal.id, String(renewalId))
    data(await call('PUT', `/app/provider/contract/renewal/${renewal.id}/applicant-copy`, token, { attachmentOssIds: [copy], version: renewal.version }))
    const hrToken = (await signIn(served.origin, 'hr')).access_token
    await served.admin.onboarding.staffCopies(renewal.contractNo, [await upload(hrToken, 'hr.pdf', 'application/pdf')])
    await served.admin.onboarding.setDeposit(80_000)
    await served.admin.onboarding.verify(renewal.contractNo, true)
    renewal = data(await call('GET', '/app/provider/contract/renewal-signing', token))
    assert.equal(renewal.status, 'DEPOSIT_PENDING')
    const deposit = data(await call('GET', `/app/provider/contracts/${renewal.contractNo}/deposit`, token))
    assert.deepEqual([deposit.paidAmount, deposit.scopes[0].gapAmount], ['500.00', '300.00'])
    await served.admin.onboarding.settleOrder((await payOrder(token, renewal.contractNo)).body.data.orderNo)
    // The renewal starts at the end of the current contract, far ahead here.
    assert.equal(data(await call('GET', '/app/provider/contract/renewal-signing', token)).status, 'APPROVED')
  })

  // A deposit goes back or into the renewal, never both, whichever is asked for first.
  it("refunds an expired contract's deposit or carries it into the renewal, not both", async () => {
    const cases = [
      ['refund first', ['refund', 'renew'], [null, '当前合同不能申请续约']],
      ['renewal first', ['renew', 'refund'], [null, '续约处理中，保证金将转入续约合同，不能申请退还']],
    ]
    for (const [name, steps, refusals] of cases) {
      await served.admin.reset()
      const { contractNo } = await approved(serverTimeText(Date.now() + 3600 * 1000))
      await served.admin.shiftClock(2 * 3600 * 1000)
      const token = (await signIn(served.origin, 'demo2')).access_token
      const run = {
        refund: () => call('POST', `/app/provider/contracts/${contractNo}/deposit/refund`, token, { requestId: requestId(), reason: '' }),
        renew: () => call('POST', '/app/provider/contract/renewal-request', token, { requestId: requestId(), contractNo }),
      }
      for (const [i, step] of steps.entries()) {
        const answer = await run[step]()
        assert.equal(answer.code === 200 ? null : answer.msg, refusals[i], `${name}: ${step}`)
      }
      // Whatever the platform decides next, the 500.00 paid is held or refunded once.
      if (steps[0] === 'refund') await served.admin.onboarding.decideRefund(contractNo, 'APPROVED')
      const refunded = (await served.admin.wallet.state('demo2')).income.exemptCents
      const held = data(await call('GET', `/app/provider/contracts/${contractNo}/deposit`, token)).scopes[0].heldAmount
      assert.deepEqual([refunded, held], steps[0] === 'refund' ? [50_000, '0.00'] : [0, '500.00'], name)
    }
  })

  it('withdraws with the version last seen', async () => {
    const { token, contractNo } = await approved()
    data(
      await call('POST', '/app/provider/contract/renewal-request', token, {
        requestId: requestId(),
        contractNo,
      }),
    )
    const renewal = data(await call('GET', '/app/provider/contract/renewal-signing', token))
    assert.equal((await call('PUT', `/app/provider/contract/renewal/${renewal.id}/withdraw`, token, { version: renewal.version + 1 })).code, 409)
    data(await call('PUT', `/app/provider/contract/renewal/${renewal.id}/withdraw`, token, { version: renewal.version }))
    assert.equal(data(await call('GET', '/app/provider/contract/renewal-signing', token)), null)
    const [current] = data(await call('GET', '/app/provider/contracts', token)).filter((item) => item.contractNo === contractNo)
    assert.equal(current.canRequestRenewal, true)
  })
})
