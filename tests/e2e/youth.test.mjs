// Youth mode in Chromium against the stand-in: the daily invitation leads to the page,
// the guardian password switches it on, the community groups entry and the mini
// programs close, the account's clock past its daily minutes locks the workspace and the
// password lifts the lock. Screenshots, each also in the dark theme, go to
// test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'
import { expectAccessible, scaled } from './harness.mjs'

const PASSWORD = '2468'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const textOf = (page, testId) => page.getByTestId(testId).textContent()

describe('youth mode in Chromium against the stand-in', { timeout: scaled(120_000) }, () => {
  let standin
  let shells = []

  // Midday on the account's own clock, away from the curfew.
  async function toMidday(username) {
    const { clock } = await standin.youth.state(username)
    const local = new Date(`${clock.replace(' ', 'T')}Z`)
    const shift = ((12 - local.getUTCHours() + 24) % 24) * 3600_000 - (local.getUTCMinutes() * 60 + local.getUTCSeconds()) * 1000
    await standin.youth.shiftClock(username, shift)
  }

  async function signedIn(username) {
    const { page } = await signedInShell(shells, { username, password: settings.demoPassword })
    return page
  }

  // The guardian password typed twice into the page's setup, which then goes.
  async function setGuardianPassword(page) {
    const setup = page.getByTestId('minor-password-setup')
    await setup.waitFor()
    await page.keyboard.type(PASSWORD)
    await page.waitForFunction(() => document.querySelector('[data-testid="minor-password-setup-heading"]')?.textContent === '请再次输入监护密码')
    await page.keyboard.type(PASSWORD)
    await setup.waitFor({ state: 'detached' })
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

  it('switches on from the invitation, closes features, locks at the daily limit and unlocks with the password', async () => {
    await standin.youth.setup('demo', { promptEnabled: true })
    await toMidday('demo')
    const page = await signedIn('demo')

    await page.getByTestId('minor-prompt-daily').waitFor()
    await screenshotThemes(page, 'youth-prompt-daily')
    await page.getByTestId('minor-prompt-yes').click()
    await page.getByTestId('minor-mode-dialog').waitFor()
    await page.waitForFunction(() => !document.querySelector('[data-testid="minor-mode-main"]')?.disabled)
    assert.equal(await textOf(page, 'minor-mode-hero'), '青少年模式未开启')
    await page.getByTestId('minor-mode-main').click()
    await setGuardianPassword(page)
    await page.waitForFunction(() => document.querySelector('[data-testid="minor-mode-hero"]')?.textContent === '青少年模式已开启')
    assert.equal((await textOf(page, 'minor-mode-main')).trim(), '关闭青少年模式')
    await screenshotThemes(page, 'youth-page')
    await expectAccessible(page, 'youth mode page')
    await page.keyboard.press('Escape')
    await page.getByTestId('minor-mode-dialog').waitFor({ state: 'detached' })

    // Closed to minors: the community groups entry and the mini programs.
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId('system-entry-announcements').waitFor()
    assert.equal(await page.getByTestId('system-entry-groups').count(), 0)
    await page.getByTestId('workspace-nav-mini-programs').click()
    await page.locator('.toast-message', { hasText: '青少年模式下暂不支持打开小程序' }).waitFor()
    assert.equal(await page.getByTestId('workspace-section-mini-programs').count(), 0)

    // The day's minutes run out on the server; the page sees it at its next refresh
    // (here: the window hidden and shown again).
    await standin.youth.setup('demo', { usedSeconds: 40 * 60 })
    await page.evaluate(() => {
      window.__quilloSetVisible(false)
      window.__quilloSetVisible(true)
    })
    const lock = page.getByTestId('minor-lock-overlay')
    await lock.waitFor()
    assert.equal(await textOf(page, 'minor-lock-title'), '今日使用时长已达上限')
    await screenshotThemes(page, 'youth-lock')
    await expectAccessible(page, 'youth lock')

    await page.keyboard.type('1357')
    await page.waitForFunction(() => document.querySelector('[data-testid="minor-pin-message"]')?.textContent === '监护密码错误')
    await page.keyboard.type(PASSWORD)
    await lock.waitFor({ state: 'detached' })
    const state = await standin.youth.state('demo')
    assert.deepEqual([state.enabled, state.lockReason, state.unlockUntil !== null], [true, 'NONE', true])
  })

  it('is switched on by an adult from the settings window, whose row follows the main window', async () => {
    await toMidday('demo')
    const { shell, page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword })
    await page.getByTestId('workspace-nav-more').click()
    await page.getByTestId('workspace-more-settings').click()
    const settingsPage = await shell.page('modal-settings')
    const state = settingsPage.getByTestId('settings-youth-state')
    await settingsPage.waitForFunction(() => document.querySelector('[data-testid="settings-youth-state"]')?.textContent === '未开启')
    await state.scrollIntoViewIfNeeded()
    await readyForPicture(settingsPage)
    await screenshotThemes(settingsPage, 'settings-youth-row')

    // The row asks the main window for its youth page, which switches the mode on.
    await settingsPage.getByTestId('settings-youth-open').click()
    await page.getByTestId('minor-mode-dialog').waitFor()
    await page.waitForFunction(() => !document.querySelector('[data-testid="minor-mode-main"]')?.disabled)
    await page.getByTestId('minor-mode-main').click()
    await setGuardianPassword(page)
    await page.waitForFunction(() => document.querySelector('[data-testid="minor-mode-hero"]')?.textContent === '青少年模式已开启')
    assert.equal((await standin.youth.state('demo')).enabled, true)

    await settingsPage.waitForFunction(() => document.querySelector('[data-testid="settings-youth-state"]')?.textContent === '已开启')
    await screenshotThemes(settingsPage, 'settings-youth-row-on')
  })
})
