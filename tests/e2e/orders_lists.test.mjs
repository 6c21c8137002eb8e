// The order lists and the order hall in Chromium against the stand-in: two providers grab
// the same hall order at once and exactly one wins; the provider's list shows its tabs,
// counts and cards and accepts an order in place; the buyer's list opens on the first tab
// with orders; the hall is pinned to the side bar and taken off. Screenshots, light and dark,
// go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { isDeepStrictEqual } from 'node:util'
import { encodePng } from '../../standin/png.mjs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { expectAccessible } from './accessibility.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, expectToast, openDeskPage, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

// The tab badges of a list as { tab: text }.
const badges = (page) =>
  page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('[data-testid="order-tab"]')].map((tab) => [
        tab.dataset.tab,
        tab.querySelector('[data-testid="order-tab-badge"]')?.textContent.trim() ?? '',
      ]),
    ),
  )
// The tab counts come from a request of their own, which can answer after the list does.
const badgesShow = (page, expected) =>
  eventually(
    () => badges(page),
    (shown) => isDeepStrictEqual(shown, expected),
    'the tab counts',
    { details: () => `wanted: ${JSON.stringify(expected)}` },
  )
const listSettled = (page, tab, rows) =>
  page.waitForFunction(
    ([tab, rows]) => {
      const list = document.querySelector('[data-testid="service-order-list"]')
      return list?.dataset.tab === tab && Number(list.dataset.loadedRows) === rows && !list.querySelector('[aria-busy="true"]')
    },
    [tab, rows],
    { timeout: scaled(10_000) },
  )

