// Service orders in Chromium against the stand-in, the buyer (demo) and the provider each
// in a client of their own: an order placed from the profile and paid, served with its two
// proofs, confirmed and reviewed with a gift, and settled into the provider's income; an
// intervention the operator decides as a partial refund; the accept timeout refunding the
// buyer once; a stale version reloading the sheet; and a review whose gift question is
// answered "下次再说". Screenshots, light and dark, go to
// test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { expectAccessible, scaled } from './harness.mjs'
import {
  closeStandin,
  openDeskPage,
  readyForPicture,
  screenshotThemes,
  signedInShell,
  stopShells,
  suiteStandin,
  expectToast,
  toastText,
} from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const FUND_PASSWORD = '246810'
const ROSE = { id: '1', priceCents: 100 }
const BALANCE_CENTS = 500_000

const openSheet = (page, detail) => page.evaluate((detail) => window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail })), detail)
const detailOf = (page, orderId) => page.locator(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail"]`)
const statusOf = (page, orderId) => detailOf(page, orderId).getByTestId('order-detail-status')
const yuan = (cents) => `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')}`

function picture() {
  const rgb = Buffer.alloc(48 * 32 * 3, 180)
  return { name: 'proof.png', mimeType: 'image/png', buffer: encodePng(48, 32, rgb) }
}

// Waits for the sheet of the order to read `label` as its status.
async function statusReads(page, orderId, label) {
  await page.waitForFunction(
    ([orderId, label]) => document.querySelector(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-status"]`)?.textContent.trim() === label,
    [orderId, label],
    { timeout: scaled(15_000) },
  )
}

// The sheet of the order opened anew, so it reads the order as it is now.
async function reopen(page, orderId) {
  if (await page.getByTestId('detail-sheet-host').count()) {
    await page.getByTestId('detail-sheet-close').click()
    await page.getByTestId('detail-sheet-host').waitFor({ state: 'detached' })
  }
  await openSheet(page, { kind: 'order', orderId })
  await statusOf(page, orderId).waitFor()
}

const primary = (page, orderId) => detailOf(page, orderId).getByTestId('order-detail-primary')
const secondary = (page, orderId, action) => detailOf(page, orderId).locator(`.sod-secondary[data-action="${action}"]`)

async function confirmQuestion(page) {
  await page.getByTestId('workbench-dialog').waitFor()
  await page.getByTestId('workbench-dialog-confirm').click()
  await page.getByTestId('workbench-dialog').waitFor({ state: 'detached' })
}

async function enterFundPassword(page) {
  await page.getByTestId('fund-password-input').fill(FUND_PASSWORD)
  await page.getByTestId('fund-password-submit').click()
  await page.getByTestId('fund-password-input').waitFor({ state: 'detached' })
}

describe('service orders in Chromium against the stand-in', { timeout: scaled(400_000) }, () => {
  let standin
  let shells = []
  let accounts
  const account = (username) => accounts.find((entry) => entry.username === username)

  async function signedIn(username, { chat = false } = {}) {
    const client = await signedInShell(shells, { username, password: settings.demoPassword, chat })
    await client.page.getByTestId('workspace-section-masters').waitFor()
    return client.page
  }

  // The fund password through the stand-in's admin switch; the security page's own flow has its test.
  const setFundPassword = (username) => standin.setAccountSecurity(username, { fundPassword: FUND_PASSWORD })

  const balanceOf = async (username) => (await standin.wallet.state(username)).balanceCents
  const incomeFlows = async (username) => (await standin.wallet.state(username)).flows ?? []

  // Uploads one picture through the proof dialog the button opens.
  async function uploadProof(page, open, screenshotName = '') {
    await open.click()
    const dialog = page.getByTestId('order-proof-dialog')
    await dialog.waitFor()
    await page.getByTestId('order-proof-input').setInputFiles(picture())
    await page.getByTestId('order-proof-pending').waitFor()
    if (screenshotName) {
      await readyForPicture(page, '[data-testid="order-proof-dialog"]')
      await screenshotThemes(page, screenshotName)
      await expectAccessible(page, screenshotName)
    }
    await page.getByTestId('order-proof-submit').click()
    await dialog.waitFor({ state: 'detached' })
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(async () => {
    await standin.reset()
    ;({ accounts } = await standin.state())
    await standin.wallet.setBalance('demo', BALANCE_CENTS)
  })
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  it('orders from the profile, serves with both proofs, confirms, reviews with a gift and settles the income to the cent', async () => {
    const [buyer, provider] = await Promise.all([signedIn('demo'), signedIn('provider')])
    await setFundPassword('demo')

    // The buyer orders a package from the provider's profile and pays.
    await openSheet(buyer, { kind: 'provider', publicUserId: String(account('provider').id) })
    await buyer.getByTestId('provider-package-order').first().click()
    const create = buyer.getByTestId('provider-order-create')
    await create.waitFor()
    // The package from the profile comes chosen; its zone too when it offers one only.
    if ((await create.locator('[data-zone-id][aria-checked="true"]').count()) === 0) await create.locator('[data-zone-id]').first().click()
    if ((await create.locator('[data-package-id][aria-checked="true"]').count()) === 0) await create.locator('[data-package-id]').first().click()
    await buyer.waitForFunction(() => document.querySelector('[data-testid="provider-order-footer"]')?.textContent.includes('应付'))
    await readyForPicture(buyer, '[data-testid="provider-order-create"]')
    await screenshotThemes(buyer, 'orders-create')
    await expectAccessible(buyer, 'orders-create')
    await buyer.getByTestId('provider-order-submit').click()
    await enterFundPassword(buyer)
    await expectToast(buyer, 'success', '订单已支付，等待大神接单')
    const sheet = buyer.locator('[data-sheet-key^="order:"]')
    await sheet.waitFor()
    const orderId = (await sheet.getAttribute('data-sheet-key')).slice('order:'.length)
    await statusReads(buyer, orderId, '待大神接单')
    const paid = await standin.orders.get(orderId)
    assert.equal(await balanceOf('demo'), BALANCE_CENTS - paid.totalCents)

    // The provider accepts, proves the start, starts, proves the finish and submits.
    await reopen(provider, orderId)
    await primary(provider, orderId).click()
    await statusReads(provider, orderId, '待开始')
    await uploadProof(provider, detailOf(provider, orderId).getByTestId('order-detail-add-proof').first(), 'orders-proof-dialog')
    await provider.waitForFunction(
      (orderId) => document.querySelectorAll(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-proof"]`).length === 1,
      orderId,
    )
    await primary(provider, orderId).click()
    await statusReads(provider, orderId, '服务中')
    await uploadProof(provider, primary(provider, orderId))
    await provider.waitForFunction(
      (orderId) => document.querySelector(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-primary"]`)?.textContent.includes('申请结单'),
      orderId,
    )
    await primary(provider, orderId).click()
    await confirmQuestion(provider)
    await statusReads(provider, orderId, '待老板确认')
    await readyForPicture(provider, `[data-sheet-key="order:${orderId}"]`)
    await screenshotThemes(provider, 'orders-detail-provider')
    await expectAccessible(provider, 'orders-detail-provider')

    // The buyer confirms, then reviews with five stars and sends a gift.
    await reopen(buyer, orderId)
    await statusReads(buyer, orderId, '待确认')
    await readyForPicture(buyer, `[data-sheet-key="order:${orderId}"]`)
    await screenshotThemes(buyer, 'orders-detail-buyer')
    await expectAccessible(buyer, 'orders-detail-buyer')
    await primary(buyer, orderId).click()
    await confirmQuestion(buyer)
    await statusReads(buyer, orderId, '待评价')
    const beforeGift = await balanceOf('demo')
    await primary(buyer, orderId).click()
    await buyer.getByTestId('order-review-dialog').waitFor()
    await buyer.getByTestId('order-review-text').fill('准时上线，讲解细致')
    await readyForPicture(buyer, '[data-testid="order-review-dialog"]')
    await screenshotThemes(buyer, 'orders-review-dialog')
    await expectAccessible(buyer, 'orders-review-dialog')
    assert.equal((await buyer.getByTestId('order-review-score').textContent()).trim(), '5 星')
    await buyer.getByTestId('order-review-submit').click()
    await buyer.getByRole('button', { name: '送礼物' }).click()
    await buyer.getByTestId(`gift-cell-${ROSE.id}`).click()
    await enterFundPassword(buyer)
    await buyer.getByTestId('gift-picker').waitFor({ state: 'detached' })
    await statusReads(buyer, orderId, '已完成')
    assert.equal(await balanceOf('demo'), beforeGift - ROSE.priceCents)
    const reviewed = await standin.orders.get(orderId)
    assert.equal(reviewed.rating, 5)

    // The provider's income holds the settlement to the cent.
    const settled = (await incomeFlows('provider')).filter((flow) => flow.title === '服务订单收入')
    assert.equal(settled.length, 1)
    assert.equal(settled[0].changeCents, paid.providerIncomeCents)
    await standin.setAccountSecurity('provider', { wallet: { walletStatus: '3', kycStatus: '1', realName: '李*' } })
    await provider.getByTestId('detail-sheet-close').click()
    await provider.getByTestId('me-rail-wallet').click()
    await provider.getByTestId('wallet-tab-income').click()
    await provider.waitForFunction(
      (amount) =>
        [...document.querySelectorAll('[data-testid="income-flow"]')].some(
          (row) => row.textContent.includes('服务订单收入') && row.textContent.includes(amount),
        ),
      `+¥${yuan(paid.providerIncomeCents)}`,
      { timeout: scaled(15_000) },
    )
  })

  it('a buyer without a fund password is offered the wallet, and the unpaid order stays payable from 我买的服务', async () => {
    const buyer = await signedIn('demo')
    await openSheet(buyer, { kind: 'provider', publicUserId: String(account('provider').id) })
    await buyer.getByTestId('provider-package-order').first().click()
    const create = buyer.getByTestId('provider-order-create')
    await create.waitFor()
    // The pressed package comes chosen at once, with a zone of it.
    await create.locator('[data-package-id][aria-checked="true"]').waitFor()
    assert.equal(await create.locator('[data-zone-id][aria-checked="true"]').count(), 1)
    await buyer.getByTestId('provider-order-submit').click()

    // No prompt nobody can answer: the question offers the wallet.
    const question = buyer.getByTestId('workbench-dialog')
    await question.waitFor()
    assert.match(await question.textContent(), /请先开通钱包并设置资金密码/)
    assert.equal(await buyer.getByTestId('fund-password-input').count(), 0)
    await readyForPicture(buyer, '[data-testid="workbench-dialog"]')
    await screenshotThemes(buyer, 'orders-pay-needs-wallet')
    await buyer.getByTestId('workbench-dialog-confirm').click()
    await buyer.getByTestId('me-wallet').waitFor()
    // The sheet leaves with its fade, which a busy machine may still be drawing.
    await buyer.getByTestId('detail-sheet-host').waitFor({ state: 'detached' })

    // The order waits under 待支付; its 去支付 asks the same question, not for a password.
    await buyer.getByTestId('me-rail-orders').click()
    await buyer.locator('[data-testid="service-order-list"][data-tab="todo"][data-loaded-rows="1"]').waitFor({ timeout: scaled(10_000) })
    await buyer.getByTestId('buyer-order-row').first().click()
    const detail = buyer.locator('[data-sheet-key^="order:"] [data-testid="order-detail"]')
    await detail.waitFor()
    assert.equal((await detail.getByTestId('order-detail-status').textContent()).trim(), '待支付')
    await detail.getByTestId('order-detail-primary').click()
    await question.waitFor()
    assert.match(await question.textContent(), /前往钱包/)
    await buyer.getByTestId('workbench-dialog-cancel').click()
    await question.waitFor({ state: 'detached' })
    assert.equal(await buyer.getByTestId('fund-password-input').count(), 0)
  })

  it("follows the other party's moves: the open sheet, the buyer's list and the provider's desk counts reload on the order's notices", async () => {
    const waiting = await standin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT', orderKind: 'COACHING', totalCents: 5000 })
    const submitted = await standin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'SUBMITTED',
      orderKind: 'COACHING',
      totalCents: 6000,
      proofs: [
        { kind: 'LOGIN', uploader: 'provider' },
        { kind: 'FINISH', uploader: 'provider' },
      ],
    })
    const serving = await standin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'IN_SERVICE',
      orderKind: 'COACHING',
      totalCents: 7000,
      proofs: [
        { kind: 'LOGIN', uploader: 'provider' },
        { kind: 'FINISH', uploader: 'provider' },
      ],
    })
    const [buyer, provider] = await Promise.all([signedIn('demo', { chat: true }), signedIn('provider', { chat: true })])

    // The buyer watches the order sheet while the provider accepts and starts elsewhere.
    await reopen(buyer, String(waiting.id))
    await statusReads(buyer, String(waiting.id), '待大神接单')
    await reopen(provider, String(waiting.id))
    await primary(provider, String(waiting.id)).click()
    await statusReads(provider, String(waiting.id), '待开始')
    await statusReads(buyer, String(waiting.id), '已接单')
    await primary(provider, String(waiting.id)).click()
    await statusReads(buyer, String(waiting.id), '服务中')

    // The buyer's list counts what the provider submits meanwhile.
    await buyer.getByTestId('detail-sheet-close').click()
    await buyer.getByTestId('me-rail-orders').click()
    const chipReads = (page, text) =>
      page.waitForFunction((text) => document.querySelector('[data-testid="order-summary-chip"]')?.textContent.trim() === text, text, {
        timeout: scaled(15_000),
      })
    await chipReads(buyer, '待确认 1')
    await reopen(provider, String(serving.id))
    await primary(provider, String(serving.id)).click()
    await confirmQuestion(provider)
    await statusReads(provider, String(serving.id), '待老板确认')
    await chipReads(buyer, '待确认 2')

    // The provider's desk counts two to confirm until the buyer confirms one.
    await provider.getByTestId('detail-sheet-close').click()
    await openDeskPage(provider, 'overview')
    // The seeded provider's desk tells the same story as the market: a contract in force.
    assert.equal((await provider.getByTestId('provider-desk-subtitle').textContent()).trim(), '合同有效')
    await readyForPicture(provider, '[data-testid="workspace-section-provider-desk"]')
    await screenshotThemes(provider, 'orders-provider-desk-seeded')
    const deskCount = (text) =>
      provider.waitForFunction((text) => document.querySelector('[data-testid="provider-desk-count-confirm"] strong')?.textContent.trim() === text, text, {
        timeout: scaled(15_000),
      })
    await deskCount('2')
    await reopen(buyer, String(submitted.id))
    await primary(buyer, String(submitted.id)).click()
    await confirmQuestion(buyer)
    await statusReads(buyer, String(submitted.id), '待评价')
    await deskCount('1')

    // The confirmed order's group ended: it keeps its order's name, says so and takes no messages.
    const ended = await standin.orders.get(String(submitted.id))
    await buyer.getByTestId('detail-sheet-close').click()
    await buyer.evaluate((id) => window.dispatchEvent(new CustomEvent('zq:open-c2c', { detail: { conversationId: `GROUP${id}` } })), ended.groupChatId)
    await buyer.getByTestId('composer-blocked').waitFor({ timeout: scaled(15_000) })
    assert.equal((await buyer.getByTestId('composer-blocked').textContent()).trim(), '群聊已解散或你已被移出，无法发送消息')
    assert.match(await buyer.getByTestId('chat-session-title').textContent(), new RegExp(`订单群 ${ended.orderNo.slice(-6)}`))
    assert.equal(await buyer.getByTestId('composer-send').isDisabled(), true)
    await readyForPicture(buyer, '[data-testid="chat-composer"]')
    await screenshotThemes(buyer, 'orders-group-ended')
  })

  it('takes an intervention the operator decides as a partial refund, shown on both sheets with matching balances', async () => {
    const order = await standin.orders.create({ buyer: 'demo', provider: 'provider', status: 'IN_SERVICE', orderKind: 'COACHING', totalCents: 6000 })
    const orderId = String(order.id)
    const start = await balanceOf('demo')
    const [buyer, provider] = await Promise.all([signedIn('demo'), signedIn('provider')])

    await reopen(buyer, orderId)
    await secondary(buyer, orderId, 'DISPUTE').click()
    await buyer.getByTestId('order-dispute-dialog').waitFor()
    assert.equal(await buyer.locator('[data-testid="order-dispute-dialog"] h2').textContent(), '申请平台介入')
    await buyer.getByTestId('order-dispute-reason').fill('约好的时间没有上线')
    await readyForPicture(buyer, '[data-testid="order-dispute-dialog"]')
    await screenshotThemes(buyer, 'orders-dispute-dialog')
    await expectAccessible(buyer, 'orders-dispute-dialog')
    await buyer.getByTestId('order-dispute-submit').click()
    await buyer.getByTestId('order-dispute-dialog').waitFor({ state: 'detached' })
    await statusReads(buyer, orderId, '纠纷中')

    const flowsBefore = (await incomeFlows('provider')).length
    await standin.orders.decideDispute(orderId, { status: 'RESOLVED', decisionReason: '部分退款', buyerRefundCents: 2500, providerSettlementCents: 3500 })
    for (const page of [buyer, provider]) {
      await reopen(page, orderId)
      const block = detailOf(page, orderId).getByTestId('order-detail-dispute')
      await block.waitFor()
      const text = await block.textContent()
      assert.match(text, /已裁定/)
      assert.match(text, /部分退款/)
      assert.match(text, /25\.00 金豆/)
    }
    assert.equal(await balanceOf('demo'), start + 2500)
    const flows = await incomeFlows('provider')
    assert.equal(flows.length, flowsBefore + 1)
    assert.ok(flows.some((flow) => flow.changeCents === 3500))
  })

  it('refunds the buyer once when the accept timeout passes, and reloads a sheet whose version went stale', async () => {
    const waiting = await standin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT', totalCents: 4800 })
    const stale = await standin.orders.create({ buyer: 'demo', provider: 'provider', status: 'WAITING_ACCEPT', totalCents: 1200 })
    const afterPaying = await balanceOf('demo')
    const [buyer, provider] = await Promise.all([signedIn('demo'), signedIn('provider')])

    // A stale version: the buyer cancels while the provider's sheet still shows the order.
    await reopen(provider, String(stale.id))
    await statusReads(provider, String(stale.id), '待接单')
    const cancelled = await buyer.evaluate(
      ([id, version]) =>
        window.__quilloApi.http.post(`/app/service-orders/${id}/actions`, { action: 'CANCEL', reason: '', version }).then((answer) => answer.data.code),
      [String(stale.id), stale.version],
    )
    assert.equal(cancelled, 200)
    await primary(provider, String(stale.id)).click()
    await toastText(provider, 'error')
    await statusReads(provider, String(stale.id), '已取消')
    assert.equal(await balanceOf('demo'), afterPaying + 1200)

    // The accept timeout passes: one refund, however often the clock is read.
    await reopen(buyer, String(waiting.id))
    await statusReads(buyer, String(waiting.id), '待大神接单')
    await standin.shiftClock(48 * 3600 * 1000)
    await reopen(buyer, String(waiting.id))
    await statusReads(buyer, String(waiting.id), '已退款')
    await reopen(buyer, String(waiting.id))
    assert.equal(await balanceOf('demo'), afterPaying + 1200 + 4800)
  })

  it('a buyer who answers the gift question with "下次再说" sends nothing and keeps the review', async () => {
    await standin.market.addProviders([{ username: 'provider', packages: [{ gameId: '1', serviceType: 'COACHING', zoneIds: ['11'] }] }])
    const order = await standin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'REVIEW',
      gameId: '1',
      serviceType: 'COACHING',
      zoneId: '11',
      totalCents: 8800,
      paidOutside: true,
    })
    const orderId = String(order.id)
    const before = await balanceOf('demo')
    const buyer = await signedIn('demo')
    await reopen(buyer, orderId)
    await statusReads(buyer, orderId, '待评价')
    await primary(buyer, orderId).click()
    await buyer.getByTestId('order-review-dialog').waitFor()
    await buyer.getByTestId('order-review-submit').click()
    await expectToast(buyer, 'success', '评价已提交')
    await buyer.getByRole('button', { name: '下次再说' }).click()
    await buyer.getByRole('button', { name: '下次再说' }).waitFor({ state: 'detached' })
    await statusReads(buyer, orderId, '已完成')
    assert.equal(await buyer.getByTestId('gift-picker').count(), 0)
    assert.equal(await balanceOf('demo'), before)
    assert.equal((await standin.orders.get(orderId)).rating, 5)
  })
})
