// The wallet: its state machine up to a verified identity, recharge through the payment
// page, withdrawals with fee and tax as previewed and given back on rejection, transfers
// and premium ids taken once per request id even when the first answer is lost, and the
// bills. Fixtures are synthetic identity numbers; the first is the standard's own example.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, encryptedSend, signIn, useStandin } from './support.mjs'
import { TaxMethod, withdrawTax } from '../areas/wallet/tax.mjs'
import { adultFrom, ageOn, checkCharacter } from '../areas/wallet/identity.mjs'

const served = useStandin()
const FUND_PASSWORD = '135790'
const ADULT_ID = '11010519491231002X'
const MINOR_ID = '110105201206154560'
const PHONES = { demo: '13800000001', demo2: '13800000002', provider: '13800000203', staff: '13800000201' }

// Bodies go encrypted, as the page sends them.
async function call(method, path, token, body) {
  if (body !== undefined) return (await encryptedSend(served.origin, method, path, body, bearer(token))).body
  return (await fetch(`${served.origin}${path}`, { method, headers: bearer(token) })).json()
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token
const status = async (token) => (await call('GET', '/app/wallet/status', token)).data

async function setFundPassword(username, token) {
  assert.equal((await call('GET', '/app/user/security/fundPassword/smsCode', token)).code, 200)
  const { code } = await served.admin.sms.code(PHONES[username], 'security_fund_password')
  const set = await call('PUT', '/app/user/security/fundPassword', token, { newPassword: FUND_PASSWORD, confirmPassword: FUND_PASSWORD, smsCode: code })
  assert.equal(set.code, 200, set.msg)
}

// An active wallet verified at once with a synthetic identity.
async function activeWallet(username, { idCard = ADULT_ID, realName = '张三' } = {}) {
  const token = await tokenOf(username)
  assert.equal((await call('POST', '/app/wallet/open', token, {})).code, 200)
  await setFundPassword(username, token)
  await served.admin.setAccountSecurity(username, { wallet: { kycPhotoRequired: false } })
  const submitted = await call('POST', '/app/wallet/kyc/submit', token, { realName, idCard })
  assert.deepEqual(submitted.data, { status: '1', message: '实名认证成功' })
  return token
}

async function upload(token) {
  const form = new FormData()
  form.append('file', new Blob([new Uint8Array(16)], { type: 'image/png' }), 'card.png')
  const answer = await (await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(token), body: form })).json()
  return answer.data.ossId
}

