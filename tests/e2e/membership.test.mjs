// Provider membership in Chromium against the stand-in: a provider without a membership
// is refused an order (4292), buys a plan from the balance whose first answer is lost (said
// as unknown; the page left and opened again finds the order paid) and is charged once, and
// then takes the order; a QR purchase is paid on the payment page,
// and one still pending when the countdown ends is found by the manual re-check; the clock
// past the expiry starts the grace and the directions kept in the desk are saved, after
// which only their packages count as on sale and the overview marks the others paused.
// Screenshots, light and dark, go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { expectAccessible } from './accessibility.mjs'
import { scaled } from './harness.mjs'
import {
  closeStandin,
  darkTheme,
  expectToast,
  openDeskPage,
  readyForPicture,
  screenshotThemes,
  signedInShell,
  stopShells,
  suiteStandin,
} from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const FUND_PASSWORD = '135790'
const UNKNOWN_OUTCOME = '网络异常，结果待确认。再次提交只会确认结果，不会重复扣款'

const text = async (page, testId) => (await page.getByTestId(testId).first().textContent()).trim()

// The provider's order action through the page's own client: its envelope code.
const accept = (page, id) =>
  page.evaluate(async (id) => {
    const { http } = window.__quilloApi
    const order = (await http.get(`/app/service-orders/${id}`)).data.data
    return (await http.post(`/app/service-orders/${id}/actions`, { action: 'ACCEPT', version: order.version })).data.code
  }, id)

