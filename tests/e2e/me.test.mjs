// The "me" section in Chromium against the stand-in: the rail's entries per role, the
// account and security page with a phone change that ends in a new sign-in, and premium
// ids bought once even when the answer is lost (said as unknown, then found made), after
// which the remembered account signs in under the new number. Screenshots go to
// test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { expectAccessible } from './accessibility.mjs'
import { eventually, scaled } from './harness.mjs'
import {
  closeStandin,
  darkTheme,
  readyForPicture,
  screenshot,
  screenshotThemes,
  signedInShell,
  stopShells,
  suiteStandin,
  expectToast,
  viewShown,
} from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const UNKNOWN_OUTCOME = '网络异常，结果待确认。再次提交只会确认结果，不会重复扣款'

const railKeys = (page) => page.$$eval('[data-testid="me-rail"] [data-entry]', (buttons) => buttons.map((button) => button.dataset.entry))

describe('the "me" section in Chromium against the stand-in', { timeout: scaled(170_000) }, () => {
  let standin
  let shells = []

  async function signedIn(username, store = {}) {
    const { shell, page } = await signedInShell(shells, { username, password: settings.demoPassword, store })
    await page.getByTestId('me-rail').waitFor()
    return { shell, page }
  }

  async function openEntry(page, key) {
    await page.getByTestId(`me-rail-${key}`).click()
    await page.locator(`[data-testid="me-pane"][data-entry="${key}"]`).waitFor()
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  it('lists the entries each role may use: a buyer has "我买的服务", staff have neither it nor "绑定订单"', async () => {
    const buyer = await signedIn('demo')
    await eventually(
      () => railKeys(buyer.page),
      (keys) => keys.includes('wallet'),
      'the wallet entry',
    )
    const keys = await railKeys(buyer.page)
    assert.deepEqual(keys.slice(0, 2), ['orders', 'wallet'])
    assert.ok(keys.includes('bind-order') && keys.includes('onboarding'))
    // "我买的服务" lists the buyer's orders; without any, its tab explains itself and no badge shows.
    await openEntry(buyer.page, 'orders')
    const orders = buyer.page.getByTestId('service-order-list')
    assert.equal((await orders.locator('.order-list-title').textContent()).trim(), '我买的服务')
    await orders.getByTestId('order-list-empty').getByText('这一栏还没有单').waitFor()
    assert.equal(await buyer.page.getByTestId('me-rail-orders').locator('.me-rail-badge').count(), 0)
    await openEntry(buyer.page, 'decor')
    await readyForPicture(buyer.page)
    await expectAccessible(buyer.page, 'me rail')
    await screenshotThemes(buyer.page, 'me-rail')
    await buyer.shell.stop()
    shells = []

    await standin.setAppSettings({ features: { premiumIdPurchaseEnabled: false } })
    const staff = await signedIn('staff')
    await eventually(
      () => railKeys(staff.page),
      (keys) => keys.includes('wallet'),
      'the wallet entry',
    )
    const staffKeys = await railKeys(staff.page)
    for (const hidden of ['orders', 'bind-order', 'onboarding', 'premium-id']) assert.ok(!staffKeys.includes(hidden), `staff see no ${hidden}`)
    assert.equal(await staff.page.getByTestId('workspace-rail-me').count(), 0, 'the rail replaces the single "我的" button')
    await staff.page.getByTestId('me-rail-security').click()
    await staff.page.locator('[data-testid="me-pane"][data-entry="security"]').waitFor()
  })

  it('gives the feedback page margins of its own', async () => {
    const { page } = await signedIn('demo')
    await openEntry(page, 'feedback')
    const panel = page.getByTestId('feedback-panel')
    await panel.waitFor()
    const pane = await page.getByTestId('me-pane').boundingBox()
    const heading = await panel.locator('h2').boundingBox()
    assert.ok(heading.x - pane.x >= 16, `the heading sits ${heading.x - pane.x}px from the pane's edge`)
    assert.ok(heading.y - pane.y >= 12, `the heading sits ${heading.y - pane.y}px below the pane's top`)
    await readyForPicture(page)
    await screenshotThemes(page, 'me-feedback')
  })

  it('changes the phone with codes to both numbers, then only "重新登录" leads on', async () => {
    await standin.signin.setCaptchaEnabled(false)
    const { page } = await signedIn('demo')
    await openEntry(page, 'security')
    // The wallet's status adds the identity item once it has come.
    await page.getByTestId('security-item-kyc').waitFor()
    assert.equal(await page.getByTestId('security-level').textContent(), '低')
    await readyForPicture(page)
    await expectAccessible(page, 'account security')
    await darkTheme(page)
    await expectAccessible(page, 'account security, dark')
    await darkTheme(page, false)
    await screenshotThemes(page, 'me-security')

    // The fund password row opens the wallet's dialog; closing it reloads the page.
    await page.getByTestId('security-row-fund-password').click()
    await page.getByTestId('fund-password-new').waitFor()
    await page.keyboard.press('Escape')
    await page.getByTestId('fund-password-new').waitFor({ state: 'detached' })

    await page.getByTestId('security-row-phone').click()
    await page.getByTestId('change-phone-number').waitFor()
    // The bound number is refused before any code goes out.
    await page.getByTestId('change-phone-number').fill('13800000001')
    await page.getByTestId('change-phone-send-new').click()
    await expectToast(page, 'warning', '新手机号不能与当前手机号相同')

    await page.getByTestId('change-phone-number').fill('13900000009')
    await page.getByTestId('change-phone-send-new').click()
    const smsCode = async (phone, purpose) =>
      (
        await eventually(
          () => standin.sms.code(phone, purpose),
          (sent) => Boolean(sent?.code),
          `the ${purpose} code`,
        )
      ).code
    const newCode = await smsCode('13900000009', 'bind_phone_new')
    await page.getByTestId('change-phone-send-current').click()
    const currentCode = await smsCode('13800000001', 'security_phone')
    await page.getByTestId('change-phone-new-code').fill(newCode)
    await page.getByTestId('change-phone-current-code').fill(currentCode)
    await expectAccessible(page, 'phone change')
    await screenshot(page, 'me-security-change-phone.png')
    await page.getByTestId('change-phone-current-code').press('Enter')

    const relogin = page.getByRole('button', { name: '重新登录' })
    await relogin.waitFor()
    // Escape does not close the dialog once the phone changed.
    await page.keyboard.press('Escape')
    assert.equal(await page.getByTestId('change-phone').count(), 1)
    await screenshot(page, 'me-security-relogin.png')
    await relogin.click()
    await viewShown(page, 'login')
    const { accounts } = await standin.state()
    assert.equal(accounts.find((account) => account.username === 'demo').phonenumber, '13900000009')
  })

  it('buys a premium id once when the answer is lost, and the remembered account signs in under the new number', async () => {
    const { page } = await signedIn('demo')
    // An active wallet with a fund password and 100.00 beans.
    await standin.setAccountSecurity('demo', { wallet: { walletStatus: '3' }, fundPassword: '135790' })
    await standin.gifts.setBalance('demo', 10_000)

    await openEntry(page, 'premium-id')
    await page.getByTestId('premium-item-8008008').waitFor()
    assert.equal(await page.getByTestId('premium-more').count(), 1, 'more than a page of numbers offers "加载更多"')
    await readyForPicture(page)
    await expectAccessible(page, 'premium ids')
    await darkTheme(page)
    await expectAccessible(page, 'premium ids, dark')
    await darkTheme(page, false)
    await screenshotThemes(page, 'me-premium-ids')

    await page.getByTestId('premium-item-8008008').click()
    await page.getByTestId('premium-preview').waitFor()
    assert.equal(await page.getByTestId('premium-preview-buy').textContent(), '确认购买并更换')
    await expectAccessible(page, 'premium id preview')
    await screenshot(page, 'me-premium-preview.png')
    await page.keyboard.press('Enter')

    // The work is done but its answer comes only after the client gave up on it.
    const patience = Math.min(scaled(3_000), 25_000)
    const usual = await page.evaluate((ms) => {
      const { http } = window.__quilloApi
      const before = http.defaults.timeout
      http.defaults.timeout = ms
      return before
    }, patience)
    await standin.setFault('premiumId.purchase', { lose: 'delay', delayMs: patience * 2 })
    const password = page.getByTestId('fund-password-input')
    try {
      await password.fill('135790')
      await password.press('Enter')
      // Said as unknown, never as a failure; the account read again right after carries the
      // new number, so the purchase is known made and said so.
      await expectToast(page, 'warning', UNKNOWN_OUTCOME)
      await expectToast(page, 'success', '已更换为 8008008')
    } finally {
      await page.evaluate((ms) => (window.__quilloApi.http.defaults.timeout = ms), usual)
    }
    assert.equal(await page.locator('.toast-item.error .toast-message', { hasText: '购买靓号失败' }).count(), 0)
    await password.waitFor({ state: 'detached' })

    // Left and opened again: the new number, one purchase, charged once.
    await openEntry(page, 'decor')
    await openEntry(page, 'premium-id')
    await eventually(
      () => page.getByTestId('premium-current-number').textContent(),
      (number) => number === '8008008',
      'the new number',
    )
    const { stats } = await standin.state()
    assert.equal(stats.requests['POST /app/premiumId/purchase'], 1, 'never sent again')
    assert.equal(await standin.gifts.balance('8008008'), 10_000 - 8_800, 'charged once')
    await page.getByTestId('premium-tab-history').click()
    await page.getByTestId('premium-record').first().waitFor()
    assert.equal(await page.getByTestId('premium-record').count(), 1)

    // The account id changed at once: signed out, the remembered account signs in under it.
    await page.getByTestId('workspace-nav-more').click()
    await page.getByTestId('workspace-home-sign-out').click()
    await page.locator('.danger-confirm-ok').click()
    await viewShown(page, 'login')
    await page.getByTestId('login-tab-password').click()
    assert.equal(await page.getByTestId('login-account').inputValue(), '8008008')
    await page.getByTestId('login-account-toggle').click()
    await page.getByTestId('login-account-menu').waitFor()
    assert.equal(await page.getByTestId('login-account-entry-demo').count(), 0, 'the old id is not offered')
    await page.getByTestId('login-account-entry-8008008').click()
    await page.getByTestId('login-submit').click()
    await viewShown(page, 'home')
    await openEntry(page, 'premium-id')
    await eventually(
      () => page.getByTestId('premium-current-number').textContent(),
      (number) => number === '8008008',
      'signed in under the new number',
    )
  })
})
