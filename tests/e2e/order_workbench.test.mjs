// The order customer-service workbench in Chromium against the stand-in, with the staff
// member, the buyer and the provider each in a client of their own: a paid dispatch order
// reaches "待我处理", is published and grabbed; a frozen SUBMITTED order waits past its
// auto-confirm until unfrozen; the staff page through their orders, cancel a recorded
// outside order and record its channel refund; an outside order is recorded for an unregistered buyer, its
// number refused the second time, bound by the buyer in "绑定订单" and refused to a second
// account; an offline staff member's reply reaches a buyer who writes twice once; a
// withdrawn role leaves the workbench with the 4 s warning; and a user let in by the open
// event leaves on the server's 403. Screenshots, light and dark, go to test-results/e2e/
// (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import {
  closeStandin,
  darkTheme,
  noSpillAtLargeFont,
  openDeskPage,
  readyForPicture,
  screenshot,
  screenshotThemes,
  signedInShell,
  stopShells,
  suiteStandin,
  expectToast,
} from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const HOUR = 3600 * 1000
const SECTION = '[data-testid="workspace-section-order-workbench"]'

const section = (page) => page.locator(SECTION)
const shownSection = (page) => page.getByTestId('workspace-main').getAttribute('data-section')
const dispatchEvent = (page, name, detail) => page.evaluate(([name, detail]) => window.dispatchEvent(new CustomEvent(name, { detail })), [name, detail])

async function openWorkbench(page) {
  await page.getByTestId('workspace-nav-order-workbench').click()
  await section(page)
    .getByTestId('workbench-orders')
    .and(page.locator('[data-loaded="true"]'))
    .waitFor({ timeout: scaled(15_000) })
}

async function answerDialog(page, text) {
  await page.getByTestId('workbench-dialog').waitFor()
  if (text !== undefined) await page.getByTestId('workbench-dialog-input').fill(text)
  await page.getByTestId('workbench-dialog-confirm').click()
  await page.getByTestId('workbench-dialog').waitFor({ state: 'detached' })
}

// A toast of that kind and text (an earlier one may still show).
const toastShows = (page, kind, text) => page.locator(`.toast-item.${kind} .toast-message`).filter({ hasText: text }).first().waitFor()

// The "me" rail's entry `key`, its page shown.
async function openEntry(page, key) {
  await page.getByTestId(`me-rail-${key}`).click()
  await page.locator(`[data-testid="me-pane"][data-entry="${key}"]`).waitFor()
}

// The last text bubble with that text in the open conversation.
const bubble = (page, text) => page.getByTestId('chat-center-pane').getByTestId('bubble-text').filter({ hasText: text }).last()

// Sends a text from the open conversation's composer and waits until the service took it
// (the row has the service's id instead of the local one).
async function send(page, text) {
  const composer = page.getByTestId('composer-editor')
  await composer.fill(text)
  await composer.press('Enter')
  await eventually(
    () => bubble(page, text).evaluate((element) => element.closest('[data-message-id]').dataset.messageId),
    (id) => !!id && !id.startsWith('local'),
    `"${text}" sent`,
  )
}

// The detail of the order, loaded.
async function detailShows(page, orderId) {
  await page.getByTestId(`workbench-open-${orderId}`).click()
  await page.locator(`[data-testid="workbench-detail"][data-order="${orderId}"][data-loading="false"]`).waitFor()
}

