// The signed-in workspace in Chromium against the stand-in: the navigation of each role
// (a buyer, order staff, a provider), the "更多" menu and the profile card, the order
// workbench opened by its event and left once the role is revoked, the update prompt
// followed by the announcement popup, a forced update, the close prompt and a detail sheet. Each
// test starts a shell of its own; the stand-in is reset before each. Screenshots go to
// test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, darkTheme, readyForPicture, screenshot, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'
import { expectAccessible, scaled } from './harness.mjs'

// The workspace's smallest size: what fits here fits everywhere.
const SMALLEST = { ui_main_window_size_: JSON.stringify({ width: 980, height: 680 }) }

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

// Waits until a dialog has faded in completely.
async function shown(page, testId) {
  await page.getByTestId(testId).waitFor()
  await page.waitForFunction((testId) => {
    const element = document.querySelector(`[data-testid="${testId}"]`)
    return getComputedStyle(element.closest('.dialog-mask') ?? element).opacity === '1'
  }, testId)
}

// The right edge of the widest element inside `selector`, against that element's own.
const overflow = (page, selector) =>
  page.evaluate((selector) => {
    const box = document.querySelector(selector).getBoundingClientRect()
    const widest = Math.max(...[...document.querySelectorAll(`${selector} *`)].map((el) => el.getBoundingClientRect().right))
    return widest - box.right
  }, selector)