describe('order lists and the hall in Chromium against the stand-in', { timeout: scaled(150_000) }, () => {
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

  const signedIn = async (username) => (await signedInShell(shells, { username, password: settings.demoPassword, chat: true })).page

  it('two providers grab one hall order at once and exactly one wins', async () => {
    await standin.seed({ accounts: [{ username: 'rival', nickname: '对手大神' }] })
    await standin.market.addProviders([{ username: 'rival', packages: [{ gameId: '1', serviceType: 'COACHING', zoneIds: ['11'] }] }])
    await standin.workspace.setProvider('rival', true)
    const order = await standin.orders.create({
      buyer: 'demo',
      status: 'HALL_OPEN',
      gameId: '1',
      serviceType: 'COACHING',
      zoneId: '11',
      packageName: '巅峰赛上分 3 局',
      totalCents: 8800,
      providerIncomeCents: 7040,
    })
    const [provider, rival] = await Promise.all([signedIn('provider'), signedIn('rival')])
    for (const page of [provider, rival]) {
      await openDeskPage(page, 'hall')
      await page.locator(`[data-testid="order-hall-row"][data-order-id="${order.id}"]`).waitFor({ timeout: scaled(10_000) })
    }
    await readyForPicture(provider, '[data-testid="provider-order-hall"]')
    await expectAccessible(provider, 'order hall')
    await screenshotThemes(provider, 'orders-hall')

    const grab = (page) => page.locator(`[data-testid="order-hall-row"][data-order-id="${order.id}"] [data-testid="order-hall-grab"]`)
    await Promise.all([grab(provider).click(), grab(rival).click()])
    const outcomes = await Promise.all(
      [provider, rival].map((page) =>
        page
          .waitForFunction(
            () => [...document.querySelectorAll('.toast-item .toast-message')].map((el) => el.textContent.trim()).find((text) => text.includes('抢')),
            null,
            {
              timeout: scaled(10_000),
            },
          )
          .then((handle) => handle.jsonValue()),
      ),
    )
    assert.deepEqual([...outcomes].sort(), ['手慢了，这一单已经被抢走了', '抢单成功，进入订单群与客服、买家确认需求'].sort())
    assert.equal((await standin.orders.get(order.id)).status, 'ACCEPTED')
    // Both halls reload: the order is gone from either.
    for (const page of [provider, rival]) {
      await page.locator(`[data-testid="order-hall-row"][data-order-id="${order.id}"]`).waitFor({ state: 'detached', timeout: scaled(10_000) })
    }
  })

  it('the provider list shows its tabs, counts and cards and accepts an order in place', async () => {
    const entry = (status, extra = {}) => ({
      buyer: 'demo',
      provider: 'provider',
      status,
      gameId: '1',
      serviceType: 'COACHING',
      zoneId: '11',
      totalCents: 5000,
      providerIncomeCents: 4000,
      ...extra,
    })
    await standin.orders.createMany([
      entry('COMPLETED', { packageName: '单排陪练' }),
      entry('CANCELLED'),
      entry('SUBMITTED', {
        proofs: [
          { kind: 'LOGIN', uploader: 'provider' },
          { kind: 'FINISH', uploader: 'provider' },
        ],
      }),
      entry('IN_SERVICE', { proofs: [{ kind: 'LOGIN', uploader: 'provider' }], currentRank: '星耀二' }),
      entry('ACCEPTED', { roleName: '夜行者' }),
      entry('WAITING_ACCEPT', { packageName: '巅峰赛上分 3 局', roleName: '小鹿', currentRank: '钻石一' }),
      entry('WAITING_ACCEPT', { packageName: '晋级赛保段' }),
      { buyer: 'demo2', status: 'HALL_OPEN', gameId: '1', serviceType: 'COACHING', zoneId: '11' },
    ])
    const page = await signedIn('provider')
    await openDeskPage(page, 'orders')
    await listSettled(page, 'todo', 2)
    await badgesShow(page, { todo: '2', ongoing: '2', confirm: '1', done: '1', after: '', closed: '1' })
    assert.equal(await page.getByTestId('order-summary-headline').textContent(), '4')
    await readyForPicture(page, '[data-testid="service-order-list"]')
    await expectAccessible(page, 'provider order list')
    await screenshotThemes(page, 'orders-provider-list')

    const card = page.locator('[data-testid="provider-order-card"]').first()
    assert.equal((await card.getByTestId('provider-order-hint').textContent()).trim(), '老板已付款，等待你接单')
    await card.locator('[data-action="ACCEPT"]').click()
    await expectToast(page, 'success', '已接单，记得上传服务凭证')
    await listSettled(page, 'todo', 1)
    await badgesShow(page, { todo: '1', ongoing: '3', confirm: '1', done: '1', after: '', closed: '1' })

    // A confirmation declined sends nothing.
    await page.locator('[data-testid="provider-order-card"]').first().locator('[data-action="REJECT"]').click()
    await page.getByRole('dialog').getByText('拒绝接单').first().waitFor()
    await page.keyboard.press('Escape')
    await page.getByRole('dialog').waitFor({ state: 'detached' })
    assert.deepEqual(await badges(page), { todo: '1', ongoing: '3', confirm: '1', done: '1', after: '', closed: '1' })

    // The keyboard reaches the tabs; an empty tab explains itself.
    await page.locator('[data-testid="order-tab"][data-tab="todo"]').focus()
    for (let i = 0; i < 4; i += 1) await page.keyboard.press('ArrowRight')
    await listSettled(page, 'after', 0)
    assert.match(await page.getByTestId('order-list-empty').textContent(), /没有纠纷中的单/)
  })

  it("the card's proof and intervention buttons open the sheet's dialogs, and a press on the card opens the order", async () => {
    const order = await standin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'ACCEPTED',
      gameId: '1',
      serviceType: 'COACHING',
      zoneId: '11',
      totalCents: 5000,
      buyerNote: '晚上九点后在线',
    })
    const page = await signedIn('provider')
    await openDeskPage(page, 'orders')
    await page.locator('[data-testid="order-tab"][data-tab="ongoing"]').click()
    await listSettled(page, 'ongoing', 1)
    const card = page.locator(`[data-testid="provider-order-card"][data-order-id="${order.id}"]`)
    // The buyer's note shows on the card (and below on the sheet).
    assert.match(await card.getByTestId('provider-order-line').textContent(), /备注：晚上九点后在线/)

    // "上传开局截图" uploads through the proof dialog, with the sheet's texts.
    await card.locator('[data-action="PROOF"]').click()
    const proof = page.getByTestId('order-proof-dialog')
    await proof.waitFor()
    assert.match(await proof.textContent(), /上传开局截图/)
    const rgb = Buffer.alloc(48 * 32 * 3, 180)
    await page.getByTestId('order-proof-input').setInputFiles({ name: 'start.png', mimeType: 'image/png', buffer: encodePng(48, 32, rgb) })
    await page.getByTestId('order-proof-pending').waitFor()
    await page.getByTestId('order-proof-submit').click()
    await expectToast(page, 'success', '开局截图已上传')
    await proof.waitFor({ state: 'detached' })
    assert.equal((await standin.orders.get(order.id)).proofs.length, 1)

    // "申请介入" opens the dispute dialog the sheet opens.
    await card.locator('[data-action="DISPUTE"]').click()
    const dispute = page.getByTestId('order-dispute-dialog')
    await dispute.waitFor()
    assert.equal(await dispute.locator('h2').textContent(), '申请平台介入')
    await readyForPicture(page, '[data-testid="order-dispute-dialog"]')
    await screenshotThemes(page, 'orders-card-dispute')
    await page.keyboard.press('Escape')
    await dispute.waitFor({ state: 'detached' })

    // A mouse press on the card (not on a button) opens the order's sheet.
    await card.getByTestId('provider-order-line').click()
    const sheet = page.locator(`[data-sheet-key="order:${order.id}"] [data-testid="order-detail"]`)
    // The sheet shows its loading state first, inside the same element.
    await sheet.filter({ hasText: /备注\s*晚上九点后在线/ }).waitFor()
    await readyForPicture(page, `[data-sheet-key="order:${order.id}"]`)
    await screenshotThemes(page, 'orders-detail-note')
  })

  it('the buyer list opens on the first tab with orders', async () => {
    await standin.orders.createMany([
      {
        buyer: 'demo',
        provider: 'provider',
        status: 'REVIEW',
        gameId: '1',
        serviceType: 'COACHING',
        zoneId: '11',
        packageName: '巅峰赛上分 3 局',
        totalCents: 8800,
      },
      {
        buyer: 'demo',
        provider: 'provider',
        status: 'COMPLETED',
        gameId: '1',
        serviceType: 'COMPANION',
        zoneId: '11',
        packageName: '开黑陪玩 1 小时',
        totalCents: 3000,
        rating: 5,
        afterSaleInMs: 86_400_000,
      },
    ])
    const page = await signedIn('demo')
    await page.getByTestId('me-rail-orders').click()
    await listSettled(page, 'review', 1)
    await badgesShow(page, { todo: '', ongoing: '', review: '1', done: '1', after: '', closed: '' })
    const row = page.getByTestId('buyer-order-row').first()
    assert.match(await row.textContent(), /订单已结算，评价一下本次服务/)
    await readyForPicture(page, '[data-testid="service-order-list"]')
    await expectAccessible(page, 'buyer order list')
    await screenshotThemes(page, 'orders-buyer-list')
  })

  it('pins the hall to the side bar and takes it off again', async () => {
    const page = await signedIn('provider')
    await openDeskPage(page, 'hall')
    const pin = page.getByTestId('order-hall-pin')
    await pin.waitFor()
    assert.equal((await pin.textContent()).trim(), '固定到侧边栏')
    await pin.click()
    await expectToast(page, 'success', '已在侧边栏显示接单大厅')
    const entry = page.getByTestId('workspace-nav-provider-hall')
    await entry.waitFor()
    assert.equal((await pin.textContent()).trim(), '取消固定')
    // The pinned entry opens the hall on its own.
    await page.getByTestId('workspace-nav-masters').click()
    await entry.click()
    await page.locator('[data-testid="workspace-main"][data-section="provider-hall"]').waitFor()
    await page.locator('[data-testid="provider-order-hall"]:visible').waitFor()
    await readyForPicture(page)
    await screenshotThemes(page, 'orders-hall-pinned')
    // The desk keeps its own hall page mounted: the pinned section's button is the shown one.
    await page.locator('[data-testid="order-hall-pin"]:visible').click()
    await expectToast(page, 'success', '已从侧边栏移除接单大厅')
    await entry.waitFor({ state: 'detached' })
  })
})
