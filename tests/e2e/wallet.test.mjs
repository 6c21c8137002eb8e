// The wallet in Chromium against the stand-in: a buyer opens the wallet, sets the fund
// password with the SMS code, passes real-name verification and recharges through a
// payment order the payment service settles (a second one, paid only after the wait gave
// up, found by the manual re-check); a provider with income binds a card, withdraws with
// the tax notice at the service's own figures, gets principal and tax back when the
// operator rejects, and moves income and withdraws, each whose first answer was lost
// (said as unknown; the dialog closed and opened again offers the same move), charged once; a buyer under photo review uploads both card pictures with progress, is
// approved by the operator and opens a bill's detail from the keyboard.
// Screenshots, light and dark, go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { encodePng } from '../../standin/png.mjs'
import { expectAccessible } from './accessibility.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, darkTheme, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const ADMIN = new URL('/__admin/', runtime.baseUrls[0])
const FUND_PASSWORD = '135790'
const UNKNOWN_OUTCOME = '网络异常，结果待确认。再次提交只会确认结果，不会重复扣款'
// A synthetic resident identity number of an adult (born 1990-01-01), check character computed.
const ID_NUMBER = (() => {
  const body = '11010519900101123'
  const weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
  const sum = [...body].reduce((total, digit, index) => total + Number(digit) * weights[index], 0)
  return body + '10X98765432'[sum % 11]
})()