describe('the order workbench in Chromium against the stand-in', { timeout: scaled(300_000) }, () => {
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

  async function signedIn(username) {
    const { page } = await signedInShell(shells, {
      username,
      password: settings.demoPassword,
      chat: true,
    })
    await page.getByTestId('workspace-section-masters').waitFor()
    return page
  }

  it('brings a paid dispatch order to the staff, who publish it for a provider to grab', async () => {
    await standin.market.setPolicy({ homeSelfService: false })
    await standin.gifts.setBalance('demo', 100_000)
    const order = await standin.orders.create({
      buyer: 'demo',
      status: 'PENDING_DISPATCH',
      orderSource: 'HOME_DISPATCH',
      gameId: '1',
      serviceType: 'COACHING',
      zoneId: '11',
      packageName: '巅峰赛上分 3 局',
      totalCents: 8800,
      buyerNote: '想冲王者，晚上 8 点后有空',
    })
    const [staff, provider] = await Promise.all([signedIn('staff'), signedIn('provider')])
    await openWorkbench(staff)
    await section(staff).getByTestId('workbench-filter-dispatch').click()
    const row = section(staff).getByTestId(`workbench-row-${order.id}`)
    await row.waitFor()
    assert.match(await row.textContent(), /待我处理/)
    assert.equal((await section(staff).getByTestId('summary-pending').textContent()).trim(), '1')
    await detailShows(staff, order.id)
    assert.match(
      await section(staff).getByTestId('workbench-banner').first().textContent(),
      /^新订单派给你了：核对需求后发布到接单大厅（\d\d-\d\d \d\d:\d\d 前未发布将由系统代发布）$/,
    )
    await readyForPicture(staff, SECTION)
    await screenshotThemes(staff, 'order-workbench-orders')
    await expectAccessible(staff, 'order-workbench-orders')

    // The reception status menu.
    await section(staff).getByTestId('work-status-button').click()
    await section(staff).getByTestId('work-status-BUSY').waitFor()
    await readyForPicture(staff, SECTION)
    await screenshotThemes(staff, 'order-workbench-status-menu')
    await expectAccessible(staff, 'order-workbench-status-menu')
    await staff.keyboard.press('Escape')
    await section(staff).getByTestId('work-status-BUSY').waitFor({ state: 'detached' })

    await section(staff).getByTestId(`row-publish-${order.id}`).click()
    await answerDialog(staff)
    await expectToast(staff, 'success', '已发布到接单大厅')
    await section(staff)
      .locator(`[data-testid="workbench-detail"][data-order="${order.id}"]`)
      .getByText('已发布，等待大神抢单', { exact: false })
      .first()
      .waitFor()
    assert.equal((await standin.orders.get(order.id)).status, 'HALL_OPEN')

    // The provider grabs it from the hall.
    await openDeskPage(provider, 'hall')
    const grab = provider.locator(`[data-testid="order-hall-row"][data-order-id="${order.id}"] [data-testid="order-hall-grab"]`)
    await grab.click({ timeout: scaled(15_000) })
    await provider.locator(`[data-testid="order-hall-row"][data-order-id="${order.id}"]`).waitFor({ state: 'detached', timeout: scaled(15_000) })
    assert.equal((await standin.orders.get(order.id)).status, 'ACCEPTED')

    // The staff's detail follows on a refresh: the provider shows.
    await section(staff).getByTestId('workbench-refresh').click()
    await section(staff).locator('[data-testid="workbench-detail"] [data-testid="order-status-chip"]').getByText('已接单').waitFor()
    await readyForPicture(staff, SECTION)
    await screenshotThemes(staff, 'order-workbench-detail')
    await expectAccessible(staff, 'order-workbench-detail')

    // The provider splits off half; the staff's detail lists the owner's line and the
    // open part, not yet accepted.
    await provider.evaluate(
      (orderId) => window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail: { kind: 'order', orderId } })),
      String(order.id),
    )
    await provider.locator(`[data-sheet-key="order:${order.id}"] [data-testid="order-detail-split-manage"]`).click()
    const plan = provider.locator(`[data-sheet-key="orderSplit:${order.id}"] [data-testid="order-split"]`)
    await plan.locator('[data-parts="2"]').click()
    await plan.getByTestId('order-split-create').click()
    await expectToast(provider, 'success', '已拆分，请把每一份分享给对应的大神')
    await section(staff).getByTestId('workbench-refresh').click()
    const split = section(staff)
      .locator('.wb-card')
      .filter({ has: staff.getByRole('heading', { name: '拆单分成' }) })
    await split.getByText('有分份未被接受').waitFor()
    const lines = await split.locator('.wb-lines > li').allTextContents()
    assert.equal(lines.length, 2, lines.join(' | '))
    assert.match(lines[0], /^\s*主接单 · 50%/)
    assert.match(lines[1], /^\s*第 1 份 · .+ · 50%/)
    await readyForPicture(staff, SECTION)
    await screenshotThemes(staff, 'order-workbench-split')

    // Font scale 1.3: the summary, rows and detail still hold.
    await staff.evaluate(() => window.__quilloSpine.applyUiSettingsToDom({ ...window.__quilloSpine.loadUiSettings(), fontScale: 1.3 }))
    await readyForPicture(staff, SECTION)
    await screenshot(staff, 'order-workbench-detail-scaled.png')
    await expectAccessible(staff, 'order-workbench-detail, font scale 1.3')
  })

  it('freezes a submitted order past its auto-confirm and lets it confirm once unfrozen', async () => {
    const order = await standin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      staff: 'staff',
      status: 'SUBMITTED',
      gameId: '1',
      serviceType: 'COACHING',
      zoneId: '11',
      paidOutside: true,
    })
    const [staff, buyer] = await Promise.all([signedIn('staff'), signedIn('demo')])
    await openWorkbench(staff)
    await section(staff).getByTestId(`row-freeze-${order.id}`).click()
    await answerDialog(staff, '买家反馈账号异常，需核查')
    await expectToast(staff, 'success', '已冻结，自动确认已暂停')
    await section(staff).getByTestId(`workbench-row-${order.id}`).getByText('已冻结：买家反馈账号异常，需核查').waitFor()

    await buyer.evaluate(
      (orderId) =>
        window.dispatchEvent(
          new CustomEvent('zq:open-detail-sheet', {
            detail: { kind: 'order', orderId },
          }),
        ),
      order.id,
    )
    const frozen = buyer.locator(`[data-sheet-key="order:${order.id}"] [data-testid="order-detail-frozen"]`)
    await frozen.waitFor({ timeout: scaled(15_000) })
    assert.match(await frozen.textContent(), /自动确认已暂停/)

    await standin.shiftClock(73 * HOUR)
    assert.equal((await standin.orders.get(order.id)).status, 'SUBMITTED')
    // The access tokens expired with the jump: the client refreshes on its own.
    await detailShows(staff, order.id)
    await section(staff).getByTestId('detail-unfreeze').click()
    await answerDialog(staff, '已核实无误，恢复流转')
    await expectToast(staff, 'success', '已解冻，自动流转恢复')
    await standin.shiftClock(73 * HOUR)
    assert.equal((await standin.orders.get(order.id)).status, 'REVIEW')
  })

  it('records an outside order for an unregistered buyer and refuses the same number again; the buyer binds it, a second account is told it is claimed', async () => {
    const staff = await signedIn('staff')
    await staff.getByTestId('workspace-nav-order-workbench').click()
    await section(staff).getByTestId('workbench-tab-create').click()
    const create = section(staff).getByTestId('workbench-create')
    await create.getByTestId('create-game-1').waitFor()

    async function fillOrder(number) {
      // After a recorded order the chosen game stays, listed again by "更换游戏".
      if (await create.getByTestId('create-chosen-game').isVisible()) {
        await create.getByTestId('create-change-game').click()
      }
      // A click, not a check: once chosen the game's radio gives way to the chosen game.
      await create.getByTestId('create-game-1').click()
      await create.getByTestId('create-chosen-game').waitFor()
      await create.getByTestId('create-zone-11').check()
      await create.getByTestId('create-custom').check()
      await create.getByTestId('create-title').fill('双排开黑 10 局')
      await create.getByTestId('create-amount').pressSequentially('12.345')
      assert.equal(await create.getByTestId('create-amount').inputValue(), '12.34')
      await create.getByTestId('create-next-buyer').click()
      await create.getByTestId('create-external-no').fill(number)
      await create.getByTestId('create-buyer-ref').fill('淘宝 尾号 0001')
      await create.getByTestId('create-next-needs').click()
    }

    await fillOrder('TB-E2E-0001')
    await create.getByTestId('create-step-needs').waitFor()
    await readyForPicture(staff, SECTION)
    await screenshotThemes(staff, 'order-workbench-create')
    await expectAccessible(staff, 'order-workbench-create')
    await create.getByTestId('create-submit').click()
    await expectToast(staff, 'success', '订单已录入，已发布到接单大厅')
    await create.getByTestId('create-step-service').waitFor()

    await fillOrder('TB-E2E-0001')
    assert.equal((await create.getByTestId('create-error').textContent()).trim(), '该订单号已录入过，请勿重复录单')
    await create.getByTestId('create-step-buyer').waitFor()

    // The recorded order: in the hall, unregistered buyer, the amount as typed.
    await section(staff).getByTestId('workbench-tab-orders').click()
    const recorded = await standin.orders.get(
      (await section(staff).locator('[data-testid^="workbench-row-"]').first().getAttribute('data-testid')).slice('workbench-row-'.length),
    )
    assert.deepEqual(
      [recorded.status, recorded.orderSource, recorded.totalCents, recorded.externalOrderNo],
      ['HALL_OPEN', 'EXTERNAL_CHANNEL', 1234, 'TB-E2E-0001'],
    )
    await detailShows(staff, recorded.id)
    await section(staff).getByTestId('detail-unregistered').waitFor()

    // The buyer binds that order in "绑定订单" by its number, typed with blanks: the
    // order sheet opens.
    const buyer = await signedIn('demo')
    await openEntry(buyer, 'bind-order')
    const input = buyer.getByTestId('bind-order-input')
    await eventually(() => input.evaluate((element) => element === document.activeElement), Boolean, 'the field focused on open')
    await readyForPicture(buyer)
    await expectAccessible(buyer, 'bind order')
    await darkTheme(buyer)
    await expectAccessible(buyer, 'bind order, dark')
    await darkTheme(buyer, false)
    await screenshotThemes(buyer, 'me-bind-order')
    await noSpillAtLargeFont(buyer, '[data-testid="me-page-bind-order"]')

    await input.fill('abc')
    await input.press('Enter')
    await toastShows(buyer, 'warning', '订单号格式不正确，请从订单详情中复制完整单号')
    await input.fill(' TB-E2E- 00 01 ')
    await input.press('Enter')
    await toastShows(buyer, 'success', '已绑定，订单已关联到你的账号')
    await buyer.locator(`[data-sheet-key="order:${recorded.id}"] [data-testid="order-detail"]`).waitFor()
    assert.equal(await input.inputValue(), '')
    const { accounts } = await standin.state()
    assert.equal((await standin.orders.get(recorded.id)).buyerUserId, accounts.find((account) => account.username === 'demo').id)

    // A second account typing the same number is told it is claimed.
    const other = await signedIn('demo2')
    await openEntry(other, 'bind-order')
    const field = other.getByTestId('bind-order-input')
    await field.fill('TB-E2E-0001')
    await other.getByTestId('bind-order-submit').click()
    const notice = other.getByTestId('bind-order-notice')
    await notice.getByText('该订单已被认领').waitFor()
    await notice.getByText('这个订单已经关联到其他平台账号。').waitFor()
    await readyForPicture(other)
    await expectAccessible(other, 'claimed notice', {
      include: '[data-testid="bind-order-notice"]',
    })
    await screenshotThemes(other, 'me-bind-order-claimed')
    await other.keyboard.press('Escape')
    await notice.waitFor({ state: 'detached' })
    await eventually(() => field.evaluate((element) => element === document.activeElement), Boolean, 'the field focused again')
    assert.equal((await standin.orders.get(recorded.id)).buyerUserId, accounts.find((account) => account.username === 'demo').id)
  })

  it('录单 changes the chosen game and says when the game offers no package of the type, its one zone chosen', async () => {
    // 和平精英 is in scope only for 陪练: it has no 陪玩 package for this staff member.
    await standin.workbench.setStaff('staff', {
      scopes: [
        { gameId: '1', serviceType: 'COMPANION' },
        { gameId: '2', serviceType: 'COACHING' },
      ],
    })
    const staff = await signedIn('staff')
    await staff.getByTestId('workspace-nav-order-workbench').click()
    await section(staff).getByTestId('workbench-tab-create').click()
    const create = section(staff).getByTestId('workbench-create')
    await create.locator('input[name="wb-service-type"][value="COMPANION"]').check()
    await create.getByTestId('create-game-1').click()
    await create.locator('[data-testid^="create-package-"]').first().waitFor()
    await create.getByTestId('create-change-game').click()
    await create.getByTestId('create-game-2').click()
    assert.equal((await create.getByTestId('create-chosen-game').textContent()).trim(), '和平精英')
    await create.getByTestId('create-zone-21').and(staff.locator(':checked')).waitFor()
    assert.equal((await create.getByTestId('create-packages-empty').textContent()).trim(), '该游戏暂未开放这类服务的套餐')
    await create.getByTestId('create-change-game').waitFor()
    await readyForPicture(staff, SECTION)
    await screenshotThemes(staff, 'order-workbench-create-no-packages')
  })

  it("pages the staff's orders, cancels a recorded outside order and records its channel refund", async () => {
    const outside = await standin.orders.create({
      buyer: 'demo',
      staff: 'staff',
      status: 'PENDING_DISPATCH',
      orderSource: 'EXTERNAL_CHANNEL',
      externalOrderNo: 'TB-E2E-0101',
      paidOutside: true,
      gameId: '1',
      serviceType: 'COMPANION',
      zoneId: '11',
    })
    await standin.orders.createMany(
      Array.from({ length: 21 }, () => ({
        buyer: 'demo',
        staff: 'staff',
        status: 'PENDING_DISPATCH',
        gameId: '1',
        serviceType: 'COMPANION',
        zoneId: '11',
      })),
    )
    const staff = await signedIn('staff')
    await openWorkbench(staff)
    const list = section(staff).getByTestId('workbench-orders')
    assert.equal(await list.getAttribute('data-rows'), '20')
    await section(staff).getByTestId('workbench-next-page').click()
    await section(staff).locator('[data-testid="workbench-orders"][data-rows="2"]').waitFor()
    assert.equal(await section(staff).getByTestId('workbench-next-page').isDisabled(), true)
    // The first order recorded is the oldest: on the last page.
    await detailShows(staff, outside.id)
    await section(staff).getByTestId('detail-cancel').click()
    await answerDialog(staff, '订单号录错，重新录入')
    await expectToast(staff, 'success', '已撤销，可重新录入该订单号；款项请在站外按原渠道处理')
    const refund = section(staff).getByTestId('detail-refund')
    await refund.waitFor()
    await readyForPicture(staff, SECTION)
    await screenshotThemes(staff, 'order-workbench-refund-pending')
    await refund.click()
    await answerDialog(staff, '渠道退款单 R20261217')
    await expectToast(staff, 'success', '已记录渠道退款')
    await refund.waitFor({ state: 'detached' })
    const after = await standin.orders.get(outside.id)
    assert.equal(after.status, 'CANCELLED')
    assert.ok(
      after.events.some((entry) => entry.title === '客服已确认渠道退款'),
      'the channel refund recorded',
    )
  })

  it("sets the welcome message and offline reply above the consultations on the profile's version; offline, a buyer gets the reply once", async () => {
    await standin.workbench.setStaff('staff', { maxActiveTasks: 5 })
    await standin.orders.create({
      buyer: 'demo',
      staff: 'staff',
      status: 'PENDING_DISPATCH',
      gameId: '1',
      serviceType: 'COACHING',
      zoneId: '11',
      paidOutside: true,
    })
    // demo2 has no consultation waiting with the staff member, so no welcome comes in.
    const [staff, buyer] = await Promise.all([signedIn('staff'), signedIn('demo2')])
    await openWorkbench(staff)
    await section(staff).getByTestId('workbench-tab-quotes').click()
    const settingsBlock = section(staff).getByTestId('staff-settings')
    await settingsBlock.waitFor()
    const textOf = async (id) => (await settingsBlock.getByTestId(id).textContent()).trim()
    assert.deepEqual(
      [await textOf('staff-tasks'), await textOf('staff-welcome-mode'), await textOf('staff-offline-state')],
      ['1 / 5', '平台', '设为「已离线」后生效'],
    )
    assert.match(await textOf('staff-welcome-text'), /^你好，我是订单客服/)

    // A personal welcome: saved, and the card shows the server's answer.
    await settingsBlock.getByTestId('staff-welcome-edit').click()
    const dialog = staff.getByTestId('welcome-dialog')
    await dialog.getByRole('dialog', { name: '接待欢迎语' }).waitFor()
    await dialog.getByTestId('welcome-mode-personal').check()
    await dialog.getByTestId('welcome-text').fill('我是小秋，{服务}交给我～')
    await readyForPicture(staff, '[data-testid="welcome-dialog"]')
    await screenshotThemes(staff, 'order-workbench-welcome-dialog')
    await expectAccessible(staff, 'order-workbench welcome dialog')
    await staff.keyboard.press('Control+Enter')
    await toastShows(staff, 'success', '接待欢迎语已更新')
    await dialog.waitFor({ state: 'detached' })
    assert.deepEqual([await textOf('staff-welcome-mode'), await textOf('staff-welcome-text')], ['个人', '我是小秋，{服务}交给我～'])

    // The profile changed elsewhere: the stale save is refused and reloads the profile;
    // the same save again goes through on the fresh version.
    await standin.workbench.setStaff('staff', { weight: 2 })
    await settingsBlock.getByTestId('staff-offline-edit').click()
    await dialog.getByRole('dialog', { name: '离线自动回复' }).waitFor()
    await dialog.getByTestId('welcome-mode-personal').check()
    await dialog.getByTestId('welcome-text').fill('晚点回你，先说需求')
    await dialog.getByTestId('welcome-save').click()
    await toastShows(staff, 'error', '资料已更新，请刷新后重试')
    await dialog.getByTestId('welcome-save').click()
    await toastShows(staff, 'success', '离线自动回复已更新')
    await dialog.waitFor({ state: 'detached' })
    assert.equal(await textOf('staff-offline-text'), '晚点回你，先说需求')

    // Offline: the reply is in force.
    await section(staff).getByTestId('work-status-button').click()
    await section(staff).getByTestId('work-status-OFFLINE').click()
    await toastShows(staff, 'success', '接待状态已更新')
    await settingsBlock.getByTestId('staff-offline-state').getByText('已离线，正在生效').waitFor()
    await readyForPicture(staff, SECTION)
    await screenshotThemes(staff, 'order-workbench-quotes')
    await expectAccessible(staff, 'order-workbench-quotes')

    await staff.evaluate(() => window.__quilloSpine.applyUiSettingsToDom({ ...window.__quilloSpine.loadUiSettings(), fontScale: 1.3 }))
    await readyForPicture(staff, SECTION)
    await screenshot(staff, 'order-workbench-quotes-scaled.png')
    await expectAccessible(staff, 'order-workbench-quotes, font scale 1.3')

    // The buyer finds the staff member by name and writes twice: the reply, in the staff
    // member's words, comes after the first message only.
    const { accounts } = await standin.state()
    const chatIdOf = (username) => accounts.find((account) => account.username === username).imUserId
    const [buyerId, staffId] = [chatIdOf('demo2'), chatIdOf('staff')]
    await buyer.getByTestId('workspace-nav-chats').click()
    await buyer.getByTestId('conversation-search').click()
    const search = buyer.getByTestId('global-search')
    await search.getByTestId('global-search-scope-users').click()
    await search.getByTestId('global-search-input').fill('staff')
    await search.getByTestId('global-search-user-staff').click()
    const card = buyer.getByTestId('friend-profile-card')
    await card.getByTestId('friend-profile-message').click()
    await card.waitFor({ state: 'detached' })
    await buyer.keyboard.press('Escape')
    await search.waitFor({ state: 'detached' })
    await buyer.getByTestId('chat-center-pane').getByTestId('composer-editor').waitFor()

    await send(buyer, '在吗？想约今晚的陪练')
    await bubble(buyer, '晚点回你，先说需求').waitFor({ timeout: scaled(10_000) })
    await send(buyer, '三局，晚上八点')
    // The second message has had its chance once the staff member's answer, written
    // after it, reaches the buyer: a second reply would have come before it.
    await staff.getByTestId('workspace-nav-chats').click()
    await staff.getByTestId(`conversation-row-C2C${buyerId}`).click()
    await bubble(staff, '三局，晚上八点').waitFor({ timeout: scaled(10_000) })
    await send(staff, '回来了，这就安排')
    await bubble(buyer, '回来了，这就安排').waitFor({ timeout: scaled(10_000) })
    const expected = [
      [true, '在吗？想约今晚的陪练'],
      [false, '晚点回你，先说需求'],
      [true, '三局，晚上八点'],
      [false, '回来了，这就安排'],
    ]
    const held = await standin.chat.messages(buyerId, `C2C${staffId}`)
    assert.deepEqual(
      held.map((message) => [message.from === buyerId, message.payload?.text]),
      expected,
    )
    // The buyer's view shows the same, in that order.
    const shown = await buyer
      .getByTestId('chat-center-pane')
      .getByTestId('bubble-text')
      .evaluateAll((bubbles) =>
        bubbles.map((element) => [element.closest('.msg-row').classList.contains('self'), element.querySelector('.qb-text-body').textContent.trim()]),
      )
    assert.deepEqual(shown, expected)
  })

  it('leaves the workbench with the 4 s warning when the role is withdrawn', async () => {
    const staff = await signedIn('staff')
    await openWorkbench(staff)
    await standin.workspace.setRole('staff', 'ORDER_SERVICE', false)
    await section(staff).getByTestId('workbench-refresh').click()
    await expectToast(staff, 'warning', '订单客服权限已停用，已退出订单工作台')
    await staff.waitForFunction(() => document.querySelector('[data-testid="workspace-main"]')?.dataset.section === 'chats')
    assert.equal(await staff.getByTestId('workspace-nav-order-workbench').count(), 0)
  })

  it('lets a non-staff user in by the open event, then leaves on the 403', async () => {
    const order = await standin.orders.create({
      buyer: 'demo2',
      status: 'PENDING_DISPATCH',
      gameId: '1',
      serviceType: 'COACHING',
      zoneId: '11',
      paidOutside: true,
    })
    const buyer = await signedIn('demo')
    await buyer.evaluate(() => {
      window.__sections = []
      new MutationObserver(() => window.__sections.push(document.querySelector('[data-testid="workspace-main"]').dataset.section)).observe(
        document.querySelector('[data-testid="workspace-main"]'),
        {
          attributes: true,
          attributeFilter: ['data-section'],
        },
      )
    })
    await dispatchEvent(buyer, 'zq:open-workbench-order', {
      orderId: order.id,
    })
    await buyer.waitForFunction(() => document.querySelector('[data-testid="workspace-main"]')?.dataset.section === 'chats', null, { timeout: scaled(15_000) })
    // It was let in first.
    assert.deepEqual(await buyer.evaluate(() => window.__sections), ['order-workbench', 'chats'])
    assert.equal(await shownSection(buyer), 'chats')
    // The grant is gone: the nav never offered the workbench, and asking again means the event again.
    assert.equal(await buyer.getByTestId('workspace-nav-order-workbench').count(), 0)
    assert.equal(await buyer.locator('.toast-item.warning').count(), 0)
  })
})
