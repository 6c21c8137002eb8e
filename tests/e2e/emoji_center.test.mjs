// The emoji center in Chromium against the stand-in. demo (A) holds beans; demo2 (B)
// sends A a sticker of a store pack A does not own. A's composer panel shows the packs A
// has; "添加表情" on B's sticker opens the center's store at that pack; buying it asks
// first and takes its price from the balance once; a free pack is taken without asking
// or paying; the composer's panel then shows both packs. Screenshots, light and dark,
// go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { expectAccessible } from './accessibility.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, darkTheme, readyForPicture, screenshotThemes, signedInShell, suiteStandin, expectToast } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const origin = runtime.baseUrls[0].replace(/\/$/, '')
const BALANCE = 1000

describe('emoji center in Chromium against the stand-in', { timeout: scaled(180_000) }, () => {
  let standin
  let page
  const shells = []
  let peerChatId = ''

  const card = (packId) => page.locator(`[data-testid="emoji-card"][data-pack-id="${packId}"]`)
  const panelTabs = async () => {
    await page.getByTestId('composer-emoji').click()
    await page.getByTestId('emoji-panel').waitFor()
    // The tabs after the default one come with the loaded list.
    await page.getByTestId('emoji-tab-favorite').waitFor()
    const tabs = await page
      .locator('[data-testid^="emoji-tab-pack-"]')
      .evaluateAll((nodes) => nodes.map((node) => node.dataset.testid.replace('emoji-tab-pack-', '')))
    await page.keyboard.press('Escape')
    await page.getByTestId('emoji-panel').waitFor({ state: 'detached' })
    return tabs
  }
  const openChat = async () => {
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-C2C${peerChatId}`).click()
    await page.getByTestId('composer-editor').waitFor()
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    const { accounts } = await standin.state()
    const chatIdOf = (username) => accounts.find((account) => account.username === username).imUserId
    peerChatId = chatIdOf('demo2')
    await standin.gifts.setBalance('demo', BALANCE)
    const sticker = { source: 'store', packId: 1003, assetId: '100301', url: `${origin}/emoji/files/s10031.png`, hash: '' }
    await standin.chat.inject(peerChatId, {
      conversationType: 'C2C',
      to: chatIdOf('demo'),
      type: 'TIMCustomElem',
      payload: { data: JSON.stringify({ type: 'zq_sticker', ver: 1, data: sticker }), description: '[表情]', extension: '' },
    })
    ;({ page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, chat: true }))
  })

  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t)
  })

  after(async () => {
    await Promise.all(shells.map((shell) => shell.stop()))
    await closeStandin(standin)
  })

  it("opens a chat sticker's pack, charges a paid pack once and takes a free one without asking; the composer follows", async () => {
    await openChat()
    assert.deepEqual(await panelTabs(), ['1001'])

    // "添加表情" on the peer's store sticker: the center's store, at that pack.
    await page.locator('[data-testid="chat-center-pane"] [data-testid="bubble-sticker"]').first().click({ button: 'right' })
    await page.getByTestId('message-menu-addEmoji').click()
    await page.getByTestId('emoji-center').waitFor()
    await eventually(
      () =>
        page
          .getByTestId('emoji-detail-title')
          .textContent()
          .catch(() => ''),
      (title) => title === '晚霞系列',
      'the asked pack in the detail',
    )
    assert.equal(await page.getByTestId('emoji-section-store').getAttribute('aria-selected'), 'true')
    assert.equal(await page.getByTestId('emoji-list-count').textContent(), '4 个可浏览')
    assert.equal(
      await card('1003')
        .getAttribute('class')
        .then((c) => c.includes('selected')),
      true,
    )
    await page.locator('[data-testid="emoji-sticker"]').nth(3).waitFor()

    // Paid: asked first; a cancel takes nothing.
    const action = page.getByTestId('emoji-detail-action')
    assert.equal((await action.textContent()).trim(), '3.00 金豆 购买并添加')
    await action.click()
    const dialog = page.getByTestId('workbench-dialog')
    await dialog.waitFor()
    assert.match(await dialog.textContent(), /确认以 3\.00 金豆 购买「晚霞系列」吗？购买后会自动加入聊天面板。/)
    await expectAccessible(page, 'emoji purchase confirmation')
    await page.getByTestId('workbench-dialog-cancel').click()
    await dialog.waitFor({ state: 'detached' })
    assert.equal(await standin.gifts.balance('demo'), BALANCE)

    await action.click()
    await page.getByTestId('workbench-dialog-confirm').click()
    await expectToast(page, 'success', '已添加到聊天面板')
    await eventually(
      () => action.textContent(),
      (label) => label.trim() === '从聊天表情移除',
      'the detail to show the pack in the panel',
    )
    assert.equal(await standin.gifts.balance('demo'), BALANCE - 300)
    const paid = (await standin.wallet.state('demo')).logs.filter((log) => log.bizType === 'emoji_purchase')
    assert.deepEqual(
      paid.map((log) => [log.bizId, log.changeCents]),
      [['1003', -300]],
    )

    // Free: no question, no charge.
    await card('1004').getByTestId('emoji-card-action').click()
    await expectToast(page, 'success', '已添加到聊天面板')
    assert.equal(await dialog.count(), 0)
    await eventually(
      () => card('1004').getByTestId('emoji-card-action').textContent(),
      (label) => label.trim() === '已添加',
      'the free pack in the panel',
    )
    assert.equal(await standin.gifts.balance('demo'), BALANCE - 300)
    assert.deepEqual((await standin.emoji.holdings('demo')).panel, ['1001', '1003', '1004'])

    // The panel list, then a picture of the center on the bought pack.
    await page.getByTestId('emoji-section-panel').click()
    assert.equal(await page.getByTestId('emoji-list-count').textContent(), '3 个已加入')
    await page.getByTestId('emoji-section-store').click()
    await card('1003').getByTestId('emoji-card-open').click()
    await page.locator('[data-testid="emoji-sticker"]').nth(3).waitFor()
    await expectAccessible(page, 'emoji center')
    await darkTheme(page)
    await expectAccessible(page, 'emoji center, dark')
    await darkTheme(page, false)
    // The pictures without the toasts of the actions.
    await page
      .locator('.toast-item')
      .first()
      .waitFor({ state: 'detached', timeout: scaled(10_000) })
    await readyForPicture(page, '[data-testid="emoji-center"]')
    await screenshotThemes(page, 'emoji-center')

    await openChat()
    assert.deepEqual(await panelTabs(), ['1001', '1003', '1004'])
  })

  it('keeps its cards whole at font scale 1.3 and removes a pack from the panel after the danger confirmation, the purchase kept', async () => {
    await page.getByTestId('workspace-nav-emoji').click()
    await page.getByTestId('emoji-section-panel').click()
    await card('1004').waitFor()
    await page.evaluate(() => {
      const spine = window.__quilloSpine
      spine.applyUiSettingsToDom({ ...spine.loadUiSettings(), fontScale: 1.3 })
    })
    // Every card's action stays inside its card, beside the text.
    const boxes = await page.locator('[data-testid="emoji-card"]').evaluateAll((cards) =>
      cards.map((element) => {
        const cardBox = element.getBoundingClientRect()
        const action = element.querySelector('[data-testid="emoji-card-action"]').getBoundingClientRect()
        const main = element.querySelector('[data-testid="emoji-card-open"]').getBoundingClientRect()
        return action.right <= cardBox.right + 0.5 && action.left >= main.right - 0.5
      }),
    )
    assert.deepEqual(boxes, [true, true, true])
    await expectAccessible(page, 'emoji center, font scale 1.3')
    await page.evaluate(() => window.__quilloSpine.applyUiSettingsToDom(window.__quilloSpine.loadUiSettings()))
    await card('1004').getByTestId('emoji-card-action').click()
    const dialog = page.getByTestId('workbench-dialog')
    assert.match(await dialog.textContent(), /仅从聊天表情面板移除「云朵小分队」，不会删除购买记录。/)
    await page.getByTestId('workbench-dialog-confirm').click()
    await expectToast(page, 'success', '已从聊天面板移除')
    await card('1004').waitFor({ state: 'detached' })
    const holdings = await standin.emoji.holdings('demo')
    assert.deepEqual([holdings.owned.includes('1004'), holdings.panel.includes('1004')], [true, false])
  })
})
