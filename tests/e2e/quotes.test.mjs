// Quotes, consultations and dispatch orders in Chromium against the stand-in, a buyer, an
// order staff member and a provider each in a client of their own: "找客服" reaches the
// staff member, who sees "待接待" and receives the consultation by opening the buyer's chat
// (the service sends the welcome) and withdraws one child from its card in the chat, which
// the buyer, its sheet open, then cannot pay; a paid child joins the hall and the provider
// grabs it; ending the consultation voids the unpaid child, whose card then reads 已取消.
// A 4092 refusal of "换一位" goes back to the previous staff member; a self-service
// dispatch lands in the hall.
// Screenshots, light and dark, go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, expectToast, openDeskPage, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const FUND_PASSWORD = '246810'
const BALANCE_CENTS = 500_000

const openSheet = (page, detail) => page.evaluate((detail) => window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail })), detail)
const api = (page, method, path, body) =>
  page.evaluate(([method, path, body]) => window.__quilloApi.http[method](path, body).then((answer) => answer.data), [method, path, body])

async function confirmQuestion(page, expected) {
  const dialog = page.getByTestId('workbench-dialog')
  await dialog.waitFor()
  if (expected) assert.ok((await dialog.textContent()).includes(expected), `the question says ${expected}`)
  await page.getByTestId('workbench-dialog-confirm').click()
  await dialog.waitFor({ state: 'detached' })
}

async function enterFundPassword(page) {
  await page.getByTestId('fund-password-input').fill(FUND_PASSWORD)
  await page.getByTestId('fund-password-submit').click()
  await page.getByTestId('fund-password-input').waitFor({ state: 'detached' })
}