describe('wallet state machine', () => {
  it('opens, needs the fund password, checks the identity and then is active', async () => {
    const token = await tokenOf('demo')
    assert.equal((await call('POST', '/app/wallet/kyc/submit', token, { realName: '张三', idCard: ADULT_ID })).msg, '请先开通钱包')
    assert.equal((await call('POST', '/app/wallet/open', token, {})).code, 200)
    assert.equal((await status(token)).walletStatus, '1')
    assert.equal((await call('POST', '/app/wallet/kyc/submit', token, { realName: '张三', idCard: ADULT_ID })).msg, '请先设置资金密码')
    await setFundPassword('demo', token)
    await served.admin.setAccountSecurity('demo', { wallet: { kycPhotoRequired: false } })

    const refusals = [
      ['one character', 'A', ADULT_ID, '请填写真实姓名'],
      ['digits in the name', '张3', ADULT_ID, '请填写真实姓名'],
      ['wrong check character', '张三', '110105194912310021', '身份证号码格式不正确'],
      ['31 February', '张三', '110105199002311237', '身份证号码格式不正确'],
      ['sequence 000', '张三', '110105199003070009', '身份证号码格式不正确'],
      ['17 digits', '张三', '11010519491231002', '身份证号码格式不正确'],
    ]
    for (const [label, realName, idCard, msg] of refusals) {
      assert.equal((await call('POST', '/app/wallet/kyc/submit', token, { realName, idCard })).msg, msg, label)
    }
    assert.equal((await status(token)).kycStatus, '')

    const approved = await call('POST', '/app/wallet/kyc/submit', token, { realName: 'Anna·李', idCard: ADULT_ID.toLowerCase() })
    assert.deepEqual(approved.data, { status: '1', message: '实名认证成功' })
    assert.deepEqual(await status(token), {
      walletEnabled: true,
      walletStatus: '3',
      kycStatus: '1',
      realName: 'A*****',
      rejectReason: '',
      kycPhotoRequired: false,
      fundPasswordSet: true,
      balance: '1000.00',
      balanceCents: 100000,
      configVersion: 1,
    })
    assert.equal((await call('POST', '/app/wallet/kyc/submit', token, { realName: '张三', idCard: ADULT_ID })).msg, '已完成实名认证')
    // The operator sees who submitted what, the number masked.
    const [listed] = await served.admin.wallet.kycSubmissions()
    assert.deepEqual([listed.idCard, listed.status], ['110***********002X', 'approved'])
  })

  it('reviews pictures when required, refuses listed numbers, and turns youth mode on for a minor', async () => {
    const token = await tokenOf('demo')
    await call('POST', '/app/wallet/open', token, {})
    await setFundPassword('demo', token)
    await served.admin.wallet.refuseIdentity(ADULT_ID, '身份信息与公安记录不一致')
    const refused = await call('POST', '/app/wallet/kyc/submit', token, { realName: '张三', idCard: ADULT_ID })
    assert.deepEqual(refused.data, { status: '2', message: '身份信息与公安记录不一致' })
    assert.deepEqual([(await status(token)).kycStatus, (await status(token)).rejectReason], ['2', '身份信息与公安记录不一致'])

    const other = await tokenOf('demo2')
    const foreign = await upload(other)
    const [front, back] = [await upload(token), await upload(token)]
    const minor = { realName: '李小明', idCard: MINOR_ID }
    assert.equal((await call('POST', '/app/wallet/kyc/submit', token, minor)).msg, '请上传身份证正反面照片')
    assert.equal(
      (await call('POST', '/app/wallet/kyc/submit', token, { ...minor, idCardFrontOss: front, idCardBackOss: foreign })).msg,
      '请上传身份证正反面照片',
    )
    const pending = await call('POST', '/app/wallet/kyc/submit', token, { ...minor, idCardFrontOss: front, idCardBackOss: back })
    assert.deepEqual(pending.data, { status: '0', message: '实名认证已提交' })
    assert.deepEqual([(await status(token)).walletStatus, (await status(token)).kycStatus], ['2', '0'])
    assert.equal(
      (await call('POST', '/app/wallet/kyc/submit', token, { ...minor, idCardFrontOss: front, idCardBackOss: back })).msg,
      '实名资料正在审核，请勿重复提交',
    )

    assert.equal((await call('GET', '/app/minor/status', token)).data.enabled, false)
    await served.admin.wallet.decideKyc('demo', 'approved')
    assert.deepEqual([(await status(token)).walletStatus, (await status(token)).realName], ['3', '李**'])
    assert.deepEqual((await served.admin.youth.state('demo')).enabled, true)
    await assert.rejects(served.admin.wallet.decideKyc('demo', 'approved'), /没有审核中/)
  })
})

