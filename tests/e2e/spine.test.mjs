// The page's own start in every window: the main window's size and splash, popups
// opened and focused by label, the storage mirror across windows, settings
// broadcasts, visibility and Escape. Screenshots land in test-results/e2e/.
import assert from 'node:assert/strict'
import { mkdir } from 'node:fs/promises'
import { join } from 'node:path'
import { after, afterEach, before, describe, it } from 'node:test'
import { APP_ORIGIN, Harness, PAGE_ORIGIN, RESULTS_DIR, pressToClose, scaled } from './harness.mjs'

const spine = (page, fn, arg) => page.evaluate(fn, arg)
const windowState = (shell, label) => shell.windows.get(label)?.state

async function screenshot(page, name) {
  await mkdir(RESULTS_DIR, { recursive: true })
  const file = join(RESULTS_DIR, name)
  await page.screenshot({ path: file })
  return file
}

// Waits until the harness's copy of a window's state satisfies `test`.
async function waitForWindow(shell, label, test, what) {
  return shell
    .waitFor((m) => m.op === 'window' && m.label === label && test(m), {
      since: 0,
      what: `window "${label}" ${what}`,
    })
    .then(() => windowState(shell, label))
}

describe('front-end spine in Chromium', { timeout: scaled(90_000) }, () => {
  const shell = new Harness()
  let main

  before(async () => {
    await shell.start()
    await shell.ready
    main = await shell.page('main')
    // The page's own operations are there once its start-up script ran.
    await main.waitForFunction(() => window.__quilloSpine)
  })

  // Popup `name`'s page, opened from main (or brought to the front when it is open), so a
  // test finds it whatever ran before.
  async function popup(name, label) {
    await spine(main, (name) => window.__quilloSpine.openDesktopPopup(name), name)
    return shell.page(label)
  }
  afterEach((t) => shell.afterEach(t))
  after(() => shell.stop())

  it('opens "main" at 320 x 530 behind the splash, then shows the sign-in view', async () => {
    await main.waitForSelector('.splash-overlay .startup-splash', { timeout: scaled(10_000) })
    assert.deepEqual(main.viewportSize(), { width: 320, height: 530 })
    const state = windowState(shell, 'main')
    assert.deepEqual(
      { width: state.width, height: state.height, minSize: state.minSize, resizable: state.resizable, decorations: state.decorations },
      { width: 320, height: 530, minSize: { width: 320, height: 530 }, resizable: false, decorations: false },
    )
    assert.equal(await main.locator('.startup-splash-title').textContent(), '奎洛')
    await screenshot(main, 'main-splash.png')

    // A first run asks for the privacy consent over the splash before the gate runs.
    const consent = main.locator('[data-testid="privacy-consent"] [role="dialog"]')
    await consent.waitFor({ timeout: scaled(10_000) })
    assert.equal(await consent.getAttribute('aria-label'), '个人信息保护指引')
    await screenshot(main, 'main-privacy-consent.png')
    await main.locator('[data-testid="privacy-consent-agree"]').click()
    await consent.waitFor({ state: 'detached' })
    assert.equal(await spine(main, () => window.__quilloSpine.storage.get('privacy_consent_v1')), 'granted')

    await main.waitForFunction(() => document.documentElement.dataset.appView === 'login' && !document.querySelector('.splash-overlay'))
    assert.equal(await main.title(), '奎洛 - 登录')
    assert.equal(await main.locator('.desktop-window-controls.close-only button.close').getAttribute('title'), '关闭')
    await screenshot(main, 'main-sign-in.png')
  })

  it('gives a toast the width it needs, up to the 320 px window less its margins', async () => {
    await main.locator('.toast-host').waitFor({ state: 'attached' })
    const show = (text, placement) =>
      spine(
        main,
        async ([text, placement]) => {
          window.__quilloSpine.toast.error(text, { placement })
          await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
          const item = [...document.querySelectorAll('.toast-item')].find((element) => element.textContent.trim() === text)
          const box = item.getBoundingClientRect()
          const message = item.querySelector('.toast-message')
          const lines = Math.round(message.getBoundingClientRect().height / parseFloat(getComputedStyle(message).lineHeight))
          return { lines, left: box.left, right: box.right }
        },
        [text, placement],
      )
    for (const placement of ['bottom-center', 'top-center', 'top-right']) {
      const short = await show('网络异常，请稍后重试', placement)
      assert.equal(short.lines, 1, `${placement}: one line`)
      const long = await show('网络异常，请检查网络连接或切换线路后稍后重试，仍然失败请联系客服', placement)
      assert.ok(long.lines > 1, `${placement}: a long text wraps`)
      assert.ok(long.left >= 20 && long.right <= 300, `${placement}: within the margins (${long.left}..${long.right})`)
      assert.ok(long.right - long.left > 260, `${placement}: takes the window's width (${long.right - long.left})`)
    }
    await spine(main, () => window.__quilloSpine.toast.setPlacement('bottom-center'))
  })

  it('opens a popup under its label and focuses the same window when it is opened again', async () => {
    await spine(main, () => window.__quilloSpine.openDesktopPopup('settings'))
    const settings = await shell.page('modal-settings')
    assert.equal(settings.url(), `${PAGE_ORIGIN}/?settingsPopup=1`)
    assert.deepEqual(settings.viewportSize(), { width: 840, height: 840 })
    await settings.waitForFunction(() => document.documentElement.dataset.appView === 'settings-popup')
    assert.equal(await settings.title(), '奎洛 - 设置')
    // The title bar is drawn once the window's areas have loaded, a moment after its view.
    await settings.locator('.desktop-window-controls.full').waitFor()
    assert.equal(await settings.locator('.desktop-window-controls.full button').count(), 3)
    assert.equal(await settings.locator('.splash-overlay').count(), 0)
    await screenshot(settings, 'popup-settings.png')

    await shell.invoke('main', 'plugin:window|set_focus')
    await waitForWindow(shell, 'modal-settings', (m) => !m.focused, 'loses the focus')
    await spine(main, () => window.__quilloSpine.openDesktopPopup('settings'))
    const state = await waitForWindow(shell, 'modal-settings', (m) => m.focused, 'is focused again')
    assert.equal(state.visible, true)

    const asked = (cmd) => shell.requests.filter((r) => r.op === 'invoke' && r.window === 'main' && r.cmd === cmd)
    assert.equal(asked('plugin:webview|create_webview_window').length, 1)
    assert.deepEqual(
      asked('bring_window_to_front').map((r) => r.args),
      [{ label: 'modal-settings' }, { label: 'modal-settings' }],
    )
    assert.deepEqual([...shell.windows.keys()].sort(), ['main', 'modal-settings'])
  })

  it('writes a value through the shell store that a window started later loads', async () => {
    await spine(main, () => {
      window.__quilloSpine.storage.set('e2e_note', '跨窗口的值')
      window.__quilloSpine.storage.set('access_token', 'token-for-e2e')
    })
    // The page does not wait for its writes; the shell has them once it answers a later request.
    const listed = await shell.invoke('main', 'list_auth_storage_entries')
    assert.ok(listed.ok, listed.error)
    const stored = Object.fromEntries(listed.value.map((e) => [e.key, e.value]))
    assert.equal(stored.e2e_note, '跨窗口的值')
    assert.equal(stored.access_token, 'token-for-e2e')
    assert.equal(await main.evaluate(() => localStorage.length), 0, 'nothing goes to the web view local storage')

    await spine(main, () => window.__quilloSpine.openDesktopPopup('about'))
    const about = await shell.page('modal-about')
    await about.waitForFunction(() => document.documentElement.dataset.appView === 'about-popup')
    assert.equal(await spine(about, () => window.__quilloSpine.storage.get('e2e_note')), '跨窗口的值')

    // An open window keeps the copy it loaded at its start.
    await spine(main, () => window.__quilloSpine.storage.set('e2e_note', 'later'))
    assert.equal(await spine(about, () => window.__quilloSpine.storage.get('e2e_note')), '跨窗口的值')
  })

  it('applies a theme change broadcast by another window in the main window', async () => {
    const settings = await popup('settings', 'modal-settings')
    await settings.getByTestId('settings-nav-theme').click()
    await settings.getByTestId('settings-theme-dark').click()
    await main.waitForFunction(() => document.documentElement.dataset.uiThemeResolved === 'dark')
    const primary = await main.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--theme-primary').trim())
    assert.equal(primary, '#f99b0c')
    assert.equal(await spine(main, () => window.__quilloSpine.storage.get('ui_theme_mode')), 'dark')
    const listed = await shell.invoke('main', 'list_auth_storage_entries')
    assert.equal(listed.value.find((e) => e.key === 'ui_theme_mode')?.value, 'dark')
    await settings.getByTestId('settings-nav-general').click()
    await settings.getByTestId('settings-section-general').waitFor()
    await screenshot(settings, 'popup-settings-dark.png')
  })

  it('hides and shows a window page with its window', async () => {
    const about = await popup('about', 'modal-about')
    await shell.invoke('main', 'plugin:window|hide', { label: 'modal-about' })
    await about.waitForFunction(() => document.visibilityState === 'hidden')
    await shell.invoke('main', 'plugin:window|show', { label: 'modal-about' })
    await about.waitForFunction(() => document.visibilityState === 'visible')
  })

  it('closes a popup on Escape and its page with it', async () => {
    const about = await popup('about', 'modal-about')
    await about.waitForFunction(() => document.documentElement.dataset.appView === 'about-popup')
    await about.bringToFront()
    await pressToClose(about, 'Escape')
    await shell.waitFor((m) => m.op === 'window' && m.label === 'modal-about' && m.closed, { what: 'modal-about closed' })
    if (!about.isClosed()) await about.waitForEvent('close', { timeout: scaled(5_000) })
    assert.ok(!shell.windows.has('modal-about'))
  })

  it('follows a resize of the window with the page', async () => {
    const settings = await popup('settings', 'modal-settings')
    await shell.invoke('modal-settings', 'plugin:window|set_size', { value: { width: 900, height: 700 } })
    await settings.waitForFunction(() => innerWidth === 900 && innerHeight === 700)
  })

  it('switches the main window to the workspace size for "home" and back for the sign-in view', async () => {
    const sizeOf = (label) => {
      const s = windowState(shell, label)
      return { width: s.width, height: s.height, minSize: s.minSize, resizable: s.resizable }
    }
    // 92 % of the headless 1920 x 1080 screen, held within 1440 x 900.
    await spine(main, () => window.__quilloSpine.applyMainWindowView('home'))
    assert.deepEqual(sizeOf('main'), { width: 1440, height: 900, minSize: { width: 980, height: 680 }, resizable: true })
    await main.waitForFunction(() => innerWidth === 1440 && innerHeight === 900)
    assert.equal(await main.title(), '奎洛 - 陪练开黑游戏服务平台')

    await spine(main, () => window.__quilloSpine.applyMainWindowView('login'))
    assert.deepEqual(sizeOf('main'), { width: 320, height: 530, minSize: { width: 320, height: 530 }, resizable: false })

    await spine(main, () => window.__quilloSpine.storage.set('ui_main_window_size_', JSON.stringify({ width: 1200, height: 760 })))
    await spine(main, () => window.__quilloSpine.applyMainWindowView('home'))
    assert.deepEqual(sizeOf('main'), { width: 1200, height: 760, minSize: { width: 980, height: 680 }, resizable: true })
    await spine(main, () => window.__quilloSpine.applyMainWindowView('login'))
  })

  it('ran without page errors or lost deliveries', async () => {
    assert.deepEqual(shell.deliveryErrors, [])
    assert.deepEqual(
      shell.pageLog.filter((line) => / (pageerror|error): /.test(line)),
      [],
    )
    assert.ok(shell.requests.every((r) => r.op !== 'invoke' || r.origin === APP_ORIGIN))
  })
})
