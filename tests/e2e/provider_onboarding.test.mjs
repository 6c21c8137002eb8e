// Provider onboarding in Chromium against the stand-in: a verified user with a wallet closes
// the view back to the orders and opens it again, reads the agreement and applies for two directions; HR's steps come through the admin API; the
// applicant uploads their copy, sees it rejected and uploads again, the platform verifies,
// the deposit is paid on the payment page the admin API settles, the application is
// approved and the desk opens after the identity re-check; "去沟通" opens the advisor's
// chat on the way. The contract's detail opens
// from a desk request, a renewal goes through with its deposit, and a refund the admin
// decides reaches the income account; a renewal withdrawn is asked for again. An
// application is cancelled only before its contract is verified. A provider adds
// directions from the desk's contract page, within the entitlement and keeping what it serves.
// Screenshots, light and dark, go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { encodePng } from '../../standin/png.mjs'
import { expectAccessible } from './accessibility.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, openDeskPage, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const FUND_PASSWORD = '135790'
const copy = (name, shade) => ({
  name,
  mimeType: 'image/png',
  buffer: encodePng(40, 56, Buffer.alloc(40 * 56 * 3, shade)),
})
const serverTime = (ms) => new Date(ms + 8 * 3600 * 1000).toISOString().slice(0, 19).replace('T', ' ')

const toast = (page, text) =>
  page
    .locator('.toast-item .toast-message', { hasText: text })
    .last()
    .waitFor({ timeout: scaled(15_000) })
const status = (page, value) => page.locator(`[data-testid="provider-onboarding"][data-status="${value}"]`).waitFor({ timeout: scaled(15_000) })

async function confirmDialog(page) {
  await page.locator('.danger-confirm-ok').click()
}

async function payOnPage(standin, page, username) {
  await page.getByTestId('deposit-pay-submit').click()
  await page.getByTestId('fund-password-input').fill(FUND_PASSWORD)
  await page.getByTestId('fund-password-submit').click()
  await page.getByTestId('deposit-pay-qr').waitFor()
  return eventually(
    async () => (await standin.onboarding.state(username)).orders.find((order) => order.status === 'pending'),
    Boolean,
    'a pending deposit order',
  )
}