describe('youth mode forced by the real-name data', () => {
  it('comes of age at the start of the 18th birthday, local time, 29 February on 1 March', () => {
    for (const birth of [
      { year: 2012, month: 6, day: 15 },
      { year: 2008, month: 2, day: 29 },
      { year: 2007, month: 12, day: 31 },
    ]) {
      const at = adultFrom(birth)
      assert.deepEqual([ageOn(birth, at - 1), ageOn(birth, at)], [17, 18], JSON.stringify(birth))
    }
    assert.equal(new Date(adultFrom({ year: 2008, month: 2, day: 29 }) + 8 * 3600 * 1000).toISOString().slice(0, 10), '2026-03-01')
  })

  it('lifts on the 18th birthday by the stand-in clock, and the withdrawal block with it', async () => {
    const token = await activeWallet('provider', { idCard: MINOR_ID, realName: '李小明' })
    // Years on, the tokens have expired: each look signs in afresh.
    const minor = async () => (await call('GET', '/app/minor/status', await tokenOf('provider'))).data
    assert.deepEqual([(await minor()).enabled, (await minor()).forced], [true, true])
    assert.equal((await call('POST', '/app/minor/disable', token, { password: '1234' })).msg, '根据实名信息你未满 18 周岁，不能关闭青少年模式')

    // MINOR_ID was born on 15 June 2012: a minute before and after that day begins in UTC+08:00.
    const birthday = Date.UTC(2030, 5, 15) - 8 * 3600 * 1000
    await served.admin.shiftClock(birthday - Date.now() - 60_000)
    assert.deepEqual([(await minor()).enabled, (await minor()).forced], [true, true])
    await served.admin.shiftClock(120_000)
    assert.deepEqual([(await minor()).enabled, (await minor()).forced, (await minor()).passwordSet], [false, false, false])
    assert.equal((await served.admin.youth.state('provider')).enabled, false)
  })

  it("follows the account's own youth clock, for the age at approval and for the lift", async () => {
    // Born 18 years before a day 30 days ahead, so the birthday is within one move of the clock.
    const day = new Date(Date.now() + 8 * 3600 * 1000 + 30 * 86_400_000)
    const birth = { year: day.getUTCFullYear() - 18, month: day.getUTCMonth() + 1, day: day.getUTCDate() }
    const body = `110105${birth.year}${String(birth.month).padStart(2, '0')}${String(birth.day).padStart(2, '0')}456`
    const idCard = body + checkCharacter(body)
    // Another person born the same day: one identity verifies one account.
    const twinBody = `${body.slice(0, -3)}457`
    const twinIdCard = twinBody + checkCharacter(twinBody)
    const minor = async (username) => (await call('GET', '/app/minor/status', await tokenOf(username))).data
    const toBirthday = (offsetMs) => adultFrom(birth) - Date.now() + offsetMs

    // demo is verified a minute before its birthday on its own youth clock, which then moves on.
    await served.admin.youth.shiftClock('demo', toBirthday(-60_000))
    await activeWallet('demo', { idCard, realName: '李小明' })
    assert.equal((await minor('demo')).forced, true)
    await served.admin.youth.shiftClock('demo', 120_000)
    assert.deepEqual([(await minor('demo')).enabled, (await minor('demo')).forced], [false, false])
    // demo2's clock is already past it: of age on that clock, so no youth mode at all.
    await served.admin.youth.shiftClock('demo2', toBirthday(60_000))
    await activeWallet('demo2', { idCard: twinIdCard, realName: '李小红' })
    assert.equal((await minor('demo2')).enabled, false)
  })
})

describe('secrets in bodies', () => {
  it('refuses a plain body on every route that carries a password, an identity or a card number', async () => {
    const token = await tokenOf('demo')
    const routes = [
      ['PUT', '/app/user/security/phone'],
      ['PUT', '/app/user/security/password'],
      ['PUT', '/app/user/security/fundPassword'],
      ['POST', '/app/wallet/kyc/submit'],
      ['POST', '/app/wallet/payout/accounts'],
      ['POST', '/app/wallet/withdraw/apply'],
      ['POST', '/app/wallet/income/transfer'],
      ['POST', '/app/premiumId/purchase'],
      ['POST', '/app/gift/send'],
      ['POST', '/app/gift/order/send'],
    ]
    for (const [method, path] of routes) {
      const response = await fetch(`${served.origin}${path}`, {
        method,
        headers: { 'Content-Type': 'application/json', ...bearer(token) },
        body: JSON.stringify({ fundPassword: FUND_PASSWORD }),
      })
      assert.deepEqual([response.status, (await response.json()).msg], [400, '请求体未加密'], path)
    }
  })
})