describe('provider membership in Chromium against the stand-in', { timeout: scaled(180_000) }, () => {
  let standin
  let shells = []

  async function openMembership() {
    const { page } = await signedInShell(shells, { username: 'provider', password: settings.demoPassword })
    await page.getByTestId('me-rail-member').click()
    await page.getByTestId('me-page-member').waitFor()
    await page.getByTestId('member-hero').waitFor()
    return page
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

  it('buys from the balance once though the answer is lost and the page is left, and the refused order is then taken', async () => {
    await standin.membership.setStatus('provider', { active: false, vipLevel: 0 })
    await standin.gifts.setBalance('demo', 100_000)
    const waiting = await standin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT' })
    const page = await openMembership()
    assert.equal(await accept(page, waiting.id), 4292)

    // An active wallet with a fund password and 100.00 beans.
    await standin.setAccountSecurity('provider', { wallet: { walletStatus: '3' }, fundPassword: FUND_PASSWORD })
    await standin.gifts.setBalance('provider', 10_000)

    await page.getByTestId('member-blocked').waitFor()
    assert.equal(await text(page, 'member-expiry'), '尚未开通')
    await page.getByTestId('member-tier-1').click()
    await page.getByTestId('member-plan-101').click()
    assert.match(await text(page, 'member-plan-101'), /¥9\.90.*首开价 · 续费¥30/)
    await readyForPicture(page, '[data-testid="me-page-member"]')
    await expectAccessible(page, 'membership')
    await darkTheme(page)
    await expectAccessible(page, 'membership, dark')
    await darkTheme(page, false)
    await screenshotThemes(page, 'me-member')
    // At 1.3 times the font size nothing spills sideways (the tier row scrolls by design).
    await page.evaluate(() => {
      const spine = window.__quilloSpine
      spine.applyUiSettingsToDom({ ...spine.loadUiSettings(), fontScale: 1.3 })
    })
    const spills = await page.evaluate(() =>
      [
        ...document.querySelectorAll(
          '[data-testid="me-page-member"] .me-page-body, [data-testid="member-entitlement"], [data-testid="member-hero"], .member-plans, .member-plan',
        ),
      ]
        .filter((element) => element.scrollWidth > element.clientWidth + 1)
        .map((element) => element.className),
    )
    assert.deepEqual(spills, [])
    await page.evaluate(() => window.__quilloSpine.applyUiSettingsToDom(window.__quilloSpine.loadUiSettings()))

    await page.getByTestId('member-buy').click()
    const dialog = page.getByTestId('member-purchase')
    await dialog.waitFor()
    assert.equal(await text(page, 'member-purchase-price'), '¥9.90')
    assert.equal(await text(page, 'member-purchase-first'), '首次开通享优惠价，到期后续费按 ¥30')
    await page.getByTestId('member-channel-balance').click()
    await readyForPicture(page, '[data-testid="member-purchase"]')
    await expectAccessible(page, 'membership purchase')
    await screenshotThemes(page, 'me-member-purchase')

    // The agreement comes through the sanitising component.
    await page.getByTestId('member-legal-member_service_agreement').click()
    await page.getByTestId('member-legal').getByText('已生效的权益不支持退款').waitFor()
    await readyForPicture(page, '[data-testid="member-legal"]')
    await expectAccessible(page, 'membership agreement')
    await screenshotThemes(page, 'me-member-legal')
    await page.keyboard.press('Escape')
    await page.getByTestId('member-legal').waitFor({ state: 'detached' })

    await page.getByTestId('member-purchase-confirm').click()
    const password = page.getByTestId('fund-password-input')
    await password.waitFor()
    // The payment is made but its answer comes only after the client gave up on it, and
    // the order cannot be looked up meanwhile: the outcome is said as unknown, not as a failure.
    const patience = Math.min(scaled(3_000), 25_000)
    const usual = await page.evaluate((ms) => {
      const { http } = window.__quilloApi
      const before = http.defaults.timeout
      http.defaults.timeout = ms
      return before
    }, patience)
    await standin.setFault('member.payByBalance', { lose: 'delay', delayMs: patience * 2 })
    await standin.setFault('member.order', { status: 503 })
    try {
      await password.fill(FUND_PASSWORD)
      await password.press('Enter')
      await expectToast(page, 'warning', UNKNOWN_OUTCOME)
      assert.equal(await page.locator('.toast-item.error .toast-message', { hasText: '余额开通权益失败' }).count(), 0)
    } finally {
      await page.evaluate((ms) => (window.__quilloApi.http.defaults.timeout = ms), usual)
      await standin.setFault('member.order', null)
    }
    // The user leaves the page and comes back: the kept order is looked up before the plans
    // are offered again, found paid, and said so; nothing is created or paid a second time.
    await page.getByTestId('fund-password-cancel').click()
    await page.getByTestId('me-rail-decor').click()
    await page.getByTestId('me-page-member').waitFor({ state: 'detached' })
    await page.getByTestId('me-rail-member').click()
    await expectToast(page, 'success', '权益已开通')
    const { stats } = await standin.state()
    assert.equal(stats.requests['POST /app/member/pay/order/create'], 1, 'one order')
    assert.equal(stats.requests['POST /app/member/pay/order/balance'], 1, 'paid once, never again')
    assert.equal(await standin.gifts.balance('provider'), 10_000 - 990, 'charged once')
    const [order] = (await standin.membership.state('provider')).orders
    assert.equal(order.status, 'paid')

    await page.waitForFunction(() => document.querySelector('[data-testid="member-level"]')?.textContent.trim() === '见习大神')
    assert.match(await text(page, 'member-expiry'), /^有效期至 \d{4}\.\d{2}\.\d{2}$/)
    assert.equal(await page.getByTestId('member-blocked').count(), 0)
    assert.equal(await accept(page, waiting.id), 200)
  })

  it('pays a QR order on the payment page, and re-checks one still pending when the countdown ends', async () => {
    const page = await openMembership()
    await page.getByTestId('member-tier-2').click()
    await page.getByTestId('member-plan-201').click()
    await page.getByTestId('member-buy').click()
    await page.getByTestId('member-purchase').waitFor()
    // Alipay is offered first.
    assert.equal(await page.getByTestId('member-channel-alipay').getAttribute('aria-checked'), 'true')
    await page.getByTestId('member-purchase-confirm').click()
    await page.getByTestId('member-qr-image').waitFor()
    assert.equal(await text(page, 'member-qr-amount'), '¥68')
    assert.match(await text(page, 'member-qr-countdown'), /^支付完成后自动确认 · [45]:\d{2}$/)
    await readyForPicture(page, '[data-testid="member-qr"]')
    await expectAccessible(page, 'membership QR payment')
    await screenshotThemes(page, 'me-member-qr')

    // The payer confirms on the payment page the QR code leads to.
    const [order] = (await standin.membership.state('provider')).orders
    const pay = new URL(order.payPageUrl)
    const paid = await fetch(`${pay.origin}${pay.pathname}/pay${pay.search}`, { method: 'POST' })
    assert.equal(paid.status, 200)
    await expectToast(page, 'success', '权益已开通')
    await page.getByTestId('member-qr').waitFor({ state: 'detached' })
    await page.waitForFunction(() => document.querySelector('[data-testid="member-level"]')?.textContent.trim() === '铜牌大神')

    // A renewal paid only after the five-minute wait gave up: the manual re-check finds it.
    await page.clock.install()
    await page.getByTestId('member-buy').click()
    await page.getByTestId('member-purchase-confirm').click()
    await page.getByTestId('member-qr-image').waitFor()
    await page.clock.fastForward(300_000)
    await page.getByTestId('member-qr-timeout').waitFor()
    assert.equal(await text(page, 'member-qr-timeout'), '等待超时，如已完成支付请点击刷新结果')
    await page.getByTestId('member-qr-recheck').click()
    await page.waitForFunction(
      () => document.querySelector('[data-testid="member-qr-timeout"]')?.textContent.trim() === '暂未确认到支付结果，请完成支付后再刷新',
    )
    const pending = (await standin.membership.state('provider')).orders.find((entry) => entry.status === 'pending')
    await standin.membership.settle(pending.orderNo)
    await page.getByTestId('member-qr-recheck').click()
    await page.getByTestId('member-qr').waitFor({ state: 'detached' })
    const { entitlement } = await standin.membership.state('provider')
    assert.deepEqual([entitlement.vipActive, entitlement.vipLevel], [true, 2])
  })

  it('keeps directions through the grace that the clock starts past the expiry', async () => {
    await standin.market.addProviders([
      {
        username: 'provider',
        displayName: '宽限中的大神',
        contractDays: 365,
        packages: [
          { gameId: '1', serviceType: 'COACHING', packageName: '巅峰赛教学', priceCents: 3333, zoneIds: ['11'] },
          { gameId: '1', serviceType: 'COMPANION', packageName: '上分陪玩', priceCents: 2500, zoneIds: ['11'] },
          { gameId: '2', serviceType: 'COMPANION', packageName: '娱乐陪玩', priceCents: 2000, zoneIds: [] },
        ],
      },
    ])
    await standin.workspace.setProvider('provider', true)
    await standin.membership.setStatus('provider', { vipLevel: 2, active: true, expireInMs: 60_000 })
    await standin.shiftClock(120_000)
    const { entitlement } = await standin.membership.state('provider')
    assert.deepEqual([entitlement.vipActive, entitlement.grace?.targetMaxGames, entitlement.grace?.targetMaxServicesPerGame], [false, 1, 1])

    const { page } = await signedInShell(shells, { username: 'provider', password: settings.demoPassword })
    await openDeskPage(page, 'contract')
    const grace = page.getByTestId('provider-grace')
    await grace.waitFor({ timeout: scaled(10_000) })
    const boxes = grace.locator('input[type="checkbox"]')
    // Preselected in list order within one game and one service of it.
    assert.deepEqual(await boxes.evaluateAll((inputs) => inputs.map((input) => input.checked)), [true, false, false])
    await boxes.nth(2).check()
    assert.equal((await grace.getByRole('alert').textContent()).trim(), '最多保留 1 个游戏')
    assert.equal(await grace.getByRole('button', { name: '保存保留方向' }).isDisabled(), true)
    await boxes.nth(2).uncheck()
    await readyForPicture(page, '[data-testid="provider-grace"]')
    await screenshotThemes(page, 'provider-desk-grace')

    await grace.getByRole('button', { name: '保存保留方向' }).click()
    await expectToast(page, 'success', '已保存希望保留的服务方向')
    await grace.waitFor({ state: 'detached', timeout: scaled(10_000) })
    assert.equal((await standin.membership.state('provider')).entitlement.grace, null)
    const statuses = await page.evaluate(async () =>
      (await window.__quilloApi.http.get('/app/provider/me')).data.data.authorizations.map((item) => `${item.gameId}#${item.serviceType} ${item.status}`),
    )
    assert.deepEqual(statuses, ['1#COACHING ACTIVE', '1#COMPANION SUSPENDED', '2#COMPANION SUSPENDED'])

    // Only the kept direction sells: the panel counts its package, the overview holds the others.
    await page.waitForFunction(() => document.querySelector('[data-testid="provider-package-count"]')?.textContent.trim() === '已上架 1 / 3')
    await page.locator('[role="tab"][data-page="overview"]').click()
    const packages = page.getByTestId('provider-packages')
    await packages.locator('[data-testid="provider-package-state"]').nth(2).waitFor()
    const words = (testId) => packages.locator(`[data-testid="${testId}"]`).evaluateAll((nodes) => nodes.map((node) => node.textContent.trim()))
    assert.deepEqual(await words('provider-package-state'), ['已上架', '已暂停', '已暂停'])
    assert.deepEqual(await words('provider-direction-status'), ['已暂停', '已暂停'])
    await packages.scrollIntoViewIfNeeded()
    await expectAccessible(page, 'provider desk with suspended directions', { include: '[data-testid="provider-packages"]' })
    await readyForPicture(page, '[data-testid="provider-packages"]')
    await screenshotThemes(page, 'provider-desk-suspended')
  })
})