// The wallet admin calls of the stand-in.
async function admin(method, path, body) {
  const response = await fetch(new URL(path, ADMIN), {
    method,
    headers: body ? { 'content-type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  })
  const envelope = await response.json()
  assert.equal(envelope.code, 200, `${path}: ${envelope.msg}`)
  return envelope.data
}
const walletOf = (username) => admin('GET', `wallet?username=${username}`)

const text = async (page, testId) => (await page.getByTestId(testId).first().textContent()).trim()

async function openWallet(page) {
  await page.getByTestId('me-rail-wallet').click()
  await page.getByTestId('me-wallet').waitFor()
}

// The fund password dialog of a money step.
async function enterFundPassword(page) {
  await page.getByTestId('fund-password-input').fill(FUND_PASSWORD)
  await page.getByTestId('fund-password-submit').click()
}

// The fund password set through its dialog with the code the SMS service sent.
async function setFundPassword(standin, page, phone) {
  await page.getByTestId('fund-password-setup').waitFor()
  await page.getByTestId('fund-password-send-code').click()
  const { code } = await eventually(
    () => standin.sms.code(phone, 'security_fund_password').catch(() => null),
    (answer) => Boolean(answer?.code),
    'the fund password SMS code',
  )
  await page.getByTestId('fund-password-new').fill(FUND_PASSWORD)
  await page.getByTestId('fund-password-confirm').fill(FUND_PASSWORD)
  await page.getByTestId('fund-password-code').fill(code)
  await page.getByTestId('fund-password-save').click()
  await page.getByTestId('fund-password-setup').waitFor({ state: 'detached' })
}

// A small card picture: a flat colour is enough for the upload.
const cardPicture = (name, shade) => ({ name, mimeType: 'image/png', buffer: encodePng(48, 32, Buffer.alloc(48 * 32 * 3, shade)) })

// A synthetic identity number of someone who turns 18 `days` after `clockText` (an account's
// youth clock, "YYYY-MM-DD HH:mm:ss" in UTC+08:00), and the moment that day begins.
function minorTurning18In(clockText, days) {
  const day = new Date(Date.parse(`${clockText.slice(0, 10)}T00:00:00Z`) + days * 86_400_000)
  const [year, month, date] = [day.getUTCFullYear() - 18, day.getUTCMonth() + 1, day.getUTCDate()]
  const body = `110105${year}${String(month).padStart(2, '0')}${String(date).padStart(2, '0')}457`
  const weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
  const sum = [...body].reduce((total, digit, index) => total + Number(digit) * weights[index], 0)
  return { idNumber: body + '10X98765432'[sum % 11], birthdayStartsAt: day.getTime() - 8 * 3_600_000 }
}

const pendingOrder = async (username) => (await admin('GET', `wallet/recharges?username=${username}`)).find((order) => order.status === 'pending')

describe('wallet in Chromium against the stand-in', { timeout: scaled(420_000) }, () => {
  let standin
  let shells = []

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  it('a buyer opens the wallet, passes verification and recharges through payment orders', async () => {
    await standin.setAccountSecurity('demo', { wallet: { kycPhotoRequired: false } })
    await admin('PUT', 'wallet/balance', { username: 'demo', balanceCents: 0 })
    const { page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword })
    await openWallet(page)

    await page.getByTestId('wallet-setup').waitFor()
    await readyForPicture(page, '[data-testid="me-wallet"]')
    await expectAccessible(page, 'wallet setup')
    await screenshotThemes(page, 'wallet-setup')
    await page.getByTestId('wallet-step-open-action').click()
    await expectToast(page, 'success', '钱包已开通，请继续完成安全设置')
    await page.getByTestId('wallet-step-set-password-action').click()
    await setFundPassword(standin, page, '13800000001')
    await page.getByTestId('wallet-step-kyc-action').click()

    await page.getByTestId('kyc-form').waitFor()
    await page.getByTestId('kyc-name').fill('张三')
    await page.getByTestId('kyc-id').fill(`${ID_NUMBER.slice(0, 17)}0`)
    await page.getByTestId('kyc-submit').click()
    // A wrong check character is refused here, before any request.
    assert.equal(await text(page, 'kyc-error'), '身份证号码格式不正确')
    await page.getByTestId('kyc-id').fill(ID_NUMBER)
    await readyForPicture(page, '[data-testid="me-kyc"]')
    await expectAccessible(page, 'real-name verification')
    await screenshotThemes(page, 'wallet-kyc')
    await page.getByTestId('kyc-submit').click()
    await page.getByTestId('kyc-approved').waitFor()
    assert.equal((await walletOf('demo')).status.kycStatus, '1')

    await openWallet(page)
    await page.getByTestId('wallet-account').waitFor()
    assert.equal(await text(page, 'wallet-balance'), '0.00')

    // A recharge of 100 the payment service settles while the dialog waits.
    await page.getByTestId('wallet-recharge-open').click()
    await page.getByTestId('recharge-quick-100').click()
    // Every wallet dialog carries the minors' rule under its form.
    assert.match(await text(page, 'wallet-dialog-minor-note'), /^根据法规，未满 18 周岁的用户认证后将自动开启青少年模式/)
    await readyForPicture(page, '[data-testid="wallet-recharge"]')
    await screenshotThemes(page, 'wallet-recharge-form')
    await page.getByTestId('recharge-submit').click()
    await page.getByTestId('recharge-qr').waitFor()
    const first = await pendingOrder('demo')
    assert.equal(first.amountCents, 10000)
    await readyForPicture(page, '[data-testid="wallet-recharge"]')
    await expectAccessible(page, 'recharge')
    await screenshotThemes(page, 'wallet-recharge')
    await admin('POST', 'wallet/recharges/settle', { orderNo: first.orderNo })
    await page.getByTestId('recharge-done').waitFor({ timeout: scaled(15_000) })
    await page.getByTestId('recharge-finish').click()
    await page.waitForFunction(() => document.querySelector('[data-testid="wallet-balance"]')?.textContent.trim() === '100.00')
    await page.waitForFunction(() => document.querySelector('[data-testid="bill-title"]')?.textContent.trim() === '钱包充值')
    assert.equal(await text(page, 'bill-amount'), '+100.00 金豆')
    await readyForPicture(page, '[data-testid="me-wallet"]')
    await expectAccessible(page, 'wallet')
    await darkTheme(page)
    await expectAccessible(page, 'wallet, dark')
    await darkTheme(page, false)
    await screenshotThemes(page, 'wallet')

    // A second one paid only after the five-minute wait gave up: the manual re-check finds it.
    await page.clock.install()
    await page.getByTestId('wallet-recharge-open').click()
    await page.getByTestId('recharge-amount').fill('50')
    await page.getByTestId('recharge-submit').click()
    await page.getByTestId('recharge-qr').waitFor()
    await page.clock.fastForward(300_000)
    await page.getByTestId('recharge-timeout').waitFor()
    assert.equal(await text(page, 'recharge-timeout'), '等待超时，如已完成支付请点「我已支付，刷新结果」')
    // Not paid yet is said in place, with no error toast.
    const errorToasts = () => page.evaluate(() => window.__e2eToasts.filter((t) => t.kind === 'error').length)
    const errorsBefore = await errorToasts()
    await page.getByTestId('recharge-recheck').click()
    await page.waitForFunction(() => document.querySelector('[data-testid="recharge-timeout"]')?.textContent === '暂未确认到账，请完成支付后再刷新')
    assert.equal(await errorToasts(), errorsBefore)
    await admin('POST', 'wallet/recharges/settle', { orderNo: (await pendingOrder('demo')).orderNo })
    await page.getByTestId('recharge-recheck').click()
    await page.getByTestId('recharge-done').waitFor()
    await page.getByTestId('recharge-finish').click()
    await page.waitForFunction(() => document.querySelector('[data-testid="wallet-balance"]')?.textContent.trim() === '150.00')
    assert.equal((await walletOf('demo')).balanceCents, 15000)
  })

  it('a provider withdraws at the service figures, gets it back on rejection, and moves and withdraws once after lost answers, the dialogs closed and opened again', async () => {
    await standin.setAccountSecurity('provider', { wallet: { walletStatus: '1', kycPhotoRequired: false } })
    await admin('POST', 'wallet/income', { username: 'provider', changeCents: 2_000_000 })
    await admin('PUT', 'wallet/balance', { username: 'provider', balanceCents: 0 })
    const { page } = await signedInShell(shells, { username: 'provider', password: settings.demoPassword })
    await openWallet(page)
    await page.getByTestId('wallet-step-set-password-action').click()
    await setFundPassword(standin, page, '13800000203')
    await page.getByTestId('wallet-step-kyc-action').click()
    await page.getByTestId('kyc-name').fill('李四')
    await page.getByTestId('kyc-id').fill(ID_NUMBER)
    await page.getByTestId('kyc-submit').click()
    await page.getByTestId('kyc-approved').waitFor()
    await openWallet(page)

    await page.getByTestId('wallet-tab-income').click()
    await page.getByTestId('wallet-income').waitFor()
    assert.equal(await text(page, 'income-total'), '¥20000.00')

    // Without a card the withdrawal asks for one first.
    await page.getByTestId('income-withdraw').click()
    await expectToast(page, 'warning', '请先绑定银行卡，再申请提现')
    await page.getByTestId('wallet-payout').waitFor()
    await page.getByTestId('payout-holder').fill('李四')
    await page.getByTestId('payout-bank').selectOption('招商银行')
    await page.getByTestId('payout-card').fill('6225880012345678')
    await page.getByTestId('payout-next').click()
    await enterFundPassword(page)
    await page.getByTestId('wallet-payout').waitFor({ state: 'detached' })
    await page.waitForFunction(() => document.querySelector('[data-testid="income-card"]')?.textContent.includes('尾号5678'))

    await page.getByTestId('income-withdraw').click()
    await page.getByTestId('wallet-withdraw').waitFor()
    await page.getByTestId('withdraw-amount').fill('20000.01')
    await page.getByTestId('withdraw-preview-run').click()
    assert.equal(await text(page, 'withdraw-error'), '收益账户余额不足')
    await page.getByTestId('withdraw-amount').fill('10000')
    await page.getByTestId('withdraw-preview-run').click()
    assert.equal(await text(page, 'withdraw-error'), '请先阅读并勾选确认税费说明')
    await page.getByTestId('tax-notice-check').check()
    await page.getByTestId('withdraw-preview-run').click()
    await page.getByTestId('withdraw-preview').waitFor()
    const shown = {
      fee: await text(page, 'withdraw-preview-fee'),
      tax: await text(page, 'withdraw-preview-tax'),
      actual: await text(page, 'withdraw-preview-actual'),
    }
    await readyForPicture(page, '[data-testid="wallet-withdraw"]')
    await expectAccessible(page, 'withdrawal preview')
    await screenshotThemes(page, 'wallet-withdraw')
    await page.getByTestId('withdraw-confirm').click()
    await enterFundPassword(page)
    await page.locator('.toast-item.success .toast-message', { hasText: '提现申请已提交' }).first().waitFor()

    const applied = await walletOf('provider')
    const [record] = applied.withdrawals
    const yuan = (cents) => `¥${(cents / 100).toFixed(2)}`
    assert.deepEqual(shown, { fee: yuan(record.feeCents), tax: yuan(record.taxCents), actual: yuan(record.actualCents) })
    assert.equal(record.amountCents, 1_000_000)
    assert.ok(record.taxCents > 0, 'a taxable withdrawal of 10,000 withholds tax')
    assert.equal(applied.income.withdrawableCents, 1_000_000)

    // The operator rejects: principal and tax come back.
    await admin('POST', 'wallet/withdrawals/decide', { withdrawNo: record.withdrawNo, status: 'rejected', reason: '银行卡信息有误' })
    await page.getByTestId('wallet-refresh').click()
    await page.getByTestId('wallet-tab-income').click()
    await page.waitForFunction(() => document.querySelector('[data-testid="income-withdrawable"]')?.textContent.trim() === '¥20000.00')
    await page.getByTestId('income-tab-records').click()
    assert.equal(await text(page, 'withdraw-record-state'), '已驳回并退款')
    assert.equal((await walletOf('provider')).income.withdrawableCents, 2_000_000)

    // A transfer whose answer comes only after the client gave up waiting: the dialog says
    // the outcome is unknown, never a failure, and the panel reads the account again. Closed
    // and opened again, the dialog offers that transfer, whose repeat carries the same request
    // id and is answered with the first result: moved once.
    const patience = Math.min(scaled(3_000), 25_000)
    const usual = await page.evaluate((ms) => {
      const { http } = window.__quilloApi
      const before = http.defaults.timeout
      http.defaults.timeout = ms
      return before
    }, patience)
    try {
      await standin.setFault('wallet.incomeTransfer', { lose: 'delay', delayMs: patience * 2 })
      await page.getByTestId('income-transfer').click()
      await page.getByTestId('transfer-amount').fill('100')
      await page.getByTestId('transfer-next').click()
      await enterFundPassword(page)
      await page.getByTestId('transfer-error').waitFor({ timeout: scaled(15_000) })
      assert.equal(await text(page, 'transfer-error'), UNKNOWN_OUTCOME)
      await page.getByTestId('wallet-dialog-close').click()
      await page.getByTestId('wallet-transfer').waitFor({ state: 'detached' })
      // The panel shows what the server did, not what was shown before.
      await page.waitForFunction(() => document.querySelector('[data-testid="income-withdrawable"]')?.textContent.trim() === '¥19900.00')

      await standin.setFault('wallet.withdrawApply', { lose: 'delay', delayMs: patience * 2 })
      await page.getByTestId('income-withdraw').click()
      await page.getByTestId('withdraw-amount').fill('1000')
      if (await page.getByTestId('tax-notice-check').isVisible()) await page.getByTestId('tax-notice-check').check()
      await page.getByTestId('withdraw-preview-run').click()
      await page.getByTestId('withdraw-preview').waitFor()
      await page.getByTestId('withdraw-confirm').click()
      await enterFundPassword(page)
      await page.getByTestId('withdraw-error').waitFor({ timeout: scaled(15_000) })
      assert.equal(await text(page, 'withdraw-error'), UNKNOWN_OUTCOME)
      await page.getByTestId('wallet-dialog-close').click()
      await page.getByTestId('wallet-withdraw').waitFor({ state: 'detached' })
      await page.waitForFunction(() => document.querySelector('[data-testid="income-withdrawable"]')?.textContent.trim() === '¥18900.00')
    } finally {
      await page.evaluate((ms) => (window.__quilloApi.http.defaults.timeout = ms), usual)
    }

    // Opened again: the same transfer, though the account shows its amount gone already.
    await page.getByTestId('income-transfer').click()
    assert.equal(await text(page, 'transfer-error'), UNKNOWN_OUTCOME)
    assert.equal(await text(page, 'transfer-beans'), '100.00 金豆')
    await page.getByTestId('transfer-next').click()
    await enterFundPassword(page)
    await page.getByTestId('wallet-transfer').waitFor({ state: 'detached' })
    await expectToast(page, 'success', '已转入消费账户')

    // The withdrawal comes back at its preview; confirmed, it is the first application.
    await page.getByTestId('income-withdraw').click()
    await page.getByTestId('withdraw-preview').waitFor()
    assert.equal(await text(page, 'withdraw-error'), UNKNOWN_OUTCOME)
    await page.getByTestId('withdraw-confirm').click()
    await enterFundPassword(page)
    await expectToast(page, 'success', '提现申请已提交')

    const ledger = await walletOf('provider')
    assert.equal(ledger.balanceCents, 10_000)
    assert.equal(ledger.logs.filter((entry) => entry.bizType === 'income_transfer_in').length, 1)
    assert.deepEqual(
      ledger.withdrawals.map((entry) => entry.amountCents),
      [1_000_000, 100_000],
    )
    assert.equal(ledger.income.withdrawableCents, 1_890_000)
    const { stats } = await standin.state()
    assert.ok(stats.requests['POST /app/wallet/income/transfer'] >= 2 && stats.requests['POST /app/wallet/withdraw/apply'] >= 3, 'both were sent again')
  })

  it("the market's wallet chip follows the wallet, and its actions open the recharge, the withdrawal or the refusal", async () => {
    await standin.setAccountSecurity('demo', { wallet: { kycPhotoRequired: false } })
    await admin('PUT', 'wallet/balance', { username: 'demo', balanceCents: 8_800 })
    const { shell, page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword })
    const chip = page.getByTestId('workspace-section-masters').getByTestId('masters-wallet-chip')
    const showMarket = async () => {
      await page.getByTestId('workspace-nav-masters').click()
      await page.getByTestId('workspace-section-masters').waitFor()
    }
    await showMarket()
    await chip.getByText('未开通').waitFor()
    await chip.getByRole('button', { name: '去开通' }).click()
    await page.getByTestId('wallet-setup').waitFor()
    await page.getByTestId('wallet-step-open-action').click()
    await expectToast(page, 'success', '钱包已开通，请继续完成安全设置')
    // The market stayed alive meanwhile; shown again, its chip says what the wallet is now.
    await showMarket()
    await chip.getByText('开通中').waitFor()
    assert.equal(await chip.getByRole('button', { name: '继续开通' }).count(), 1)

    // Fully opened (by the operator here): "充值" opens the recharge dialog on the wallet page.
    await standin.setAccountSecurity('demo', { wallet: { walletStatus: '3', kycStatus: '1', realName: '张*' }, fundPassword: FUND_PASSWORD })
    await page.getByTestId('me-rail-decor').click()
    await showMarket()
    await chip.getByText('88.00 金豆').waitFor()
    assert.equal(await chip.getByRole('button', { name: '提现' }).count(), 0, 'a buyer has no income account')
    await chip.getByRole('button', { name: '充值' }).click()
    await page.getByTestId('wallet-recharge').waitFor()
    await page.getByTestId('recharge-amount').waitFor()
    await page.getByTestId('wallet-dialog-close').click()
    await page.getByTestId('wallet-recharge').waitFor({ state: 'detached' })
    // A withdrawal asked of the wallet (the chip's event) without an income account is refused.
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('zq:open-wallet', { detail: { action: 'withdraw' } })))
    await expectToast(page, 'warning', '提现仅限大神与订单客服的收益账户')
    await shell.stop()
    shells = []

    // A provider with income: "提现" opens the income tab's withdrawal, which first asks for a card.
    await standin.setAccountSecurity('provider', { wallet: { walletStatus: '3', kycStatus: '1', realName: '李*' }, fundPassword: FUND_PASSWORD })
    await admin('POST', 'wallet/income', { username: 'provider', changeCents: 100_000 })
    const provider = (await signedInShell(shells, { username: 'provider', password: settings.demoPassword })).page
    await provider.getByTestId('workspace-nav-masters').click()
    const providerChip = provider.getByTestId('workspace-section-masters').getByTestId('masters-wallet-chip')
    await providerChip.getByRole('button', { name: '提现' }).click()
    await expectToast(provider, 'warning', '请先绑定银行卡，再申请提现')
    await provider.getByTestId('wallet-payout').waitFor()
    assert.equal(await provider.getByTestId('wallet-tab-income').getAttribute('aria-selected'), 'true')
  })

  it('a buyer under photo review uploads both card pictures, is approved, and opens a bill from the keyboard', async () => {
    await standin.setAccountSecurity('demo', { wallet: { walletStatus: '1', kycPhotoRequired: true } })
    const { page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword })
    await openWallet(page)
    await page.getByTestId('wallet-step-set-password-action').click()
    await setFundPassword(standin, page, '13800000001')
    await page.getByTestId('wallet-step-kyc-action').click()
    await page.getByTestId('kyc-form').waitFor()
    assert.equal(await text(page, 'kyc-submit'), '安全提交审核')

    // Both pictures are required; one still uploading holds the submission back.
    await page.getByTestId('kyc-name').fill('张三')
    await page.getByTestId('kyc-id').fill(ID_NUMBER)
    await page.getByTestId('kyc-submit').click()
    assert.equal(await text(page, 'kyc-error'), '请选择身份证正反面图片')
    await standin.setFault('files.upload', { delayMs: 1500 })
    await page.getByTestId('kyc-card-front').locator('input[type="file"]').setInputFiles(cardPicture('front.png', 200))
    await page
      .getByTestId('kyc-card-front')
      .getByText(/^上传中 \d+%$/)
      .waitFor()
    await page.getByTestId('kyc-submit').click()
    assert.equal(await text(page, 'kyc-error'), '身份证图片上传中，请稍候')
    await page
      .getByTestId('kyc-card-front')
      .getByText('已上传 · 点击更换')
      .waitFor({ timeout: scaled(15_000) })
    await standin.setFault('files.upload', null)
    await page.getByTestId('kyc-card-back').locator('input[type="file"]').setInputFiles(cardPicture('back.png', 90))
    await page.getByTestId('kyc-card-back').getByText('已上传 · 点击更换').waitFor()
    await expectAccessible(page, 'real-name verification with pictures')
    await page.getByTestId('kyc-submit').click()
    await page.getByTestId('kyc-pending').waitFor()
    const [submission] = await admin('GET', 'wallet/kyc')
    assert.equal(submission.status, 'pending')

    // The operator approves: the wallet opens on its next load.
    await admin('POST', 'wallet/kyc/decide', { username: 'demo', status: 'approved' })
    await page.getByTestId('me-rail-security').click()
    await page.getByTestId('me-rail-kyc').click()
    await page.getByTestId('kyc-approved').waitFor()

    // Three bills, newest first; the arrows move along them and Enter opens one.
    for (const balanceCents of [1000, 2500, 8800]) await admin('PUT', 'wallet/balance', { username: 'demo', balanceCents })
    await openWallet(page)
    await page.getByTestId('wallet-account').waitFor()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="bill-row"]').length >= 3)
    const rows = page.getByTestId('bill-row')
    assert.deepEqual((await page.getByTestId('bill-amount').allTextContents()).slice(0, 2), ['+63.00 金豆', '+15.00 金豆'])
    await rows.first().focus()
    await page.keyboard.press('ArrowDown')
    assert.equal(await rows.nth(1).evaluate((row) => row === document.activeElement), true)
    assert.deepEqual((await rows.evaluateAll((all) => all.map((row) => row.tabIndex))).slice(0, 3), [-1, 0, -1])
    await page.keyboard.press('Enter')
    const detail = page.getByTestId('wallet-log-detail')
    await detail.waitFor()
    assert.equal(await text(page, 'log-detail-amount'), '+15.00 金豆')
    assert.equal(await text(page, 'log-detail-title'), await rows.nth(1).getByTestId('bill-title').textContent())
    await detail.getByText('25.00 金豆', { exact: true }).waitFor()
    await detail.getByText('10.00 金豆', { exact: true }).waitFor()
    await expectAccessible(page, 'bill detail')
    await page.keyboard.press('Escape')
    await detail.waitFor({ state: 'detached' })
  })

  it('a minor passing verification gets youth mode with its notice, lifted on the 18th birthday', async () => {
    await standin.setAccountSecurity('demo', { wallet: { walletStatus: '1', kycPhotoRequired: false } })
    // Midday on the account's youth clock, away from the curfew's lock.
    const { clock } = await standin.youth.state('demo')
    const local = new Date(`${clock.replace(' ', 'T')}Z`)
    await standin.youth.shiftClock('demo', ((12 - local.getUTCHours() + 24) % 24) * 3_600_000 - (local.getUTCMinutes() * 60 + local.getUTCSeconds()) * 1000)
    const midday = (await standin.youth.state('demo')).clock
    const { idNumber, birthdayStartsAt } = minorTurning18In(midday, 3)

    const { page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword })
    await openWallet(page)
    await page.getByTestId('wallet-step-set-password-action').click()
    await setFundPassword(standin, page, '13800000001')
    await page.getByTestId('wallet-step-kyc-action').click()
    await page.getByTestId('kyc-name').fill('李小明')
    await page.getByTestId('kyc-id').fill(idNumber)
    await page.getByTestId('kyc-submit').click()
    await page.getByTestId('kyc-approved').waitFor()

    // The passed check turned youth mode on: its notice shows at once.
    const notice = page.getByTestId('minor-prompt-forced')
    await notice.waitFor()
    assert.match(await notice.textContent(), /满 18 周岁当天自动解除/)
    await page.getByTestId('minor-prompt-no').click()
    await notice.waitFor({ state: 'detached' })
    assert.deepEqual(await standin.youth.state('demo').then(({ enabled, forced }) => [enabled, forced]), [true, true])
    await page.getByTestId('me-rail-premium-id').click()
    await expectToast(page, 'warning', '青少年模式下暂不支持购买靓号')
    assert.equal(await page.getByTestId('me-pane').getAttribute('data-entry'), 'kyc')

    // The account's clock reaches the birthday: the page follows at its next refresh (here:
    // the window hidden and shown again) and the guarded entry opens.
    const now = Date.parse(`${(await standin.youth.state('demo')).clock.replace(' ', 'T')}+08:00`)
    await standin.youth.shiftClock('demo', birthdayStartsAt - now + 60_000)
    assert.deepEqual(await standin.youth.state('demo').then(({ enabled, forced }) => [enabled, forced]), [false, false])
    await page.evaluate(() => {
      window.__quilloSetVisible(false)
      window.__quilloSetVisible(true)
    })
    await page.getByTestId('me-rail-premium-id').click()
    await page.locator('[data-testid="me-pane"][data-entry="premium-id"]').waitFor()
  })
})