describe('quotes, consultations and dispatch in Chromium against the stand-in', { timeout: scaled(400_000) }, () => {
  let standin
  let shells = []
  let accounts
  const account = (username) => accounts.find((entry) => entry.username === username)

  const signedIn = async (username) => {
    const { page } = await signedInShell(shells, { username, password: settings.demoPassword, chat: true })
    await page.getByTestId('workspace-section-masters').or(page.getByTestId('workspace-section-chats')).first().waitFor()
    return page
  }

  // The fund password through the stand-in's admin switch; the security page's own flow has its test.
  const setFundPassword = (username) => standin.setAccountSecurity(username, { fundPassword: FUND_PASSWORD })

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(async () => {
    await standin.reset()
    ;({ accounts } = await standin.state())
    await standin.quotes.setStaff('staff', { online: true })
  })
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  it('takes "找客服" to the staff member, pays a child into the hall and voids the unpaid one on ending', async () => {
    await standin.wallet.setBalance('demo2', BALANCE_CENTS)
    const [buyer, staff, provider] = await Promise.all([signedIn('demo2'), signedIn('staff'), signedIn('provider')])
    await setFundPassword('demo2')
    const buyerIm = account('demo2').imUserId

    // No consultation yet: "找客服" opens the sheet; the game and type lead to the staff member's chat.
    await buyer.getByTestId('workspace-section-masters').waitFor()
    await buyer.getByTestId('masters-quick-service').click()
    const sheet = buyer.getByTestId('customer-service-create')
    await sheet.waitFor()
    await buyer.getByTestId('dispatch-tab-COACHING').click()
    await sheet.locator('[data-game-id="1"]').click()
    await readyForPicture(buyer, '[data-testid="customer-service-create"]')
    await screenshotThemes(buyer, 'quotes-customer-service')
    await expectAccessible(buyer, 'the customer-service sheet')
    await buyer.getByTestId('customer-service-contact').click()
    await buyer
      .getByTestId('chat-session-title')
      .filter({ hasText: account('staff').nickname })
      .waitFor()
    const [consultation] = await standin.quotes.of('demo2')
    assert.deepEqual([consultation.issuer, consultation.status, consultation.serviceType], ['staff', 'REQUESTED', 'COACHING'])
    await buyer.getByTestId('composer-editor').click()
    await buyer.keyboard.type('想上王者，今晚有空')
    await buyer.keyboard.press('Enter')

    // The staff member's list marks the buyer, whose consultation still waits; opening the
    // buyer's chat receives it.
    await staff.getByTestId('workspace-nav-chats').click()
    const row = staff.getByTestId(`conversation-row-C2C${buyerIm}`)
    await row.getByTestId('conversation-awaiting').waitFor({ timeout: scaled(15_000) })
    await openSheet(staff, { kind: 'quote', quoteId: consultation.id })
    await staff.getByTestId('quote-detail-hint').filter({ hasText: '接待后自动给买家发送你的欢迎语' }).waitFor()
    await staff.getByTestId('quote-action-accept').waitFor()
    await staff.getByTestId('detail-sheet-close').click()
    await row.click()
    await expectToast(staff, 'success', '已接待，欢迎语已发给对方')
    await staff
      .getByTestId('chat-session-title')
      .filter({ hasText: account('demo2').nickname })
      .waitFor()
    // The service sends the welcome in the staff member's name: both sides see it.
    await staff
      .getByTestId('bubble-text')
      .filter({ hasText: '你好，我是订单客服' })
      .waitFor({ timeout: scaled(15_000) })
    await buyer
      .getByTestId('bubble-text')
      .filter({ hasText: '你好，我是订单客服' })
      .waitFor({ timeout: scaled(15_000) })
    await row.getByTestId('conversation-awaiting').waitFor({ state: 'detached' })
    assert.ok((await standin.quotes.get(consultation.id)).csAcceptedTime, 'received')

    // Three orders sent inside the consultation; the staff member takes the third back from
    // its card in the chat, and the buyer pays the first from its card.
    const issue = (title, amount, requestId) =>
      api(staff, 'post', `/app/order-quotes/${consultation.id}/issue`, { requestId, title, description: '三局', amount, zoneId: '11' })
    for (const [title, amount, requestId] of [
      ['巅峰赛上分', '30.00', 'e2e-issue-1'],
      ['晋级赛保段', '45.50', 'e2e-issue-2'],
      ['临时加单', '12.00', 'e2e-issue-3'],
    ])
      assert.equal((await issue(title, amount, requestId)).code, 200)
    const card = (title) => buyer.getByTestId('bubble-business-card').filter({ hasText: title })
    await card('临时加单').waitFor({ timeout: scaled(15_000) })

    // The buyer has the third one's sheet open, about to pay it, when it is withdrawn.
    await card('临时加单').click()
    const quoteSheet = buyer.getByTestId('quote-detail')
    await buyer.getByTestId('quote-detail-footer').filter({ hasText: '应付 12.00 金豆' }).waitFor()

    // The first press only arms "撤回" and lapses after three seconds; two presses together
    // withdraw the quote.
    const ownCard = staff.getByTestId('bubble-business-card-row').filter({ hasText: '临时加单' })
    const withdraw = ownCard.getByTestId('bubble-quote-withdraw')
    await ownCard
      .getByTestId('bubble-card-state')
      .filter({ hasText: '待支付' })
      .waitFor({ timeout: scaled(15_000) })
    // Read in the frame after the press, well inside the three seconds however busy the machine.
    const armed = await withdraw.evaluate((button) => {
      button.click()
      return new Promise((resolve) => requestAnimationFrame(() => resolve([button.textContent.trim(), button.title])))
    })
    assert.deepEqual(armed, ['确认撤回？', '再点一次确认撤回，对方将无法再支付这一单'])
    await withdraw.filter({ hasText: /^\s*撤回\s*$/ }).waitFor()
    assert.equal((await standin.quotes.get(consultation.id)).children.find((child) => child.title === '临时加单').status, 'SENT')
    await withdraw.dblclick()
    await expectToast(staff, 'success', '已撤回这一单')
    await ownCard.getByTestId('bubble-card-state').filter({ hasText: '已取消' }).waitFor()
    await withdraw.waitFor({ state: 'detached' })
    const withdrawn = (await standin.quotes.get(consultation.id)).children.find((child) => child.title === '临时加单')
    assert.deepEqual([withdrawn.status, withdrawn.endReason], ['CANCELLED', '客服撤回了报价单'])
    // The buyer's payment of the withdrawn quote is refused and nothing is charged; the sheet
    // reads again and shows it withdrawn, with nothing left to pay.
    await buyer.getByTestId('quote-action-pay').click()
    await enterFundPassword(buyer)
    await expectToast(buyer, 'error', '报价单已更新，请刷新后重试')
    await buyer.getByTestId('quote-detail-status').filter({ hasText: '已取消' }).waitFor()
    assert.equal((await buyer.getByTestId('quote-end-reason').textContent()).trim(), '客服撤回了报价单')
    assert.equal(await buyer.getByTestId('quote-action-pay').count(), 0)
    assert.equal((await standin.wallet.state('demo2')).balanceCents, BALANCE_CENTS)
    await buyer.getByTestId('detail-sheet-close').click()
    await quoteSheet.waitFor({ state: 'detached' })

    assert.ok((await card('巅峰赛上分').textContent()).includes('30.00 金豆'), 'the card shows beans through the money format')
    await card('巅峰赛上分').click()
    await quoteSheet.waitFor()
    await buyer.getByTestId('quote-detail-footer').filter({ hasText: '应付 30.00 金豆' }).waitFor()
    await readyForPicture(buyer, '[data-testid="quote-detail"]')
    await screenshotThemes(buyer, 'quotes-sheet-buyer')
    await expectAccessible(buyer, 'the quote sheet, buyer')
    await buyer.getByTestId('quote-buyer-note').fill('周末晚上打')

    // The payment's answer comes only after the client stopped waiting: the service took the
    // money, the buyer hears the outcome is unknown and the prompt stays. The retry reuses
    // the request id, so the service answers with the first payment: a new id would be
    // refused, the quote being paid already.
    const patience = Math.min(scaled(3_000), 25_000)
    const usual = await buyer.evaluate((ms) => {
      const { http } = window.__quilloApi
      const before = http.defaults.timeout
      http.defaults.timeout = ms
      return before
    }, patience)
    await standin.setFault('quotes.pay', { lose: 'delay', delayMs: patience * 2 })
    try {
      await buyer.getByTestId('quote-action-pay').click()
      await buyer.getByTestId('fund-password-input').fill(FUND_PASSWORD)
      await buyer.getByTestId('fund-password-submit').click()
      await expectToast(buyer, 'warning', '网络异常，结果待确认。再次提交只会确认结果，不会重复扣款')
    } finally {
      await buyer.evaluate((ms) => (window.__quilloApi.http.defaults.timeout = ms), usual)
    }
    assert.equal((await standin.wallet.state('demo2')).balanceCents, BALANCE_CENTS - 3000, 'the lost payment went through')
    await enterFundPassword(buyer)
    await expectToast(buyer, 'success', '支付成功')
    const orderSheet = buyer.locator('[data-sheet-key^="order:"]')
    await orderSheet.waitFor()
    const orderId = (await orderSheet.getAttribute('data-sheet-key')).slice('order:'.length)
    const paid = await standin.orders.get(orderId)
    assert.deepEqual([paid.status, paid.totalCents], ['HALL_OPEN', 3000])
    const wallet = await standin.wallet.state('demo2')
    assert.equal(wallet.balanceCents, BALANCE_CENTS - 3000)
    assert.deepEqual(
      wallet.logs.filter((entry) => entry.bizType === 'provider_order_escrow').map((entry) => entry.changeCents),
      [-3000],
      'one debit, to the cent',
    )

    // The provider grabs it in the hall.
    await openDeskPage(provider, 'hall')
    const hallRow = provider.locator(`[data-testid="order-hall-row"][data-order-id="${orderId}"]`)
    await hallRow.waitFor({ timeout: scaled(15_000) })
    await hallRow.getByTestId('order-hall-grab').click()
    await eventually(
      () => standin.orders.get(orderId),
      (order) => order.status === 'ACCEPTED',
      'the grabbed order',
    )

    // The staff member sees the consultation as its issuer.
    await openSheet(staff, { kind: 'quote', quoteId: consultation.id })
    await staff.getByTestId('quote-children').filter({ hasText: '已付 1 / 共 3 单' }).waitFor()
    await readyForPicture(staff, '[data-testid="quote-detail"]')
    await screenshotThemes(staff, 'quotes-sheet-issuer')
    await expectAccessible(staff, 'the quote sheet, issuer')

    // The buyer ends the consultation: the unpaid child goes with it and its card says so.
    await buyer.getByTestId('detail-sheet-close').click()
    await openSheet(buyer, { kind: 'quote', quoteId: consultation.id })
    await buyer.getByTestId('quote-action-end').click()
    await confirmQuestion(buyer, '还没付款的 1 单会一并作废')
    await expectToast(buyer, 'success', '已结束咨询')
    await buyer.getByTestId('detail-sheet-close').click()
    await card('晋级赛保段')
      .getByTestId('bubble-card-state')
      .filter({ hasText: '已取消' })
      .waitFor({ timeout: scaled(15_000) })
    await card('巅峰赛上分').getByTestId('bubble-card-state').filter({ hasText: '已支付' }).waitFor()
    await card('临时加单').getByTestId('bubble-card-state').filter({ hasText: '已取消' }).waitFor()
    const ended = await standin.quotes.get(consultation.id)
    assert.deepEqual(
      ended.children.map((child) => child.status),
      ['PAID', 'CANCELLED', 'CANCELLED'],
    )
  })

  it('receives waiting consultations from the quote sheet and from the issuer list', async () => {
    const staffIm = account('staff').imUserId
    for (const [buyer, quoteId] of [
      ['demo', '7201'],
      ['demo2', '7202'],
    ]) {
      // One waiting consultation per buyer: the seeded one of demo's ends first.
      await standin.listBadges.setAwaiting('staff', buyer, null)
      await standin.listBadges.setAwaiting('staff', buyer, quoteId)
      await standin.chat.inject(account(buyer).imUserId, { conversationType: 'C2C', to: staffIm, type: 'TIMTextElem', payload: { text: '在吗' } })
    }
    const staff = await signedIn('staff')
    await staff.getByTestId('workspace-nav-chats').click()
    const row = (buyer) => staff.getByTestId(`conversation-row-C2C${account(buyer).imUserId}`)
    for (const buyer of ['demo', 'demo2'])
      await row(buyer)
        .getByTestId('conversation-awaiting')
        .waitFor({ timeout: scaled(15_000) })

    // "接待" on the consultation's sheet: received, the buyer's chat opens, the mark goes.
    await openSheet(staff, { kind: 'quote', quoteId: '7201' })
    await staff.getByTestId('quote-action-accept').click()
    await expectToast(staff, 'success', '已接待，欢迎语已发给买家')
    await staff
      .getByTestId('chat-session-title')
      .filter({ hasText: account('demo').nickname })
      .waitFor()
    await row('demo').getByTestId('conversation-awaiting').waitFor({ state: 'detached' })

    // "接待" on the issuer's list row: the same for the other buyer.
    await openSheet(staff, { kind: 'quotes', side: 'provider' })
    const receiveRow = staff.getByTestId('quote-row-accept-7202')
    await receiveRow.waitFor()
    // The first reception's toast goes first, so the one read next is this reception's.
    await staff.locator('.toast-item').waitFor({ state: 'detached', timeout: scaled(10_000) })
    await receiveRow.click()
    await expectToast(staff, 'success', '已接待，欢迎语已发给买家')
    await staff
      .getByTestId('chat-session-title')
      .filter({ hasText: account('demo2').nickname })
      .waitFor()
    await row('demo2').getByTestId('conversation-awaiting').waitFor({ state: 'detached' })
    for (const id of ['7201', '7202']) assert.ok((await standin.quotes.get(id)).csAcceptedTime, `${id} received`)
  })

  it('goes back to the previous staff member when "换一位" is refused with 4092', async () => {
    const buyer = await signedIn('demo')
    await openSheet(buyer, { kind: 'customerService' })
    const sheet = buyer.getByTestId('customer-service-create')
    await sheet.locator('[data-game-id="1"]').click()
    await buyer.getByTestId('return-staff').filter({ hasText: '在线，可以直接找她' }).waitFor()
    await buyer.getByTestId('prefer-other').click()
    await buyer.getByTestId('customer-service-contact').click()
    await confirmQuestion(buyer, `目前只有上次为你服务的客服「${account('staff').nickname}」在线，要不要找她？`)
    await buyer
      .getByTestId('chat-session-title')
      .filter({ hasText: account('staff').nickname })
      .waitFor()
    const mine = await standin.quotes.of('demo')
    assert.deepEqual(
      mine.map((quote) => [quote.issuer, quote.status]),
      [['staff', 'REQUESTED']],
      'the open consultation is taken up again, no second one',
    )
  })

  it('places a self-service dispatch order that lands in the hall', async () => {
    await standin.orders.setSettings({ homeSelfService: true })
    await standin.orders.setTemplates([
      { gameId: '1', serviceType: 'COMPANION', packageName: '娱乐陪玩 1 小时', priceCents: 2500, groupId: '1', groupName: '娱乐', zoneIds: ['11', '12'] },
      { gameId: '1', serviceType: 'COMPANION', packageName: '技术陪玩 1 小时', priceCents: 4000, groupId: '2', groupName: '技术', zoneIds: ['11'] },
    ])
    await standin.wallet.setBalance('demo', BALANCE_CENTS)
    const buyer = await signedIn('demo')
    await setFundPassword('demo')
    await buyer.getByTestId('masters-quick-companion').click()
    const sheet = buyer.getByTestId('dispatch-create')
    await sheet.waitFor()
    await sheet.locator('[data-game-id="1"]').click()
    await buyer.getByTestId('dispatch-next').click()
    await expectToast(buyer, 'warning', '请选择区服')
    await sheet.locator('[data-zone-id="11"]').click()
    await sheet.locator('[data-package-id]').first().click()
    await buyer.locator('.toast-item').waitFor({ state: 'detached', timeout: scaled(10_000) })
    await readyForPicture(buyer, '[data-testid="dispatch-create"]')
    await screenshotThemes(buyer, 'quotes-dispatch')
    await expectAccessible(buyer, 'the dispatch sheet')
    await buyer.getByTestId('dispatch-next').click()
    await buyer.getByTestId('dispatch-schedule').fill('今晚 20:00 之后')
    await buyer.getByTestId('dispatch-submit').click()
    await enterFundPassword(buyer)
    await expectToast(buyer, 'success', '订单已支付，正在等待大神接单')
    const orderSheet = buyer.locator('[data-sheet-key^="order:"]')
    await orderSheet.waitFor()
    const orderId = (await orderSheet.getAttribute('data-sheet-key')).slice('order:'.length)
    const order = await standin.orders.get(orderId)
    assert.deepEqual([order.status, order.scheduleText, order.totalCents], ['HALL_OPEN', '今晚 20:00 之后', 2500])
  })
})