describe('recharge', () => {
  it('settles through the payment page or the admin API, once, into the ledger', async () => {
    const token = await activeWallet('demo')
    const channels = await call('GET', '/app/wallet/recharge/channels?platform=pc', token)
    assert.deepEqual(
      channels.data.map((channel) => channel.code),
      ['wechat', 'alipay'],
    )
    const create = (amountCents, payChannel = 'alipay') => call('POST', '/app/wallet/recharge/create', token, { amountCents, payChannel, platform: 'pc' })
    assert.equal((await create(99)).msg, '充值金额超出单笔限额')
    assert.equal((await create(10000, 'balance')).msg, '不支持的支付方式')

    const order = (await create(10000)).data
    assert.deepEqual([order.amountCents, order.status, order.channel], [10000, 'pending', 'alipay'])
    const page = new URL(order.payPageUrl)
    assert.equal(order.qrCode, order.payPageUrl)
    assert.equal(page.origin, served.origin)
    const shown = await fetch(order.payPageUrl)
    assert.match(shown.headers.get('content-security-policy'), /default-src 'none'/)
    assert.match(await shown.text(), /¥100\.00/)
    assert.equal((await fetch(`${served.origin}${page.pathname}?t=wrong`)).status, 404)
    // Paying twice credits once.
    for (let i = 0; i < 2; i += 1) await fetch(`${served.origin}${page.pathname}/pay${page.search}`, { method: 'POST' })
    assert.equal((await call('GET', `/app/wallet/recharge/${order.orderNo}`, token)).data.status, 'paid')
    assert.equal((await status(token)).balance, '1100.00')

    const closed = (await create(5000)).data
    await served.admin.wallet.closeRecharge(closed.orderNo)
    await assert.rejects(served.admin.wallet.settleRecharge(closed.orderNo), /closed/)
    const late = (await create(2050, 'wechat')).data
    assert.equal((await call('GET', `/app/wallet/recharge/${late.orderNo}`, await tokenOf('demo2'))).code, 404)
    await served.admin.wallet.settleRecharge(late.orderNo)
    assert.equal((await call('GET', `/app/wallet/recharge/${late.orderNo}`, token)).data.status, 'paid')

    const bills = (await call('GET', '/app/wallet/balance/logs?pageNum=1&pageSize=20&category=recharge', token)).data
    assert.equal(bills.total, 2)
    assert.deepEqual(
      bills.rows.map(({ changeCents, beforeCents, afterCents, bizType, bizId }) => [changeCents, beforeCents, afterCents, bizType, bizId]),
      [
        [2050, 110000, 112050, 'recharge', late.orderNo],
        [10000, 100000, 110000, 'recharge', order.orderNo],
      ],
    )
    const detail = (await call('GET', `/app/wallet/balance/logs/${bills.rows[0].id}`, token)).data
    assert.deepEqual(detail.log, bills.rows[0])
    assert.deepEqual(detail.fields, [
      { label: '支付方式', value: '微信支付', copyable: false },
      { label: '充值订单号', value: late.orderNo, copyable: true },
    ])
  })

  it('filters the bills by direction, category and begin time, newest first', async () => {
    const token = await activeWallet('demo')
    await served.admin.wallet.addLogs('demo', [
      { changeCents: 5000, bizType: 'recharge', createdAt: '2025-12-31 23:59:59' },
      { changeCents: -700, bizType: 'gift_send', createdAt: '2026-01-01 00:00:00' },
      { changeCents: -300, bizType: 'provider_order_escrow', createdAt: '2025-06-01 08:00:00' },
    ])
    await assert.rejects(served.admin.wallet.addLogs('demo', [{ changeCents: -1_000_000, bizType: 'gift_send' }]), /余额为负/)
    const rows = async (query) => (await call('GET', `/app/wallet/balance/logs?${query}`, token)).data.rows.map((row) => row.changeCents)
    // The seeded 1,000 beans were posted today, after the three above.
    assert.deepEqual(await rows('pageSize=20'), [100000, -700, 5000, -300])
    assert.deepEqual(await rows('direction=out'), [-700, -300])
    assert.deepEqual(await rows('category=service_order'), [-300])
    assert.deepEqual(await rows('category=withdraw'), [])
    assert.deepEqual(await rows('beginTime=2026-01-01%2000:00:00&category=gift_send'), [-700])
    assert.deepEqual(await rows('beginTime=2025-12-01%2000:00:00&pageSize=2&pageNum=2'), [5000])
  })
})