describe('provider onboarding in Chromium against the stand-in', { timeout: scaled(300_000) }, () => {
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

  // demo2 verified with an active wallet and a fund password; answers the seeded HR copy.
  async function verifiedApplicant() {
    await standin.setAppSettings({ features: { walletEnabled: true } })
    await standin.setAccountSecurity('demo2', {
      wallet: { walletStatus: '3', kycStatus: '1' },
      fundPassword: FUND_PASSWORD,
    })
    const { files } = await standin.seed({
      files: [
        {
          name: 'hr-copy.png',
          type: 'image/png',
          contentBase64: copy('hr', 200).buffer.toString('base64'),
        },
      ],
    })
    return files
  }

  // HR's initial contract for demo2's application, valid for 30 days from an hour ago.
  function contractFor(files) {
    const now = Date.now()
    return standin.onboarding.createContract('demo2', 'hr', {
      startTime: serverTime(now - 3600_000),
      endTime: serverTime(now + 30 * 24 * 3600_000),
      attachmentOssIds: [files[0].ossId],
    })
  }

  // The applicant's copy added and submitted.
  async function submitMyCopy(page) {
    await page.getByTestId('onboarding-copies-input').setInputFiles(copy('my-copy.png', 90))
    await toast(page, '附件已添加，请确认无误后提交')
    await page.getByTestId('onboarding-copies-submit').click()
    await confirmDialog(page)
  }

  it('applies, signs, pays the deposit, renews and gets a refund', async () => {
    const files = await verifiedApplicant()
    await standin.onboarding.setEntitlement('demo2', {
      maxGames: 2,
      maxServicesPerGame: 2,
    })
    const { page } = await signedInShell(shells, {
      username: 'demo2',
      password: settings.demoPassword,
      chat: true,
    })

    // ---- the steps before applying ----
    await page.getByTestId('me-rail-onboarding').click()
    await page.locator('[data-testid="provider-onboarding"][data-step="intro"]').waitFor()
    await page.getByTestId('onboarding-checklist').waitFor()
    await readyForPicture(page, '[data-testid="provider-onboarding"]')
    await expectAccessible(page, 'onboarding intro')
    await screenshotThemes(page, 'onboarding-intro')
    // Closing the view goes back to the orders; the rail's entry opens it again.
    await page.getByTestId('onboarding-close').click()
    await page
      .locator('[data-testid="me-pane"][data-entry="orders"]')
      .getByTestId('service-order-list')
      .waitFor({ timeout: scaled(15_000) })
    await page.getByTestId('me-rail-onboarding').click()
    await page.locator('[data-testid="provider-onboarding"][data-step="intro"]').waitFor()
    await page.getByTestId('onboarding-intro-next').click()

    await page.getByTestId('onboarding-doc-provider_service_agreement').click()
    await page.getByTestId('onboarding-legal-dialog').getByText('入驻条件：完成实名认证并开通钱包').waitFor()
    await page.keyboard.press('Escape')
    await page.getByTestId('onboarding-legal-dialog').waitFor({ state: 'detached' })
    await page.getByTestId('onboarding-accept').check()
    await page.getByTestId('onboarding-agreement-next').click()

    await page.getByTestId('onboarding-game-1').click()
    await page.getByTestId('onboarding-game-3').click()
    await page.getByTestId('onboarding-to-directions').click()
    await page.getByTestId('onboarding-direction-1-COMPANION').click()
    await page.getByTestId('onboarding-direction-3-COACHING').click()
    // One zone of two kept for the game with zones.
    await page.getByTestId('onboarding-zone-1-COMPANION-12').click()
    assert.equal((await page.getByTestId('onboarding-choice-summary').textContent()).trim(), '已选：王者荣耀 · 陪, 英雄联盟 · 练')
    await readyForPicture(page, '[data-testid="provider-onboarding"]')
    await expectAccessible(page, 'onboarding intents')
    await screenshotThemes(page, 'onboarding-intents')
    await page.getByTestId('onboarding-submit').click()
    await toast(page, '申请已提交，入驻顾问会尽快联系你')
    await status(page, 'WAITING_ASSIGNMENT')
    const [application] = (await standin.onboarding.state('demo2')).applications
    assert.deepEqual(
      application.intents.map((intent) => [intent.gameId, intent.serviceType, intent.zoneIds]),
      [
        ['1', 'COMPANION', ['11']],
        ['3', 'COACHING', []],
      ],
    )

    // ---- HR and the contract ----
    await standin.onboarding.assign('demo2', 'hr')
    await standin.onboarding.hrAction('demo2', 'hr', 'START_COMMUNICATION')
    // "去沟通" opens the one-to-one chat with the assigned advisor.
    await page.getByTestId('onboarding-refresh').click()
    await status(page, 'COMMUNICATING')
    const advisor = (await page.getByTestId('onboarding-staff-card').locator('.staff-name').textContent()).trim()
    assert.ok(advisor)
    await page.getByTestId('onboarding-chat-advisor').click()
    await page
      .getByTestId('chat-session-title')
      .filter({ hasText: advisor })
      .waitFor({ timeout: scaled(15_000) })
    await page.getByTestId('me-rail-onboarding').click()
    await status(page, 'COMMUNICATING')
    const { contractNo } = await contractFor(files)
    await page.getByTestId('onboarding-refresh').click()
    await status(page, 'CONTRACT_PENDING')
    await page.getByTestId('onboarding-staff-card').waitFor()
    await submitMyCopy(page)
    await toast(page, '合同副本已提交')
    await status(page, 'REVIEW_PENDING')

    // Rejected, then the same copy sent again.
    await standin.onboarding.verify(contractNo, false, '签字页不清晰')
    await page.getByTestId('onboarding-refresh').click()
    await page.getByTestId('onboarding-contract-reject').getByText('核验说明：签字页不清晰').waitFor()
    await page.getByTestId('onboarding-copies-submit').getByText('重新提交合同副本').click()
    await confirmDialog(page)
    await status(page, 'REVIEW_PENDING')
    await standin.onboarding.verify(contractNo, true)
    await page.getByTestId('onboarding-refresh').click()
    await status(page, 'DEPOSIT_PENDING')
    assert.equal((await page.getByTestId('onboarding-deposit-due').textContent()).trim(), '¥1000.00')
    await readyForPicture(page, '[data-testid="provider-onboarding"]')
    await expectAccessible(page, 'onboarding progress')
    await screenshotThemes(page, 'onboarding-progress')
    // At font scale 1.3 nothing of the page runs out sideways.
    await page.evaluate(() =>
      window.__quilloSpine.applyUiSettingsToDom({
        ...window.__quilloSpine.loadUiSettings(),
        fontScale: 1.3,
      }),
    )
    const overflowing = await page
      .locator('[data-testid="provider-onboarding"] .pv-card')
      .evaluateAll((cards) => cards.filter((card) => card.scrollWidth > card.clientWidth + 1).map((card) => card.dataset.testid ?? card.className))
    assert.deepEqual(overflowing, [])
    await expectAccessible(page, 'onboarding progress, font scale 1.3')
    await page.evaluate(() => window.__quilloSpine.applyUiSettingsToDom(window.__quilloSpine.loadUiSettings()))

    // ---- the deposit ----
    await page.getByTestId('onboarding-deposit-pay').click()
    await page.locator('[data-testid="deposit-pay-dialog"][data-phase="form"]').waitFor()
    const order = await payOnPage(standin, page, 'demo2')
    assert.equal(order.amountCents, 100_000)
    await readyForPicture(page, '[data-testid="deposit-pay-dialog"]')
    await expectAccessible(page, 'deposit payment')
    await screenshotThemes(page, 'deposit-pay-dialog')
    await standin.onboarding.settleOrder(order.orderNo)
    await toast(page, '保证金已缴纳，大神服务已开通')
    await page.getByTestId('workspace-section-provider-desk').waitFor({ timeout: scaled(15_000) })
    assert.equal((await standin.onboarding.state('demo2')).applications[0].status, 'APPROVED')

    // ---- the contract's detail and a renewal ----
    const openContract = (number) =>
      page.evaluate(
        (no) =>
          window.dispatchEvent(
            new CustomEvent('zq:open-provider-desk', {
              detail: { section: 'contract', contractNo: no },
            }),
          ),
        number,
      )
    await openContract(contractNo)
    await page.locator(`[data-testid="contract-detail"][data-contract="${contractNo}"]`).waitFor()
    await page.getByTestId('contract-deposit-panel').getByText('缴纳保证金').first().waitFor()
    await readyForPicture(page, '[data-testid="contract-detail"]')
    await expectAccessible(page, 'contract detail')
    await screenshotThemes(page, 'contract-detail')

    // A renewal withdrawn is void; asked for again it starts afresh.
    const requestRenewal = async () => {
      await page.getByTestId('contract-renewal-action').getByText('申请续约').click()
      await toast(page, '续约申请已提交')
      await page.locator('[data-testid="provider-renewal"][data-status="REQUESTED"]').waitFor()
    }
    await requestRenewal()
    await page.getByTestId('renewal-withdraw').click()
    await confirmDialog(page)
    await toast(page, '续约申请已撤回')
    await page.getByTestId('provider-renewal-empty').waitFor()
    assert.deepEqual(
      (await standin.onboarding.state('demo2')).contracts.filter((item) => item.contractType === 'RENEWAL').map((item) => item.status),
      ['TERMINATED'],
    )
    // Back on the contract, read again: the renewal may be asked for once more.
    await page.getByTestId('provider-renewal').getByRole('button', { name: '返回' }).click()
    await page.locator(`[data-testid="contract-detail"][data-contract="${contractNo}"]`).waitFor()
    await requestRenewal()
    await page.getByTestId('renewal-copies-input').setInputFiles(copy('renewal-copy.png', 60))
    await toast(page, '附件已添加，请确认无误后提交')
    await page.getByTestId('renewal-copies-submit').click()
    await confirmDialog(page)
    await toast(page, '续约合同副本已提交')
    const renewal = (await standin.onboarding.state('demo2')).contracts.find((item) => item.contractType === 'RENEWAL' && item.status !== 'TERMINATED')
    await standin.onboarding.staffCopies(renewal.contractNo, [files[0].ossId])
    await standin.onboarding.setDeposit(80_000)
    await standin.onboarding.verify(renewal.contractNo, true)
    await page.getByTestId('provider-renewal').getByRole('button', { name: '刷新' }).click()
    await page.locator('[data-testid="provider-renewal"][data-status="DEPOSIT_PENDING"]').waitFor()
    await page.getByTestId('deposit-panel-pay').waitFor()
    await readyForPicture(page, '[data-testid="provider-renewal"]')
    await expectAccessible(page, 'renewal')
    await screenshotThemes(page, 'provider-renewal')
    await page.getByTestId('deposit-panel-pay').click()
    const renewalOrder = await payOnPage(standin, page, 'demo2')
    assert.equal(renewalOrder.amountCents, 60_000)
    await standin.onboarding.settleOrder(renewalOrder.orderNo)
    await toast(page, '保证金已缴纳')
    await page.getByTestId('provider-renewal').getByRole('button', { name: '刷新' }).click()
    await page.locator('[data-testid="provider-renewal"][data-status="APPROVED"]').waitFor()

    // ---- a refund of an ended contract ----
    await standin.onboarding.terminate(renewal.contractNo, '双方协商终止')
    const before = (await standin.wallet.state('demo2')).income.exemptCents
    await openContract(renewal.contractNo)
    await page.locator(`[data-testid="contract-detail"][data-contract="${renewal.contractNo}"]`).waitFor()
    await page.getByTestId('deposit-panel-refund').click()
    await confirmDialog(page)
    await toast(page, '退款申请已提交')
    await page.getByTestId('deposit-refund-status').getByText('退款状态：待审核').waitFor()
    await standin.onboarding.decideRefund(renewal.contractNo, 'APPROVED')
    await page.getByTestId('contract-detail').getByRole('button', { name: '刷新' }).click()
    await page.getByTestId('deposit-refund-status').getByText('退款状态：已退款').waitFor()
    assert.equal((await standin.wallet.state('demo2')).income.exemptCents - before, 160_000)
  })

  it('offers cancelling only before the contract is verified, and cancels there', async () => {
    const files = await verifiedApplicant()
    const { page } = await signedInShell(shells, {
      username: 'demo2',
      password: settings.demoPassword,
    })
    await page.getByTestId('me-rail-onboarding').click()
    await page.getByTestId('onboarding-intro-next').click()
    await page.getByTestId('onboarding-accept').check()
    await page.getByTestId('onboarding-agreement-next').click()
    await page.getByTestId('onboarding-game-1').click()
    await page.getByTestId('onboarding-to-directions').click()
    await page.getByTestId('onboarding-direction-1-COMPANION').click()
    await page.getByTestId('onboarding-submit').click()
    await status(page, 'WAITING_ASSIGNMENT')
    await page.getByTestId('onboarding-cancel').waitFor()

    // Copies in for review: the server no longer takes a cancel, so none is offered.
    await standin.onboarding.assign('demo2', 'hr')
    await standin.onboarding.hrAction('demo2', 'hr', 'START_COMMUNICATION')
    const { contractNo } = await contractFor(files)
    await page.getByTestId('onboarding-refresh').click()
    await status(page, 'CONTRACT_PENDING')
    await submitMyCopy(page)
    await status(page, 'REVIEW_PENDING')
    assert.equal(await page.getByTestId('onboarding-cancel').count(), 0)
    assert.equal(await page.getByTestId('onboarding-again').count(), 0)

    // Sent back for new copies, the application may be cancelled again.
    await standin.onboarding.verify(contractNo, false, '签字页不清晰')
    await page.getByTestId('onboarding-refresh').click()
    await status(page, 'CONTRACT_PENDING')
    await page.getByTestId('onboarding-cancel').click()
    await confirmDialog(page)
    await toast(page, '申请已取消，已有服务不受影响')
    await status(page, 'CANCELLED')
    await page.getByTestId('onboarding-again').waitFor()
    assert.equal((await standin.onboarding.state('demo2')).applications[0].status, 'CANCELLED')
  })

  it("a provider adds directions from the desk's contract page", async () => {
    // A provider serving 王者荣耀 · 陪, allowed two games of two directions, whose wallet
    // is frozen at first.
    await standin.seed({
      accounts: [{ username: 'keeper', nickname: '店主' }],
    })
    await standin.market.addProviders([
      {
        username: 'keeper',
        displayName: '店主阿澈',
        contractDays: 365,
        packages: [
          {
            packageTemplateId: '601',
            gameId: '1',
            serviceType: 'COMPANION',
            zoneIds: ['11'],
            packageName: '陪玩一小时',
            priceCents: 3000,
          },
        ],
      },
    ])
    await standin.workspace.setProvider('keeper', true)
    await standin.setAppSettings({ features: { walletEnabled: true } })
    await standin.setAccountSecurity('keeper', {
      wallet: { walletStatus: '4', kycStatus: '1' },
    })
    await standin.onboarding.setEntitlement('keeper', {
      maxGames: 2,
      maxServicesPerGame: 2,
    })
    const { page } = await signedInShell(shells, {
      username: 'keeper',
      password: settings.demoPassword,
    })
    await openDeskPage(page, 'contract')
    await page.getByTestId('provider-add-directions').click()
    const view = page.getByTestId('provider-add-directions-view')
    const onboarding = view.getByTestId('provider-onboarding')
    await onboarding.locator('.pv-title', { hasText: '新增游戏与服务' }).waitFor()
    assert.equal((await onboarding.locator('.pv-subtitle').textContent()).trim(), '已有方向不可移除，仅申请新的方向')

    // The frozen wallet blocks the form; its page opens in the desk and comes back.
    await view.locator('[data-testid="onboarding-blocked"][data-kind="wallet"]').getByRole('button', { name: '去处理钱包' }).click()
    await page.locator('[data-testid="provider-add-directions-view"][data-view="wallet"]').waitFor()
    await view.getByTestId('me-wallet').waitFor()
    await standin.setAccountSecurity('keeper', {
      wallet: { walletStatus: '3', kycStatus: '1' },
    })
    await view.getByTestId('provider-adding-return').click()

    // Adding starts at the agreement; the served game and direction stay fixed.
    await view.locator('[data-testid="provider-onboarding"][data-step="agreement"]').waitFor()
    await view.getByTestId('onboarding-accept').check()
    await view.getByTestId('onboarding-agreement-next').click()
    const served = view.getByTestId('onboarding-game-1')
    assert.equal(await served.getAttribute('aria-pressed'), 'true')
    await served.click()
    await toast(page, '已有游戏不可移除，可在下一步添加新的服务方向')
    await view.getByTestId('onboarding-game-3').click()
    await view.getByTestId('onboarding-game-2').click()
    await toast(page, '当前权益最多选择 2 个游戏')
    await view.getByTestId('onboarding-to-directions').click()
    await view.getByTestId('onboarding-direction-1-COMPANION').click()
    await toast(page, '该服务方向已开通，不可重复选择或取消')
    await view.getByTestId('onboarding-direction-1-COACHING').click()
    await view.getByTestId('onboarding-direction-3-COMPANION').click()
    assert.equal((await view.getByTestId('onboarding-choice-summary').textContent()).trim(), '已选：英雄联盟 · 陪, 王者荣耀 · 练')
    await readyForPicture(page, '[data-testid="provider-add-directions-view"]')
    await expectAccessible(page, 'adding directions')
    await screenshotThemes(page, 'provider-add-directions')

    const submit = view.getByTestId('onboarding-submit')
    assert.equal((await submit.textContent()).trim(), '提交新增申请')
    await submit.click()
    await toast(page, '申请已提交，入驻顾问会尽快联系你')
    await view.locator('[data-testid="provider-onboarding"][data-status="WAITING_ASSIGNMENT"]').waitFor()
    const [application] = (await standin.onboarding.state('keeper')).applications
    assert.deepEqual(
      application.intents.map((intent) => [intent.gameId, intent.serviceType, intent.zoneIds]),
      [
        ['3', 'COMPANION', []],
        ['1', 'COACHING', ['11', '12']],
      ],
    )
    await view.getByTestId('provider-adding-back').click()
    await page.getByTestId('provider-contract-panel').waitFor()
  })
})