describe('the workspace in Chromium against the stand-in', { timeout: scaled(170_000) }, () => {
  let standin
  let shells = []

  async function signedIn(username, store = {}) {
    const { shell, page } = await signedInShell(shells, { username, password: settings.demoPassword, store })
    await page.getByTestId('workspace-section-masters').waitFor()
    return { shell, page }
  }

  // One shell at a time: each is stopped once its screens are taken.
  async function stop({ shell }) {
    shells = shells.filter((other) => other !== shell)
    await shell.stop()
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

  it('offers each role its entries: the buyer, order staff in the dark theme, a provider at font scale 1.3', async () => {
    const demo = await signedIn('demo')
    assert.equal(await demo.page.getByTestId('workspace-home-name').textContent(), '演示玩家')
    assert.equal(await demo.page.getByTestId('workspace-nav-order-workbench').count(), 0)
    await screenshot(demo.page, 'workspace-home.png')
    await expectAccessible(demo.page, 'workspace home')
    await demo.page.getByTestId('workspace-nav-more').click()
    await screenshot(demo.page, 'workspace-more-menu.png')
    await expectAccessible(demo.page, 'workspace more menu')
    await demo.page.getByTestId('workspace-avatar').click()
    await demo.page.getByTestId('workspace-profile-card').waitFor()
    await screenshot(demo.page, 'workspace-profile-card.png')
    await stop(demo)

    const staff = await signedIn('staff', { ui_theme_mode: 'dark' })
    await staff.page.getByTestId('workspace-nav-order-workbench').click()
    await staff.page.getByTestId('workspace-section-order-workbench').waitFor()
    await screenshot(staff.page, 'workspace-staff-dark.png')
    await expectAccessible(staff.page, 'order workbench, dark')
    await stop(staff)

    const provider = await signedIn('provider', { ui_font_scale: '1.3', ...SMALLEST })
    await provider.page.getByTestId('workspace-nav-provider-desk').click()
    await provider.page.getByTestId('workspace-section-provider-desk').waitFor()
    assert.ok((await overflow(provider.page, '[data-testid="workspace-side-nav"]')) <= 0.5, 'the navigation holds its entries at font scale 1.3')
    await screenshot(provider.page, 'workspace-provider-font-1.3.png')
  })

  it("shows the side navigation's tooltip beside the item, off the pointer, and lets a quick click on the next item through", async () => {
    const { page } = await signedIn('demo')
    const chats = page.getByTestId('workspace-nav-chats')
    const box = await chats.boundingBox()
    const pointer = { x: box.x + box.width / 2, y: box.y + box.height - 3 }
    await page.mouse.move(pointer.x, pointer.y)
    const tip = page.getByTestId('tooltip')
    await page.waitForFunction(() => document.querySelector('[data-testid="tooltip"].shown')?.textContent === '消息')
    const tipBox = await tip.boundingBox()
    assert.ok(tipBox.x >= box.x + box.width, `the tooltip lies right of the item: ${JSON.stringify([tipBox, box])}`)
    assert.equal(await tip.evaluate((element) => getComputedStyle(element).pointerEvents), 'none')
    await screenshotThemes(page, 'workspace-tooltip')

    // The next item takes a quick click at once, and the press hides the tooltip.
    const next = page.getByTestId('workspace-nav-contacts')
    const nextBox = await next.boundingBox()
    await page.mouse.click(nextBox.x + nextBox.width / 2, nextBox.y + nextBox.height / 2)
    await page.waitForFunction(() => document.querySelector('[data-testid="workspace-nav-contacts"]')?.getAttribute('aria-current') === 'page')
    assert.equal(await tip.isHidden(), true)
  })

  it('draws native selects and the sign-out button readable in the dark theme', async () => {
    await standin.setAccountSecurity('demo', { wallet: { walletStatus: '3', kycStatus: '1', realName: '李*' } })
    const { page } = await signedIn('demo')
    await darkTheme(page)
    await page.getByTestId('me-rail-wallet').click()
    await page.getByTestId('wallet-tab-bills').click()
    const select = page.getByTestId('bills-type')
    await select.waitFor()
    const drawn = await select.evaluate((element) => {
      const style = getComputedStyle(element)
      const option = getComputedStyle(element.options[0])
      return {
        scheme: style.colorScheme,
        colour: style.color,
        background: style.backgroundColor,
        optionColour: option.color,
        optionBackground: option.backgroundColor,
      }
    })
    assert.equal(drawn.scheme, 'dark')
    assert.notEqual(drawn.colour, drawn.background)
    assert.notEqual(drawn.optionColour, drawn.optionBackground)
    assert.equal(drawn.optionBackground, drawn.background)

    // "退出" is white on a solid red, not on the dark theme's pale danger text colour.
    await page.getByTestId('workspace-nav-more').click()
    await page.getByTestId('workspace-home-sign-out').click()
    const confirm = page.locator('.danger-confirm-ok.is-danger')
    await confirm.waitFor()
    assert.deepEqual(await confirm.evaluate((element) => [getComputedStyle(element).backgroundColor, getComputedStyle(element).color]), [
      'rgb(220, 38, 38)',
      'rgb(255, 255, 255)',
    ])
    await readyForPicture(page)
    await screenshot(page, 'workspace-sign-out-dark.png')
    await page.keyboard.press('Escape')
  })

  it("draws a peer's emoji in colour through the page's font stack, and digits in the text font", async () => {
    const { page } = await signedIn('demo')
    // The emoji face only covers emoji: digits keep the text font's widths.
    const widths = await page.evaluate(async () => {
      const stack = getComputedStyle(document.documentElement).fontFamily
      await document.fonts.load(`48px ${stack}`, '\u{1F600}')
      const context = document.createElement('canvas').getContext('2d')
      const width = (font) => ((context.font = font), context.measureText('0123456789 #').width)
      return { page: width(`20px ${stack}`), plain: width('20px sans-serif') }
    })
    assert.equal(widths.page, widths.plain, 'digits are drawn in another font than the text')
    // A grinning face drawn in the page's own font stack: a colour font gives saturated pixels.
    const coloured = await page.evaluate(() => {
      const canvas = document.createElement('canvas')
      canvas.width = canvas.height = 64
      const context = canvas.getContext('2d')
      context.font = `48px ${getComputedStyle(document.documentElement).fontFamily}`
      context.textBaseline = 'top'
      context.fillText('\u{1F600}', 4, 4)
      const { data } = context.getImageData(0, 0, 64, 64)
      let saturated = 0
      for (let i = 0; i < data.length; i += 4)
        if (data[i + 3] > 128 && Math.max(data[i], data[i + 1], data[i + 2]) - Math.min(data[i], data[i + 1], data[i + 2]) > 80) saturated += 1
      return saturated
    })
    assert.ok(coloured > 100, `only ${coloured} coloured pixels`)
  })

  it('shows the update prompt first, then the announcement popup once, and remembers the postponement', async () => {
    await standin.setAppSettings({
      update: {
        latestVersion: '99.0.0',
        latestBuild: '9001',
        updateUrl: 'https://dl.example.test/quillo-setup.exe',
        changelogHtml: '<p>更流畅的消息列表</p><ul><li>新增工作台</li></ul>',
        forceUpdate: false,
      },
    })
    await standin.workspace.setAnnouncementPopup({
      id: '31',
      title: '平台维护通知',
      contentHtml: '<h3>今晚 23:00 维护</h3><p>维护期间消息可能延迟，请提前安排。</p>',
    })
    const { page } = await signedIn('demo')
    await shown(page, 'update-prompt')
    assert.equal(await page.getByTestId('announcement-popup').count(), 0)
    await screenshot(page, 'workspace-update-prompt.png')
    await page.getByTestId('update-prompt-later').click()
    await shown(page, 'announcement-popup')
    await screenshot(page, 'workspace-announcement.png')
    await page.getByTestId('announcement-ok').click()
    const stored = await page.evaluate(() => {
      const { storage } = window.__quilloSpine
      return [storage.get(`announcement_popup_seen_v1::${storage.get('im_user_id')}`), storage.get('update_prompt_cooldown_windows_99_0_0_9001')]
    })
    assert.equal(stored[0], '["31"]')
    assert.ok(Number(stored[1]) > Date.now() + 23 * 3600_000)
  })

  it('opens the order workbench by its event and leaves it for the chats, with a 4 s warning, once the role is revoked', async () => {
    const { page } = await signedIn('staff')
    await page.clock.install()
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('zq:open-workbench-order', { detail: { orderId: '42' } })))
    await page.getByTestId('workspace-section-order-workbench').waitFor()
    assert.equal(await page.getByTestId('workspace-main').getAttribute('data-section'), 'order-workbench')
    // The workbench's first loads answered before the role goes: one refused after it would
    // withdraw the role at once, and the warning's 4 s would start before the clock stops.
    await page.getByTestId('workbench-staff').waitFor()
    await page.getByTestId('workbench-summary').waitFor()
    await page.locator('[data-testid="workbench-orders"][data-loaded="true"]').waitFor()
    await page.locator('[data-testid="workbench-detail"][data-order="42"][data-loading="false"]').waitFor()

    await standin.workspace.setRole('staff', 'ORDER_SERVICE', false)
    // A minute and a second later, on a clock that stands still from then on: the roles
    // are older than their minute, and the warning's time is counted on this clock alone.
    await page.clock.pauseAt(Date.now() + 61_000)
    // The window shown again: roles older than a minute are asked for anew.
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')))
    const warning = page.locator('.toast-item.warning .toast-message')
    await warning.waitFor()
    assert.equal((await warning.textContent()).trim(), '订单客服权限已停用，已退出订单工作台')
    await page.waitForFunction(() => document.querySelector('[data-testid="workspace-main"]').dataset.section === 'chats')
    await page.clock.runFor(3000)
    assert.equal(await warning.count(), 1, 'the warning still shows after 3 s')
    await page.getByTestId('conversation-list-pane').waitFor()
    assert.equal(await page.getByTestId('workspace-nav-order-workbench').count(), 0)
    await screenshot(page, 'workspace-role-revoked.png')
    await expectAccessible(page, 'role revoked', { pausedClock: true })
    await page.clock.runFor(3000)
    assert.equal(await warning.count(), 0, 'the warning is gone after 6 s')
  })

  it('keeps a forced update on screen: no "以后再说", neither Escape nor the mask closes it', async () => {
    await standin.setAppSettings({
      update: {
        latestVersion: '99.0.0',
        latestBuild: '9002',
        updateUrl: 'https://dl.example.test/quillo-setup.exe',
        changelogHtml: '<p>安全修复</p>',
        forceUpdate: true,
      },
    })
    const { page } = await signedIn('demo')
    await shown(page, 'update-prompt')
    assert.equal((await page.getByTestId('update-prompt-title').textContent()).trim(), '需要更新后继续')
    assert.equal((await page.getByTestId('update-prompt-subtitle').textContent()).trim(), '此版本已停止提供服务')
    assert.equal(await page.getByTestId('update-prompt-later').count(), 0)
    await expectAccessible(page, 'forced update prompt')
    // From here the page's timers run only as the test moves its clock on: whatever the
    // keys and the click set off (a prompt opened a task later, a dialog faded out) has
    // run once the clock is past it.
    await page.clock.install()
    await page.clock.pauseAt(Date.now() + 1000)
    await page.keyboard.press('Escape')
    await page.mouse.click(5, 5)
    await page.clock.runFor(400)
    assert.equal(await page.getByTestId('update-prompt').isVisible(), true)
    assert.equal(await page.getByTestId('close-prompt').count(), 0, 'Escape went to the prompt, not to the window')
    await screenshot(page, 'workspace-update-forced.png')
  })

  it('asks how to close on Escape, and stacks detail sheets over the workspace', async () => {
    const { shell, page } = await signedIn('demo')
    await page.keyboard.press('Escape')
    await shown(page, 'close-prompt')
    await screenshot(page, 'workspace-close-prompt.png')
    await expectAccessible(page, 'close prompt')
    await page.getByTestId('close-prompt-cancel').click()

    await page.evaluate(() => {
      window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail: { kind: 'order', orderId: '1' } }))
      window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail: { kind: 'quote', quoteId: 'q1' } }))
    })
    await page.getByTestId('detail-sheet-back').waitFor()
    await screenshot(page, 'workspace-detail-sheet.png')
    await page.keyboard.press('Escape')
    await page.keyboard.press('Escape')
    await page.getByTestId('detail-sheet-host').waitFor({ state: 'detached' })
    // The sheets took both presses: the window was never asked to close.
    assert.equal(shell.requests.filter((request) => request.cmd === 'apply_main_window_close_behavior').length, 0)
  })
})