describe('income', () => {
  // The provider has 10,000 yuan settled, 500 tax-exempt and 200 of gifts locked.
  async function provider() {
    const token = await activeWallet('provider', { realName: '王五' })
    await served.admin.wallet.addIncome('provider', { changeCents: 1_000_000 })
    await served.admin.wallet.addIncome('provider', { changeCents: 50_000, exempt: true, bizType: 'provider_deposit_refund', title: '保证金退还' })
    await served.admin.wallet.addIncome('provider', { changeCents: 20_000, lockDays: 7, bizType: 'gift_receive', title: '收到礼物' })
    return token
  }
  const bind = (token, accountNo = '6222021234567890123') =>
    call('POST', '/app/wallet/payout/accounts', token, {
      channel: 'bank',
      accountNo,
      accountName: '王五',
      bankName: '招商银行',
      fundPassword: FUND_PASSWORD,
      isDefault: true,
    })

  it('withdraws with the previewed fee and tax, and gives principal and tax back on rejection', async () => {
    const token = await provider()
    const summary = (await call('GET', '/app/wallet/income/summary', token)).data
    assert.deepEqual(
      [summary.visible, summary.identity, summary.totalCents, summary.withdrawableCents, summary.lockedCents, summary.taxNoticeAccepted],
      [true, 'PROVIDER', 1_070_000, 1_050_000, 20_000, false],
    )
    assert.equal((await bind(token, '6222')).msg, '请输入正确的银行卡号')
    // Another holder whose masked name looks the same is still another holder.
    const someoneElse = { channel: 'bank', accountNo: '6222021234567890123', accountName: '王六', bankName: '招商银行', fundPassword: FUND_PASSWORD }
    assert.equal((await call('POST', '/app/wallet/payout/accounts', token, someoneElse)).msg, '仅支持持卡人与实名认证姓名一致的银行卡')
    const card = (await bind(token)).data
    assert.equal(card.accountNo, '6222***********0123')
    assert.ok(!JSON.stringify(await served.admin.wallet.state('provider')).includes('6222021234567890123'))

    assert.equal((await call('GET', '/app/wallet/withdraw/preview?amountCents=1050001', token)).msg, '收益账户余额不足')
    // The fee is 0.29% of 8,000 (from the text "0.29"); 500 exempt go first, 7,500 are
    // taxed cumulatively: 6,000 after expenses, less 5,000 for the month, at 3%.
    const preview = (await call('GET', '/app/wallet/withdraw/preview?amountCents=800000', token)).data
    assert.deepEqual(
      { ...preview, taxSnapshot: undefined },
      {
        amountCents: 800000,
        feeCents: 2320,
        actualCents: 794680,
        taxCents: 3000,
        taxableCents: 750000,
        exemptCents: 50000,
        taxMethod: 'LABOR_CUMULATIVE',
        taxSnapshot: undefined,
      },
    )
    assert.deepEqual(JSON.parse(preview.taxSnapshot), {
      ...JSON.parse(preview.taxSnapshot),
      consecutiveMonths: 1,
      cumulativeIncomeAmountCents: 600000,
      cumulativeTaxableCents: 100000,
      rateBasisPoints: 300,
      priorWithheldCents: 0,
    })

    const apply = (extra = {}) =>
      call('POST', '/app/wallet/withdraw/apply', token, {
        amountCents: 800000,
        payoutAccountId: card.id,
        fundPassword: FUND_PASSWORD,
        requestId: 'w-1',
        ...extra,
      })
    assert.equal((await apply()).msg, '请先阅读并勾选确认税费说明')
    assert.equal((await apply({ fundPassword: '000000', taxNoticeAccepted: true })).msg, '资金密码错误')
    const record = (await apply({ taxNoticeAccepted: true })).data
    assert.deepEqual(
      [record.status, record.amountCents, record.feeCents, record.taxCents, record.actualCents, record.payoutAccountNo, record.taxSnapshot],
      ['0', 800000, 2320, 3000, 794680, '6222***********0123', preview.taxSnapshot],
    )
    const during = (await call('GET', '/app/wallet/income/summary', token)).data
    assert.deepEqual([during.totalCents, during.withdrawing, during.taxNoticeAccepted], [270_000, true, true])

    await served.admin.wallet.decideWithdrawal(record.withdrawNo, 'rejected', '银行卡信息有误')
    const after = (await call('GET', '/app/wallet/income/summary', token)).data
    assert.deepEqual([after.totalCents, after.taxableCents, after.exemptCents, after.withdrawing], [1_070_000, 1_020_000, 50_000, false])
    const [listed] = (await call('GET', '/app/wallet/withdraw/page?pageNum=1&pageSize=20', token)).data.rows
    assert.deepEqual([listed.status, listed.rejectReason], ['3', '银行卡信息有误'])
    // The tax withheld came back too: the same withdrawal costs the same again.
    assert.equal((await call('GET', '/app/wallet/withdraw/preview?amountCents=800000', token)).data.taxCents, 3000)
    await assert.rejects(served.admin.wallet.decideWithdrawal(record.withdrawNo, 'paid'), /已处理/)
  })

  it('takes a withdrawal and a transfer once per request id when the first answer is lost', async () => {
    const token = await provider()
    const card = (await bind(token)).data
    const withdraw = { amountCents: 100000, payoutAccountId: card.id, fundPassword: FUND_PASSWORD, requestId: 'w-lost', taxNoticeAccepted: true }
    await served.admin.setFault('wallet.withdrawApply', { lose: 'drop' })
    await assert.rejects(call('POST', '/app/wallet/withdraw/apply', token, withdraw))
    const retried = await call('POST', '/app/wallet/withdraw/apply', token, withdraw)
    assert.equal(retried.code, 200, retried.msg)
    assert.equal((await call('GET', '/app/wallet/withdraw/page', token)).data.total, 1)
    assert.equal((await call('POST', '/app/wallet/withdraw/apply', token, { ...withdraw, amountCents: 200000 })).code, 409)

    const transfer = { amountCents: 30000, requestId: 'tr1700000000000a1b2c3d4', fundPassword: FUND_PASSWORD }
    await served.admin.setFault('wallet.incomeTransfer', { lose: 'drop' })
    await assert.rejects(call('POST', '/app/wallet/income/transfer', token, transfer))
    const moved = await call('POST', '/app/wallet/income/transfer', token, transfer)
    assert.deepEqual([moved.code, moved.data.balance], [200, '300.00'])
    assert.equal((await status(token)).balance, '300.00')
    assert.equal((await call('POST', '/app/wallet/income/transfer', token, { ...transfer, amountCents: 1 })).code, 409)
    // Locked gift income may move, and leaves the income account first.
    const summary = (await call('GET', '/app/wallet/income/summary', token)).data
    assert.deepEqual([summary.totalCents, summary.lockedCents], [1_070_000 - 100_000 - 30_000, 0])
    const [log] = (await call('GET', '/app/wallet/balance/logs', token)).data.rows
    assert.deepEqual([log.bizType, log.changeCents], ['income_transfer_in', 30000])
  })

  it('loses as many answers as asked, late ones still answered', async () => {
    const token = await tokenOf('demo')
    await served.admin.setFault('wallet.rules', { lose: 'delay', delayMs: 1, count: 2 })
    assert.equal((await call('GET', '/app/wallet/rules', token)).data.withdrawFeeRate, '0.29')
    assert.deepEqual((await served.admin.state()).faults, { 'wallet.rules': { lose: 'delay', delayMs: 1, count: 1 } })
    assert.equal((await call('GET', '/app/wallet/rules', token)).code, 200)
    assert.deepEqual((await served.admin.state()).faults, {})
    await assert.rejects(served.admin.setFault('wallet.rules', { lose: 'delay' }), /delayMs/)
  })

  it('locks a received gift in the income of a provider for the hold days', async () => {
    const buyer = await activeWallet('demo')
    const send = (receiverImUserId, requestId) =>
      call('POST', '/app/gift/send', buyer, { giftId: '2', receiverImUserId, scene: 'c2c', fundPassword: FUND_PASSWORD, requestId })
    assert.equal((await send('u1930000000000000203', 'g-1')).code, 200)
    assert.equal((await send('u1930000000000000002', 'g-2')).code, 200)
    const income = async (username) => (await served.admin.wallet.state(username)).income
    assert.deepEqual([(await income('provider')).totalCents, (await income('provider')).withdrawableCents], [600, 0])
    assert.equal((await income('demo2')).totalCents, 0)
    await served.admin.shiftClock(7 * 24 * 3600 * 1000 + 1000)
    assert.equal((await income('provider')).withdrawableCents, 600)
  })

  it('answers 403 to callers without an income identity', async () => {
    const token = await activeWallet('demo')
    const body = { amountCents: 100, requestId: 'tr-x', fundPassword: FUND_PASSWORD }
    assert.equal((await call('POST', '/app/wallet/income/transfer', token, body)).code, 403)
    assert.equal((await call('POST', '/app/wallet/withdraw/apply', token, { ...body, payoutAccountId: '1' })).code, 403)
    assert.equal((await call('GET', '/app/wallet/withdraw/preview?amountCents=1000', token)).code, 403)
    assert.equal((await call('GET', '/app/wallet/income/summary', token)).data.visible, false)
  })
})

