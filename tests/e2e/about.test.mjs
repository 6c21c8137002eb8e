// The about window "modal-about" in Chromium against the stand-in, opened from the
// signed-in workspace's "更多" menu: the manual update check with nothing newer, the
// update through the shell's updater with its download progress, and server HTML that
// carries script, rendered sanitised. The updater's two commands are answered by the
// harness (stubCommand): their https feed and installer cannot run here; everything else
// goes to the shell and the stand-in as usual.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, okValue, screenshot, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'

const ABOUT = 'modal-about'
const DOWNLOAD_URL = 'https://downloads.quillo.example/desktop/quillo-setup-1.5.0.exe'
const NOT_SUPPORTED = 'installing updates is not supported on this system'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

describe('the about window in Chromium against the stand-in', { timeout: scaled(120_000) }, () => {
  let standin
  let shells = []
  let shell
  let version

  // A fresh shell signed in through the sign-in view, the about window opened from the
  // workspace's "更多" menu on its update pane. The server's update answer is the caller's
  // to change after this: the workspace's own silent check has ended by then (the server
  // answered it and the menu's 检查更新 is free again), so it prompts for nothing.
  async function openAbout() {
    let main
    ;({ shell, page: main } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword }))
    version = okValue(await shell.invoke('main', 'plugin:app|version'))
    await eventually(
      () => standin.stats(),
      ({ requests }) => requests['GET /app/setting/checkUpdate'] > 0,
      "the workspace's silent update check",
    )
    await main.getByTestId('workspace-nav-more').click()
    await main.locator('[data-testid="workspace-more-update"]:not([aria-disabled="true"])').waitFor()
    await main.getByTestId('workspace-more-about').click()
    const about = await shell.page(ABOUT)
    assert.deepEqual([...shell.windows.keys()], ['main', ABOUT])
    await about.getByTestId('about-pane').waitFor()
    await about.waitForFunction((v) => document.querySelector('[data-testid="about-current-version"]')?.textContent.trim() === v, version)
    return { main, about }
  }

  async function checkNow(about) {
    await about.getByTestId('about-check-update').click()
    await about.waitForFunction(() => document.querySelector('[data-testid="about-check-update"]')?.textContent.trim() === '检查更新')
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
    shell = null
  })
  after(() => closeStandin(standin))

  it('says 已是最新版本 when the server offers nothing newer', async () => {
    const { about } = await openAbout()
    await standin.setAppSettings({ update: { latestVersion: version } })
    await checkNow(about)
    await expectToast(about, 'info', '已是最新版本')
    assert.equal((await about.getByTestId('about-check-summary').textContent()).trim(), '当前已经是最新版本。')
    assert.equal(await about.getByTestId('about-update-card').count(), 0)
    await screenshot(about, 'about.png')
    await expectAccessible(about, 'about')
  })

  it('downloads the offered update through the shell with its percentage; a failed install opens the download page', async () => {
    const { about } = await openAbout()
    await standin.setAppSettings({
      update: {
        latestVersion: '9.1.0',
        latestBuild: '910',
        updateUrl: DOWNLOAD_URL,
        changelogHtml: '<ul><li>消息搜索更快</li><li>修复锁屏后弹窗闪烁</li></ul>',
      },
    })
    const checked = []
    let finishDownload
    let finishInstall
    const downloaded = new Promise((resolve) => (finishDownload = resolve))
    const installing = new Promise((resolve) => (finishInstall = resolve))
    shell.stubCommand('desktop_update_check', ({ manifestUrl }) => {
      checked.push(manifestUrl)
      return { version: '9.1.0', notes: '' }
    })
    shell.stubCommand('desktop_update_install', async ({ onEvent }, { channel }) => {
      channel(onEvent, { event: 'started', data: { contentLength: 8_000_000 } })
      channel(onEvent, { event: 'progress', data: { chunkLength: 2_000_000 } })
      channel(onEvent, { event: 'progress', data: { chunkLength: 1_000_000 } })
      await downloaded
      channel(onEvent, { event: 'finished', data: {} })
      await installing
      throw new Error(NOT_SUPPORTED)
    })

    await checkNow(about)
    await about.getByTestId('about-update-card').waitFor()
    assert.equal((await about.getByTestId('about-check-summary').textContent()).trim(), '检测到新版本 9.1.0(910)。')
    const button = about.getByTestId('about-start-update')
    await button.click()
    await about.waitForFunction(() => document.querySelector('[data-testid="about-start-update"]')?.textContent.trim() === '正在下载 37%')
    assert.equal(await button.isDisabled(), true)
    assert.deepEqual(checked, ['https://downloads.quillo.example/desktop/update.json'])
    await screenshot(about, 'about-update-progress.png')

    // The update window stays while the download runs: Escape is swallowed.
    await about.keyboard.press('Escape')
    assert.ok(shell.windows.has(ABOUT))

    finishDownload()
    await about.waitForFunction(() => document.querySelector('[data-testid="about-start-update"]')?.textContent.trim() === '正在安装，即将重启...')

    const since = shell.messages.length
    finishInstall()
    await expectToast(about, 'warning', '自动更新失败，已为你打开下载页面')
    const spawn = await shell.waitFor((m) => m.op === 'spawn', { since, what: 'the download page to open' })
    assert.deepEqual(spawn.args, [DOWNLOAD_URL])
    await about.waitForFunction(() => document.querySelector('[data-testid="about-start-update"]')?.textContent.trim() === '立即更新')
  })

  it('renders server HTML with script in it sanitised, running none of it', async () => {
    const hostile = [
      '<p id="kept">修复了若干问题</p>',
      '<script>window.__hostileRan = "script"</script>',
      '<img src="/no-such-picture.png" onerror="window.__hostileRan = \'onerror\'">',
      '<a href="javascript:window.__hostileRan = \'link\'">查看详情</a>',
      '<svg><script>window.__hostileRan = "svg"</script></svg>',
    ].join('')
    const { about } = await openAbout()
    await standin.setAppSettings({ update: { latestVersion: '9.1.0', updateUrl: DOWNLOAD_URL, changelogHtml: hostile } })
    // The broken picture's error, seen first on its way down: its own handler, had it
    // kept one, runs in the same dispatch.
    await about.evaluate(() => document.addEventListener('error', (event) => event.target.tagName === 'IMG' && (window.__pictureFailed = true), true))
    await checkNow(about)
    const changelog = about.getByTestId('about-changelog')
    await changelog.waitFor()
    assert.equal((await changelog.locator('#kept').textContent()).trim(), '修复了若干问题')
    await about.waitForFunction(() => window.__pictureFailed === true)
    const found = await about.evaluate(() => {
      const root = document.querySelector('[data-testid="about-changelog"]')
      return {
        ran: window.__hostileRan ?? null,
        scripts: root.querySelectorAll('script').length,
        handlers: [...root.querySelectorAll('*')].filter((el) => [...el.attributes].some((a) => a.name.startsWith('on'))).length,
        hrefs: [...root.querySelectorAll('a')].map((a) => a.getAttribute('href')),
      }
    })
    assert.deepEqual(found, { ran: null, scripts: 0, handlers: 0, hrefs: [null] })
    await about.evaluate(() => document.addEventListener('click', (event) => event.target.closest?.('a') && (window.__linkClicked = true)))
    await changelog.locator('a', { hasText: '查看详情' }).click()
    // The click reached the link; a javascript: address it kept would run in a task queued
    // by the click, so a frame and a task after it are its chance.
    await about.waitForFunction(() => window.__linkClicked === true)
    await about.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))))
    assert.equal(await about.evaluate(() => window.__hostileRan ?? null), null)
  })
})
