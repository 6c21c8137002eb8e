// Order cards sent from a chat and split orders, in Chromium against the stand-in: order-
// service staff send a custom order through the chat's order dialog, the buyer pays it from
// its card and a provider grabs it from the hall; a provider sends a package the buyer pays into an
// accepted order; an order split in two and shared to a second provider, served with every
// proof, submitted and confirmed, settling both incomes to the cent of the order's; and the
// stalled reclaim once the clock passes the proof timeout; one more part given from the owner's
// and the plan cancelled. Screenshots, light and dark, go
// to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const FUND_PASSWORD = '246810'
const BALANCE_CENTS = 500_000
const COMPANION = { gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] }

const openSheet = (page, detail) => page.evaluate((detail) => window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail })), detail)
const openChat = (page, userID) => page.evaluate((userID) => window.dispatchEvent(new CustomEvent('zq:open-c2c', { detail: { userID } })), userID)
const detailOf = (page, orderId) => page.locator(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail"]`)
const primary = (page, orderId) => detailOf(page, orderId).getByTestId('order-detail-primary')

function picture() {
  const rgb = Buffer.alloc(48 * 32 * 3, 120)
  return { name: 'proof.png', mimeType: 'image/png', buffer: encodePng(48, 32, rgb) }
}

async function statusReads(page, orderId, label) {
  await page.waitForFunction(
    ([orderId, label]) => document.querySelector(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-status"]`)?.textContent.trim() === label,
    [orderId, label],
    { timeout: scaled(15_000) },
  )
}

async function reopen(page, orderId) {
  if (await page.getByTestId('detail-sheet-host').count()) {
    await page.getByTestId('detail-sheet-close').click()
    await page.getByTestId('detail-sheet-host').waitFor({ state: 'detached' })
  }
  await openSheet(page, { kind: 'order', orderId })
  await detailOf(page, orderId).getByTestId('order-detail-status').waitFor()
}

async function confirmQuestion(page, value) {
  await page.getByTestId('workbench-dialog').waitFor()
  if (value !== undefined) await page.locator('[data-testid="workbench-dialog"] input, [data-testid="workbench-dialog"] textarea').first().fill(value)
  await page.getByTestId('workbench-dialog-confirm').click()
  await page.getByTestId('workbench-dialog').waitFor({ state: 'detached' })
}

// One picture through the proof dialog the button opens.
async function uploadProof(page, open) {
  await open.click()
  const dialog = page.getByTestId('order-proof-dialog')
  await dialog.waitFor()
  await page.getByTestId('order-proof-input').setInputFiles(picture())
  await page.getByTestId('order-proof-pending').waitFor()
  await page.getByTestId('order-proof-submit').click()
  await dialog.waitFor({ state: 'detached' })
}

// The request layer of a signed-in page: { code, msg, data } of a call.
const api = (page, method, path, body, encrypted = false) =>
  page.evaluate(
    ([method, path, body, encrypted]) =>
      window.__quilloApi.http[method](path, ...(method === 'get' ? [] : [body ?? {}]), encrypted ? { headers: { isEncrypt: 'true' } } : undefined).then(
        (answer) => answer.data,
      ),
    [method, path, body, encrypted],
  )

describe('chat order cards and split orders in Chromium against the stand-in', { timeout: scaled(500_000) }, () => {
  let standin
  let shells = []
  let accounts
  const account = (username) => accounts.find((entry) => entry.username === username)

  async function signedIn(username) {
    const client = await signedInShell(shells, { username, password: settings.demoPassword, chat: true })
    await client.page.getByTestId('workspace-section-masters').waitFor()
    return client.page
  }

  // The fund password through the stand-in's admin switch; the security page's own flow has its test.
  const setFundPassword = (username) => standin.setAccountSecurity(username, { fundPassword: FUND_PASSWORD })

  // The buyer pays the newest quote sent to them as a user does: its card in the chat with
  // the issuer, the quote sheet, the fund password, from the wallet balance, charged once.
  // Answers the order.
  async function payNewestQuote(buyer, issuer) {
    const [quote] = await standin.quotes.of('demo')
    assert.equal(quote.status, 'SENT')
    const before = (await standin.wallet.state('demo')).balanceCents
    await openChat(buyer, issuer.imUserId)
    await buyer.getByTestId('bubble-business-card').filter({ hasText: quote.title }).last().click()
    await buyer.getByTestId('quote-detail-footer').filter({ hasText: '应付' }).waitFor()
    await buyer.getByTestId('quote-action-pay').click()
    await buyer.getByTestId('fund-password-input').fill(FUND_PASSWORD)
    await buyer.getByTestId('fund-password-submit').click()
    await expectToast(buyer, 'success', '支付成功')
    const orderSheet = buyer.locator('[data-sheet-key^="order:"]')
    await orderSheet.waitFor()
    const orderId = (await orderSheet.getAttribute('data-sheet-key')).slice('order:'.length)
    assert.equal((await standin.quotes.get(quote.id)).orderId, orderId)
    assert.equal((await standin.wallet.state('demo')).balanceCents, before - quote.amountCents, 'charged once')
    return { quote, orderId }
  }

  async function orderTools(page, peer) {
    await openChat(page, peer.imUserId)
    await page.getByTestId('chat-order-tools').waitFor({ timeout: scaled(15_000) })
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

  it('staff send a custom order from the chat, the buyer pays it and a provider grabs it from the hall', async () => {
    await standin.quotes.setStaff('staff', { role: true, online: true, scopes: ['1#COACHING', '1#COMPANION', '2#COACHING'] })
    await standin.market.addProviders([{ username: 'provider', packages: [{ ...COMPANION, serviceType: 'COACHING' }] }])
    const [staff, buyer, provider] = await Promise.all([signedIn('staff'), signedIn('demo'), signedIn('provider')])
    await setFundPassword('demo')

    await orderTools(staff, account('demo'))
    await staff.getByTestId('chat-order-custom').click()
    const dialog = staff.getByTestId('custom-order-dialog')
    await dialog.locator('[role="tablist"][aria-label="游戏"]').waitFor()
    // Several games and types: nothing is chosen for staff without a consultation.
    assert.equal(await dialog.getByTestId('custom-order-send').isDisabled(), true)
    await dialog.locator('[role="tablist"][aria-label="游戏"] [role="tab"]').first().click()
    await dialog.locator('[role="tablist"][aria-label="类型"] [role="tab"]', { hasText: '练' }).click()
    await dialog.locator('.zone-picker button').first().click()
    await dialog.getByTestId('custom-order-title').fill('双排开黑 10 局')
    await dialog.getByTestId('custom-order-description').fill('晚上八点后，语音沟通')
    await dialog.getByTestId('custom-order-amount').pressSequentially('88.456')
    assert.equal(await dialog.getByTestId('custom-order-amount').inputValue(), '88.45')
    assert.equal((await dialog.getByTestId('custom-order-price').textContent()).trim(), '¥88.45')
    await readyForPicture(staff, '[data-testid="custom-order-dialog"]')
    await screenshotThemes(staff, 'order-dialog-custom')
    await expectAccessible(staff, 'order-dialog-custom')
    await staff.keyboard.press('Control+Enter')
    await expectToast(staff, 'success', '自定义订单已发送')
    await dialog.waitFor({ state: 'detached' })

    const { quote, orderId } = await payNewestQuote(buyer, account('staff'))
    assert.equal(quote.amountCents, 8845)
    assert.equal((await standin.orders.get(orderId)).status, 'HALL_OPEN')
    await reopen(provider, orderId)
    await statusReads(provider, orderId, '可抢单')
    await primary(provider, orderId).click()
    await expectToast(provider, 'success', '抢单成功，请尽快联系买家')
    await statusReads(provider, orderId, '待开始')
  })

  it('a provider sends a package from the chat, and the paid order is accepted at once', async () => {
    await standin.market.addProviders([
      {
        username: 'provider',
        packages: [
          { ...COMPANION, packageName: '开黑 5 局', priceCents: 5000, groupId: 'g1', groupName: '热门' },
          { ...COMPANION, packageName: '通宵陪玩', priceCents: 16800, groupId: 'g2', groupName: '长时' },
        ],
      },
    ])
    const [provider, buyer] = await Promise.all([signedIn('provider'), signedIn('demo')])
    await setFundPassword('demo')

    await orderTools(provider, account('demo'))
    await provider.getByTestId('chat-order-package').click()
    const dialog = provider.getByTestId('custom-order-dialog')
    // One authorization and one zone: both chosen, the packages listed at once.
    await dialog.getByTestId('custom-order-package').first().waitFor()
    assert.equal(await dialog.locator('[data-testid="custom-order-auth"][aria-checked="true"]').count(), 1)
    await dialog.getByTestId('custom-order-package').first().click()
    assert.equal((await dialog.getByTestId('custom-order-price').textContent()).trim(), '¥50.00')
    await readyForPicture(provider, '[data-testid="custom-order-dialog"]')
    await screenshotThemes(provider, 'order-dialog-package')
    await expectAccessible(provider, 'order-dialog-package')
    await dialog.getByTestId('custom-order-send').click()
    await expectToast(provider, 'success', '套餐已发送')

    const { orderId } = await payNewestQuote(buyer, account('provider'))
    assert.equal((await standin.orders.get(orderId)).status, 'ACCEPTED')
  })

  it('splits an order in two, shares a part, serves it with every proof and settles both incomes to the cent', async () => {
    await standin.market.addProviders([
      { username: 'provider', packages: [COMPANION] },
      { username: 'demo2', displayName: '小北', packages: [COMPANION] },
    ])
    await standin.workspace.setProvider('demo2', true)
    const order = await standin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'ACCEPTED',
      gameId: '1',
      serviceType: 'COMPANION',
      zoneId: '11',
      orderKind: 'COMPANION',
      totalCents: 20000,
      providerIncomeCents: 10001,
    })
    const orderId = String(order.id)
    // The owner's chat with the second provider, where the part is shared to.
    await standin.chat.inject(account('demo2').imUserId, {
      conversationType: 'C2C',
      to: account('provider').imUserId,
      type: 'TIMTextElem',
      payload: { text: '有单可以带我' },
    })
    const [owner, member] = await Promise.all([signedIn('provider'), signedIn('demo2')])

    // The owner plans two parts of 50 % and confirms.
    await reopen(owner, orderId)
    await detailOf(owner, orderId).getByTestId('order-detail-split-manage').click()
    const view = owner.locator(`[data-sheet-key="orderSplit:${orderId}"] [data-testid="order-split"]`)
    await view.getByTestId('order-split-planning').waitFor()
    await view.locator('[data-parts="3"]').click()
    const estimates = await view.getByTestId('order-split-estimate').allTextContents()
    assert.deepEqual(estimates, ['预计 ¥33.00', '预计 ¥33.00'])
    assert.equal((await view.getByTestId('order-split-caption').textContent()).trim(), '你自己拿 34%')
    await view.locator('[data-parts="2"]').click()
    await view.getByTestId('order-split-create').click()
    await expectToast(owner, 'success', '已拆分，请把每一份分享给对应的大神')
    await view.getByTestId('order-split-slot').first().waitFor()

    // Shared to the second provider through the conversation picker; Escape closes the
    // picker alone, the sheet under it stays.
    const share = owner.getByTestId('split-share-dialog')
    await view.getByTestId('order-split-share').first().click()
    await share.getByTestId('split-share-row').first().waitFor()
    await owner.keyboard.press('Escape')
    await share.waitFor({ state: 'detached' })
    await view.getByTestId('order-split-share').first().click()
    await share.getByTestId('split-share-row').first().waitFor()
    assert.ok(await view.isVisible(), 'the split sheet stays under the closed picker')
    await share.getByTestId('split-share-search').fill(account('demo2').imUserId)
    await share.locator(`[data-testid="split-share-row"][data-user-id="${account('demo2').imUserId}"]`).waitFor()
    await readyForPicture(owner, '[data-testid="split-share-dialog"]')
    await screenshotThemes(owner, 'order-split-share')
    await expectAccessible(owner, 'order-split-share')
    await share.getByTestId('split-share-search').press('Enter')
    // The split's own toast may still show: this one is waited for by its text.
    await owner.locator('.toast-item.success .toast-message', { hasText: /^已分享给 .+，对方会在私聊收到卡片$/ }).waitFor()
    await share.waitFor({ state: 'detached' })
    await view.locator('.osv-status[data-status="INVITED"]').waitFor()
    await readyForPicture(owner, `[data-sheet-key="orderSplit:${orderId}"]`)
    await screenshotThemes(owner, 'order-split-view')
    await expectAccessible(owner, 'order-split-view')

    // The invitation card reaches the member's chat with the owner, vouched for by the service.
    await openChat(member, account('provider').imUserId)
    await member
      .getByTestId('bubble-business-card')
      .filter({ hasText: '订单分份邀请' })
      .filter({ hasText: '第 1 份' })
      .waitFor({ timeout: scaled(15_000) })

    // The member accepts, and everybody proves the start.
    await reopen(member, orderId)
    await primary(member, orderId).click()
    await confirmQuestion(member)
    await expectToast(member, 'success', '已接受，记得上传开始截图')
    await member.waitForFunction(
      (orderId) => document.querySelector(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-primary"]`)?.dataset.action === 'PROOF',
      orderId,
    )
    await uploadProof(member, primary(member, orderId))
    await reopen(owner, orderId)
    await uploadProof(owner, detailOf(owner, orderId).getByTestId('order-detail-add-proof').first())
    await owner.waitForFunction(
      (orderId) => document.querySelector(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-primary"]`)?.dataset.action === 'START',
      orderId,
    )
    await primary(owner, orderId).click()
    await statusReads(owner, orderId, '服务中')

    // Both prove the finish; the owner submits and the buyer confirms.
    await uploadProof(owner, primary(owner, orderId))
    await owner.waitForFunction(
      (orderId) =>
        document.querySelector(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-hint"]`)?.textContent.includes('完成服务并上传完单截图'),
      orderId,
    )
    await reopen(member, orderId)
    await uploadProof(member, primary(member, orderId))
    await reopen(owner, orderId)
    await owner.waitForFunction(
      (orderId) => document.querySelector(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-primary"]`)?.dataset.action === 'SUBMIT',
      orderId,
    )
    await primary(owner, orderId).click()
    await confirmQuestion(owner)
    await statusReads(owner, orderId, '待老板确认')
    const submitted = await standin.orders.get(orderId)
    const buyer = await signedIn('demo')
    const confirmed = await api(buyer, 'post', `/app/service-orders/${orderId}/actions`, { action: 'CONFIRM', reason: '', version: submitted.version })
    assert.equal(confirmed.code, 200, confirmed.msg)

    const settled = await standin.splits.get(orderId)
    const memberCents = settled.slots.reduce((sum, slot) => sum + slot.amountCents, 0)
    assert.equal(settled.ownerCents + memberCents, 10001)
    assert.deepEqual([settled.ownerCents, memberCents], [5001, 5000])
    await reopen(member, orderId)
    await member.waitForFunction(
      (orderId) => document.querySelector(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-hint"]`)?.textContent.includes('你分到 ¥50.00'),
      orderId,
    )
  })

  it('lets the owner reclaim a part whose member sent no start picture once the proof timeout passed', async () => {
    await standin.orders.setSettings({ proofTimeoutHours: 2 })
    await standin.market.addProviders([
      { username: 'provider', packages: [COMPANION] },
      { username: 'demo2', displayName: '小北', packages: [COMPANION] },
    ])
    await standin.workspace.setProvider('demo2', true)
    const order = await standin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'ACCEPTED',
      gameId: '1',
      serviceType: 'COMPANION',
      zoneId: '11',
      orderKind: 'COMPANION',
      totalCents: 20000,
      providerIncomeCents: 10001,
    })
    const orderId = String(order.id)
    const [owner, member] = await Promise.all([signedIn('provider'), signedIn('demo2')])
    const created = await api(owner, 'post', `/app/order-splits/${orderId}`, { version: order.version, percents: [30] })
    assert.equal(created.code, 200, created.msg)
    const shared = await api(owner, 'post', `/app/order-splits/${orderId}/slots/1/share`, { inviteePublicUserId: account('demo2').imUserId })
    assert.equal(shared.code, 200, shared.msg)
    assert.equal((await api(member, 'post', `/app/order-splits/${orderId}/slots/1/accept`, {})).code, 200)

    await reopen(owner, orderId)
    const stalled = detailOf(owner, orderId).getByTestId('order-detail-split-stalled')
    assert.match((await stalled.textContent()).trim(), /^\d{1,2}-\d{1,2} \d\d:\d\d 后仍未传开始截图可收回$/)
    assert.equal(await detailOf(owner, orderId).getByTestId('order-detail-split-reclaim').count(), 0)

    await standin.shiftClock(2 * 3600 * 1000 + 60_000)
    await reopen(owner, orderId)
    await detailOf(owner, orderId).getByTestId('order-detail-split-reclaim').click()
    await owner.getByTestId('workbench-dialog').waitFor()
    assert.match(await owner.getByTestId('workbench-dialog').textContent(), /「小北」接手后一直没上传开始截图。收回后第 1 份（30%）并回你名下/)
    await owner.getByTestId('workbench-dialog-confirm').click()
    await expectToast(owner, 'success', '已收回，比例已并回你名下')
    await owner.waitForFunction((orderId) => !document.querySelector(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail-split-slot"]`), orderId)
    const plan = await standin.splits.get(orderId)
    assert.equal(plan.slots.length, 0)
  })

  it('gives one more part from the owner within what is kept, and cancelling the plan gives every part back', async () => {
    await standin.market.addProviders([{ username: 'provider', packages: [COMPANION] }])
    const order = await standin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'ACCEPTED',
      gameId: '1',
      serviceType: 'COMPANION',
      zoneId: '11',
      orderKind: 'COMPANION',
      totalCents: 20000,
      providerIncomeCents: 10000,
    })
    const orderId = String(order.id)
    const owner = await signedIn('provider')
    await reopen(owner, orderId)
    // The progress bar shows before any progress is reported.
    assert.equal((await detailOf(owner, orderId).getByTestId('order-detail-progress').textContent()).trim(), '0%')
    await detailOf(owner, orderId).getByTestId('order-detail-split-manage').click()
    const view = owner.locator(`[data-sheet-key="orderSplit:${orderId}"] [data-testid="order-split"]`)
    await view.getByTestId('order-split-planning').waitFor()
    await view.locator('[data-parts="2"]').click()
    await view.getByTestId('order-split-create').click()
    await expectToast(owner, 'success', '已拆分，请把每一份分享给对应的大神')
    await view.getByTestId('order-split-slot').first().waitFor()

    // The owner keeps 50 %: at most 49 more may go.
    await view.getByTestId('order-split-add').click()
    await confirmQuestion(owner, '60')
    await expectToast(owner, 'error', '比例需在 1%~49% 之间')
    await view.getByTestId('order-split-add').click()
    await confirmQuestion(owner, '20')
    await expectToast(owner, 'success', '已分出一份，请分享给接手的大神')
    await eventually(
      () => view.getByTestId('order-split-slot').count(),
      (count) => count === 2,
      'the second part',
    )
    assert.deepEqual(
      (await standin.splits.get(orderId)).slots.map((slot) => [slot.slotNo, slot.percent, slot.status]),
      [
        [1, 50, 'OPEN'],
        [2, 20, 'OPEN'],
      ],
    )
    await readyForPicture(owner, `[data-sheet-key="orderSplit:${orderId}"]`)
    await screenshotThemes(owner, 'order-split-extra')

    await view.getByTestId('order-split-cancel').click()
    await confirmQuestion(owner)
    await expectToast(owner, 'success', '已取消拆分')
    await view.getByTestId('order-split-planning').waitFor()
    assert.deepEqual((await standin.splits.get(orderId)).slots, [])
  })
})