describe('premium ids', () => {
  it('sells a number once per request id, charged from the ledger, and renames the account', async () => {
    const token = await activeWallet('demo')
    const store = (await call('GET', '/app/premiumId/store/page?premiumLevel=S&username=888', token)).data
    assert.deepEqual(store, { rows: [{ id: '1', username: '888888', digitLen: 6, premiumLevel: 'S', premiumPrice: '8888.00' }], total: 1 })
    const buy = (poolId, requestId) => call('POST', '/app/premiumId/purchase', token, { poolId, fundPassword: FUND_PASSWORD, requestId })
    assert.equal((await buy('1', 'p-1')).msg, '金豆余额不足，请先充值')

    const cheap = (await call('GET', '/app/premiumId/store/page?username=8008008', token)).data.rows[0]
    await served.admin.setFault('premiumId.purchase', { lose: 'drop' })
    await assert.rejects(buy(cheap.id, 'p-2'))
    const bought = await buy(cheap.id, 'p-2')
    assert.deepEqual(bought.data, { username: '8008008', oldUsername: 'demo', premiumLevel: 'B', balance: '912.00' })
    assert.equal((await status(token)).balanceCents, 100000 - 8800)
    assert.equal((await buy('2', 'p-2')).code, 409)
    assert.equal((await call('GET', '/app/premiumId/store/page?username=8008008', token)).data.total, 0)

    const user = (await call('GET', '/app/user/getInfo', token)).data
    assert.deepEqual([user.username, user.isPremiumId, user.premiumLevel, user.balance], ['8008008', true, 'B', '912.00'])
    const history = (await call('GET', '/app/premiumId/my/purchases/page', token)).data.rows
    assert.deepEqual(
      history.map(({ username, oldUsername, premiumLevel, premiumPrice }) => [username, oldUsername, premiumLevel, premiumPrice]),
      [['8008008', 'demo', 'B', '88.00']],
    )
    const [bill] = (await call('GET', '/app/wallet/balance/logs?category=premium_id', token)).data.rows
    assert.deepEqual([bill.bizType, bill.changeCents, bill.afterCents], ['premium_id_purchase', -8800, 91200])
  })

  it('refuses a purchase without an active wallet or in youth mode', async () => {
    const token = await tokenOf('demo')
    const body = { poolId: '11', fundPassword: FUND_PASSWORD, requestId: 'p-x' }
    assert.equal((await call('POST', '/app/premiumId/purchase', token, body)).msg, '请先开通钱包并设置资金密码')
    await activeWallet('demo')
    await served.admin.youth.setup('demo', { enabled: true })
    assert.equal((await call('POST', '/app/premiumId/purchase', token, body)).msg, '青少年模式下暂不支持购买靓号')
    assert.equal((await status(token)).balanceCents, 100000)
  })
})

