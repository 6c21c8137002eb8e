// The settings window "modal-settings" beside a signed-in "main" in Chromium against the
// stand-in: a theme, a font scale and a send shortcut chosen in settings apply in "main"
// at once and again after a restart of the installation; the emoji cache size shown is
// the shell's own statistics and clearing empties the cache. Screenshots of each section
// go to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { formatBytes } from '../../frontend/shared/format/sizes.js'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { Harness, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, okValue, screenshot, screenshotThemes, signedInShell, stopShells, suiteStandin, expectToast, viewShown } from './marketplace.mjs'

const SETTINGS = 'modal-settings'
const SECTIONS = ['general', 'notification', 'shortcut', 'storage', 'theme', 'authorization']

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const rootAttr = (page, name) => page.evaluate((name) => document.documentElement.getAttribute(name), name)
const stored = (page, key) => page.evaluate((key) => window.__quilloSpine.storage.get(key), key)
const waitForAttr = (page, name, value) =>
  page.waitForFunction(([name, value]) => document.documentElement.getAttribute(name) === value, [name, value], { timeout: scaled(10_000) })

describe('the settings window in Chromium against the stand-in', { timeout: scaled(300_000) }, () => {
  let standin
  let shells = []
  let homes = []

  // The installation in `home` again, already signed in.
  async function restartShell(home) {
    const shell = new Harness()
    shells.push(shell)
    await shell.start({ home })
    await shell.ready
    return { shell, main: await shell.page('main') }
  }

  // Signed in as demo; `start`: the harness's start options.
  const signedIn = ({ auto = false, ...start } = {}) => signedInShell(shells, { username: 'demo', password: settings.demoPassword, auto, start })

  // As the user opens it: the side navigation's "更多" menu, then its settings item.
  async function openSettings(main, shell) {
    await main.getByTestId('workspace-nav-more').click()
    await main.getByTestId('workspace-more-settings').click()
    const page = await shell.page(SETTINGS)
    await page.getByTestId('settings-pane').waitFor()
    return page
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    await Promise.all(homes.map((home) => rm(home, { recursive: true, force: true })))
    shells = []
    homes = []
  })
  after(() => closeStandin(standin))

  it('applies theme, font scale and send shortcut in "main" at once and after a restart', async () => {
    const home = await mkdtemp(join(tmpdir(), 'quillo-e2e-settings-'))
    homes.push(home)
    const { shell, page: main } = await signedIn({ home, auto: true })
    const first = { shell, main }
    const page = await openSettings(first.main, first.shell)

    for (const section of SECTIONS) {
      await page.getByTestId(`settings-nav-${section}`).click()
      await page.getByTestId(`settings-section-${section}`).waitFor()
      // The chat switches show once the feature entitlements have loaded.
      if (section === 'general') await page.getByTestId('settings-read-status').waitFor()
      if (section === 'storage') await page.getByTestId('settings-cache-size').waitFor()
      await screenshot(page, `settings-${section}.png`)
      await expectAccessible(page, `settings, ${section}`)
    }

    await page.getByTestId('settings-nav-theme').click()
    await page.getByTestId('settings-theme-dark').click()
    await waitForAttr(first.main, 'data-ui-theme-resolved', 'dark')
    await page.getByTestId('settings-light-theme-green').click()
    await waitForAttr(first.main, 'data-ui-light-theme-id', 'green')
    await screenshot(page, 'settings-theme-dark.png')
    await expectAccessible(page, 'settings, dark')

    await page.getByTestId('settings-nav-general').click()
    await page.getByTestId('settings-font-scale-1.3').click()
    await waitForAttr(first.main, 'data-ui-font-scale', '1.30')
    await screenshot(page, 'settings-general-font-1.3.png')

    await page.getByTestId('settings-nav-shortcut').click()
    await page.getByTestId('settings-shortcut-Ctrl+Enter').click()
    await first.main.waitForFunction(() => window.__quilloSpine.storage.get('message_send_shortcut') === 'Ctrl+Enter', null, { timeout: scaled(10_000) })
    assert.equal(await first.shell.stop(), 0)

    const second = await restartShell(home)
    await viewShown(second.main, 'home')
    assert.equal(await rootAttr(second.main, 'data-ui-theme-resolved'), 'dark')
    assert.equal(await rootAttr(second.main, 'data-ui-light-theme-id'), 'green')
    assert.equal(await rootAttr(second.main, 'data-ui-font-scale'), '1.30')
    assert.equal(await stored(second.main, 'message_send_shortcut'), 'Ctrl+Enter')
    const reopened = await openSettings(second.main, second.shell)
    await reopened.getByTestId('settings-nav-shortcut').click()
    assert.equal(await reopened.getByTestId('settings-shortcut-Ctrl+Enter').getAttribute('aria-checked'), 'true')
  })

  it('shows the microphone and camera permissions, sends each to its place, keeps the microphone choice and resets with a restart', async () => {
    // Chromium grants the microphone and refuses the camera; its fake devices stand for
    // the hardware. The system's privacy switches are answered in the shell's place.
    const { shell, page: main } = await signedIn({ permissions: ['microphone'], chromiumArgs: ['--use-fake-device-for-media-stream'] })
    const system = { microphone: 'enabled', camera: 'disabled' }
    const opened = []
    shell.stubCommand('get_windows_privacy_permission_status', ({ kind }) => system[kind])
    shell.stubCommand('open_windows_privacy_settings', ({ kind }) => (opened.push(kind), false))
    // The workspace keeps the catalog with the devices' names.
    await main.waitForFunction(
      () => JSON.parse(window.__quilloSpine.storage.get('audio_message_recording_device_catalog') ?? '{"microphones":[]}').microphones.length > 0,
    )

    const page = await openSettings(main, shell)
    await page.getByTestId('settings-nav-notification').click()
    const badge = (kind) => page.getByTestId(`settings-permission-badge-${kind}`)
    const hint = (kind) => page.getByTestId(`settings-permission-hint-${kind}`)
    const action = (kind) => page.getByTestId(`settings-permission-action-${kind}`)
    await page.waitForFunction(() => document.querySelector('[data-testid="settings-permission-badge-camera"]')?.textContent.trim() === '未开启')
    assert.equal((await badge('microphone').textContent()).trim(), '已开启')
    assert.equal((await hint('microphone').textContent()).trim(), '当前已允许桌面应用访问麦克风权限，相关功能可正常调用。')
    assert.equal(await action('microphone').isDisabled(), true)
    assert.equal((await hint('camera').textContent()).trim(), '摄像头权限已被 Windows 隐私设置拦截。点击右侧可直接打开“设置 > 隐私和安全性”重新开启。')
    await page.getByTestId('settings-devices-hint').filter({ hasText: '这里只影响聊天输入框的语音消息录制。' }).waitFor()
    await page.evaluate(() => document.querySelector('[data-testid="settings-permissions"]').scrollIntoView({ block: 'start' }))
    await screenshotThemes(page, 'settings-permissions')

    // Refused by the system: its privacy page, which here does not open.
    await action('camera').click()
    await expectToast(page, 'info', '请前往“设置 - 隐私和安全性”中调整对应权限。')
    assert.deepEqual(opened, ['camera'])

    // The user allowed desktop apps; back in the window, the web view's own refusal
    // (Chromium refuses what it was not granted) is what still blocks the camera.
    system.camera = 'enabled'
    await page.evaluate(() => window.dispatchEvent(new Event('focus')))
    await page.waitForFunction(() => document.querySelector('[data-testid="settings-permission-action-camera"]')?.textContent.trim() === '查看说明')
    assert.equal((await badge('camera').textContent()).trim(), '未开启')
    assert.equal((await hint('camera').textContent()).trim(), '摄像头权限已被应用内授权提示拦截。请重启应用后重新允许；若仍无效，再检查“设置 > 隐私和安全性”。')
    await action('camera').click()
    await expectToast(page, 'info', '当前是应用内权限提示被拒绝。请重启应用后重新允许；若仍失败，再检查 Windows 隐私设置。')
    assert.deepEqual(opened, ['camera'])

    // The main window enumerates again for the refresh; the choice is stored in "main".
    await page.getByTestId('settings-devices-refresh').click()
    await page.getByTestId('settings-devices-refresh').filter({ hasText: '刷新设备' }).waitFor()
    await page.getByTestId('settings-dropdown-microphone').click()
    const options = page.locator('[data-testid^="settings-option-microphone-"]')
    assert.match((await options.first().textContent()).trim(), /^系统默认：\S/)
    const chosen = options.nth(2)
    const chosenId = (await chosen.getAttribute('data-testid')).replace('settings-option-microphone-', '')
    const chosenLabel = (await chosen.textContent()).trim()
    await chosen.click()
    assert.equal((await page.getByTestId('settings-dropdown-microphone').textContent()).trim(), chosenLabel)
    await main.waitForFunction((id) => window.__quilloSpine.storage.get('audio_message_recording_preferred_microphone_id') === id, chosenId)

    // The reset writes the marker and restarts the process (the page ends with it).
    const since = shell.messages.length
    await page.getByTestId('settings-permission-reset-button').click()
    const spawn = await shell.waitFor((m) => m.op === 'spawn', { since, what: 'the restart' })
    assert.ok(spawn.args.includes('--headless'), JSON.stringify(spawn.args))
    assert.ok(shell.requests.some((r) => r.cmd === 'set_auth_storage_value' && r.args.key === 'desktop_media_permission_reset_pending' && r.args.value === '1'))
    assert.equal(await shell.stop(), 0)
  })

  it("shows the shell's emoji cache size and empties the cache when cleared", async () => {
    const { shell, page: main } = await signedIn()
    const userId = await stored(main, 'active_user_id')

    // Two stickers of the free pack downloaded into the cache as the chat views would.
    const detail = await main.evaluate(async () => (await window.__quilloApi.http.get('/app/emoji/store/packs/1001')).data.data)
    for (const sticker of detail.stickers.slice(0, 2)) {
      okValue(
        await shell.invoke('main', 'cache_emoji_asset', {
          userId,
          packId: '1001',
          assetId: sticker.id,
          remoteUrl: sticker.url,
          hash: sticker.fileHash,
          assetType: 'png',
        }),
      )
    }
    const stats = okValue(await shell.invoke('main', 'get_emoji_cache_stats', { userId }))
    assert.equal(stats.assetCount, 2)
    assert.ok(stats.totalBytes > 0)

    const page = await openSettings(main, shell)
    await page.getByTestId('settings-nav-storage').click()
    const size = page.getByTestId('settings-cache-size')
    await size.waitFor()
    assert.equal((await size.textContent()).trim(), formatBytes(stats.totalBytes))
    assert.equal((await page.getByTestId('settings-cache-counts').textContent()).trim(), `${stats.packCount} 个表情包 / 2 个贴纸`)
    assert.equal((await page.getByTestId('settings-cache-badge').textContent()).trim(), '桌面端缓存')

    await page.getByTestId('settings-cache-clear').click()
    await expectToast(page, 'success', '表情缓存已清理')
    assert.equal((await size.textContent()).trim(), '0 B')
    assert.match((await page.getByTestId('settings-cache-cleared-at').textContent()).trim(), /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$/)
    const after = okValue(await shell.invoke('main', 'get_emoji_cache_stats', { userId }))
    assert.deepEqual([after.totalBytes, after.assetCount], [0, 0])
    await screenshot(page, 'settings-storage-cleared.png')
  })
})