describe('withholding tax', () => {
  it('follows the per-time and cumulative tables', () => {
    const perTime = (taxableCents) => withdrawTax({ method: TaxMethod.perTime, taxableCents, year: 2026, month: 3, history: [] }).taxCents
    // 800 deducted up to 4,000; 20% off above it; 30% less 2,000 past 20,000 after expenses.
    assert.deepEqual([80_000, 400_000, 500_000, 3_000_000].map(perTime), [0, 64_000, 80_000, 520_000])

    const cumulative = (month, history, taxableCents = 1_000_000) => withdrawTax({ method: TaxMethod.cumulative, taxableCents, year: 2026, month, history })
    const march = { month: 3, taxableCents: 1_000_000, taxCents: 9_000 }
    // April after March: two months, 16,000 after expenses less 10,000, at 3%, less March's.
    assert.deepEqual([cumulative(4, [march]).consecutiveMonths, cumulative(4, [march]).cumulativeTaxCents, cumulative(4, [march]).taxCents], [2, 18_000, 9_000])
    // May after March only: the run starts again.
    assert.deepEqual([cumulative(5, [march]).consecutiveMonths, cumulative(5, [march]).taxCents], [1, 9_000])
    assert.equal(cumulative(1, [], 600_000).taxCents, 0)
    assert.equal(withdrawTax({ method: TaxMethod.payroll, taxableCents: 1_000_000, year: 2026, month: 1, history: [] }).taxCents, 0)
  })
})
