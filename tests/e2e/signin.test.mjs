// The sign-in screens in Chromium against the stand-in: the first-run consent, the three
// sign-in modes, remembered accounts, a refused password, the forgotten password, a
// sign-in lost to another device and a start while the server cannot confirm the
// session. The stand-in is steered only through its admin API and reset before each
// test. Screenshots of each screen go to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { Harness, eventually, expectAccessible, scaled } from './harness.mjs'
import {
  closeStandin,
  okValue,
  screenshot,
  signedInShell,
  stopShells,
  submitPassword as submitForm,
  suiteStandin,
  tickAgreement,
  expectToast,
  viewShown,
} from './marketplace.mjs'

const DEMO = { username: 'demo', phone: '13800000001', nickname: '演示玩家' }
const CONSENTED = { privacy_consent_v1: 'granted' }
const KICKED_REASON = '你的账号已在其他设备登录，当前设备已下线'
const FORGOT_LABEL = 'modal-forgot-password'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

// The password form with the demo account's values unless given.
const submitPassword = (page, { username = DEMO.username, password = settings.demoPassword, auto = false } = {}) =>
  submitForm(page, { username, password, auto })

const chatSignedIn = (page) => page.evaluate(() => window.__quilloChat.imService.isLoggedIn)
const socketRequests = async (standin) => (await standin.stats()).requests['GET /im/socket'] ?? 0

describe('sign-in screens in Chromium against the stand-in', { timeout: scaled(300_000) }, () => {
  let standin
  let shells = []
  let homes = []

  // A shell whose store holds `store` (and the remembered accounts, oldest first) before
  // its page reads them: they are written while the page is still loading, and the
  // tests check that the page took them. `home` restarts one installation; `clock` is
  // the harness's.
  async function startShell({ store = CONSENTED, remembered = [], home = null, clock = false } = {}) {
    const shell = new Harness()
    shells.push(shell)
    const prepare = async () => {
      await shell.writeStore(store)
      // The store orders by the millisecond of each write on the shell's own clock: a write
      // that shared the millisecond of the one before is made again.
      let previous = -Infinity
      for (const record of remembered) {
        previous = await eventually(
          async () => {
            okValue(await shell.invoke('main', 'upsert_remembered_account', { record }))
            const listed = okValue(await shell.invoke('main', 'list_remembered_accounts'))
            return listed.find((entry) => entry.account === record.account).updated_at_ms
          },
          (at) => at > previous,
          `${record.account} written after the account before it`,
          { interval: 1 },
        )
      }
    }
    await shell.start({ home, clock, prepare })
    await shell.ready
    const page = await shell.page('main')
    return { shell, page }
  }

  // Signed in as demo through the sign-in view, on the workspace with the chat signed in.
  const signedIn = ({ home = null, auto = false } = {}) =>
    signedInShell(shells, { username: DEMO.username, password: settings.demoPassword, start: { home }, auto, chat: true })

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

  it('asks for the privacy consent at the first start; refusing twice ends the shell with 0', async () => {
    const { shell, page } = await startShell({ store: {} })
    const dialog = page.locator('[data-testid="privacy-consent"] [role="dialog"]')
    await dialog.waitFor()
    assert.equal(await dialog.getAttribute('aria-label'), '个人信息保护指引')
    await expectAccessible(page, 'privacy consent')
    await page.getByTestId('privacy-consent-refuse').click()
    assert.equal(await dialog.getAttribute('aria-label'), '温馨提示')
    assert.equal((await page.getByTestId('privacy-consent-continue').textContent()).trim(), '同意并继续')
    await screenshot(page, 'signin-privacy-reminder.png')
    await expectAccessible(page, 'privacy reminder')

    await page.getByTestId('privacy-consent-exit').click()
    const exit = await shell.waitFor((m) => m.op === 'exit', { what: 'the shell to exit' })
    assert.equal(exit.code, 0)
    assert.equal(await shell.stop(), 0)
    // Nothing reached the server before the consent: no gate, no sign-in view.
    const { requests } = await standin.stats()
    assert.deepEqual(
      Object.keys(requests).filter((route) => !route.includes(' /__admin/')),
      [],
    )
  })

  it('signs in with password and image captcha to the workspace, the chat client signed in', async () => {
    await standin.signin.setCaptchaEnabled(true)
    const { page } = await startShell()
    await viewShown(page, 'login')
    await page.getByTestId('login-tab-password').click()
    await page.getByTestId('login-account').fill(DEMO.username)
    await page.getByTestId('login-password').fill(settings.demoPassword)
    // A fresh captcha, whose code only the stand-in knows.
    const [answer] = await Promise.all([
      page.waitForResponse((response) => new URL(response.url()).pathname === '/auth/code'),
      page.getByTestId('login-captcha-image').click(),
    ])
    const { uuid } = (await answer.json()).data
    await page.locator('[data-testid="login-captcha-image"] img').waitFor()
    const { code } = await standin.signin.captcha(uuid)
    assert.match(code, /^\d{4}$/)
    await page.getByTestId('login-captcha').fill(code)
    await tickAgreement(page)
    await screenshot(page, 'signin-password-captcha.png')
    await expectAccessible(page, 'sign-in, password tab')

    await page.getByTestId('login-submit').click()
    await viewShown(page, 'home')
    assert.equal(await page.getByTestId('workspace-home-name').textContent(), DEMO.nickname)
    await page.waitForFunction(() => window.__quilloChat.imService.isLoggedIn)
    const [demo] = (await standin.state()).accounts.filter((account) => account.username === DEMO.username)
    assert.equal(await page.evaluate(() => window.__quilloChat.imService.getLoginUserId()), demo.imUserId)
    assert.ok((await standin.state()).chat.online.includes(demo.imUserId))
    // The captcha was spent by the sign-in.
    await assert.rejects(standin.signin.captcha(uuid), /404/)
    await screenshot(page, 'signin-workspace.png')
    await expectAccessible(page, 'workspace after sign-in')
  })

  it('signs in with an SMS code the phone received', async () => {
    const { page } = await startShell()
    await viewShown(page, 'login')
    await page.getByTestId('login-tab-sms_code').click()
    await page.getByTestId('login-phone').fill(DEMO.phone)
    await page.getByTestId('login-sms-send').click()
    // The server's own text.
    await expectToast(page, 'success', '验证码已发送')
    const sent = await standin.sms.code(DEMO.phone, 'login')
    assert.match(sent.code, /^\d{6}$/)
    await page.getByTestId('login-sms-code').fill(sent.code)
    await tickAgreement(page)
    assert.match(await page.getByTestId('login-sms-send').textContent(), /^\s*\d+s\s*$/)
    await screenshot(page, 'signin-sms.png')
    await expectAccessible(page, 'sign-in, SMS tab')

    await page.getByTestId('login-submit').click()
    await viewShown(page, 'home')
    assert.equal(await page.getByTestId('workspace-home-name').textContent(), DEMO.nickname)
    assert.equal(await standin.sms.code(DEMO.phone, 'login'), null, 'the code is spent')
    await page.waitForFunction(() => window.__quilloChat.imService.isLoggedIn)
  })

  it('signs in by scan once the phone confirms the session', async () => {
    const { page } = await startShell()
    await viewShown(page, 'login')
    await page.getByTestId('login-qr').waitFor()
    assert.equal((await page.getByTestId('login-scan-line').textContent()).trim(), '请使用奎洛 App 扫一扫登录')
    await screenshot(page, 'signin-scan.png')
    await expectAccessible(page, 'sign-in, scan tab')

    const [session] = await standin.signin.scanSessions()
    assert.equal(session.status, 'created')
    await standin.signin.confirmScan(session.sid, DEMO.username)
    await viewShown(page, 'home')
    assert.equal(await page.getByTestId('workspace-home-name').textContent(), DEMO.nickname)
    const [after] = await standin.signin.scanSessions()
    assert.deepEqual([after.sid, after.status], [session.sid, 'consumed'])
    await page.waitForFunction(() => window.__quilloChat.imService.isLoggedIn)
  })

  it('remembers at most 20 accounts: a new one evicts the oldest', async () => {
    const seeded = Array.from({ length: 20 }, (_, i) => ({
      account: `player${String(i + 1).padStart(2, '0')}`,
      password: `secret-${i + 1}`,
      uid: null,
      avatar: null,
      name: `玩家${i + 1}`,
    }))
    const { shell, page } = await startShell({ remembered: seeded })
    await viewShown(page, 'login')
    // Remembered accounts open the password form on the newest one.
    assert.equal(await page.getByTestId('login-account').inputValue(), 'player20')
    await page.getByTestId('login-account-toggle').click()
    assert.equal(await page.locator('[data-testid="login-account-menu"] .ql-account-entry').count(), 20)
    await screenshot(page, 'signin-remembered-accounts.png')
    await expectAccessible(page, 'sign-in, remembered accounts')
    await page.keyboard.press('Escape')
    await page.getByTestId('login-account-menu').waitFor({ state: 'detached' })

    assert.equal(await page.getByTestId('login-remember').isChecked(), true)
    await submitPassword(page)
    await viewShown(page, 'home')
    const listed = okValue(await shell.invoke('main', 'list_remembered_accounts'))
    assert.equal(listed.length, 20)
    const [demo] = (await standin.state()).accounts.filter((account) => account.username === DEMO.username)
    assert.deepEqual(
      { account: listed[0].account, password: listed[0].password, uid: listed[0].uid, name: listed[0].name },
      { account: DEMO.username, password: settings.demoPassword, uid: demo.id, name: DEMO.nickname },
    )
    assert.deepEqual(
      listed.slice(1).map((record) => record.account),
      seeded
        .slice(1)
        .map((record) => record.account)
        .reverse(),
    )
  })

  it('shows the server’s text for a wrong password and stays on the sign-in view', async () => {
    const { page } = await startShell()
    await viewShown(page, 'login')
    await submitPassword(page, { password: 'not-the-password' })
    await expectToast(page, 'error', '账号或密码错误')
    await screenshot(page, 'signin-wrong-password.png')
    assert.equal(await page.evaluate(() => document.documentElement.dataset.appView), 'login')
    assert.equal(await page.getByTestId('login-account').inputValue(), DEMO.username)
    assert.equal(await page.getByTestId('login-submit').isEnabled(), true)
    assert.equal((await standin.state()).tokens.access, 0)
  })

  it('resets a forgotten password in its own window; the new one signs in, the old one no longer', async () => {
    const { shell, page } = await startShell()
    await viewShown(page, 'login')
    await page.getByTestId('login-tab-password').click()
    await page.getByTestId('login-forgot').click()
    const forgot = await shell.page(FORGOT_LABEL)
    await forgot.getByTestId('forgot-view').waitFor()
    assert.deepEqual(forgot.viewportSize(), { width: 380, height: 620 })
    await page.getByTestId('login-child-overlay').waitFor()

    await forgot.getByTestId('forgot-phone').fill(DEMO.phone)
    await forgot.getByTestId('forgot-sms-send').click()
    await expectToast(forgot, 'success', '短信验证码已发送')
    const { code } = await standin.sms.code(DEMO.phone, 'forgot')
    const fresh = 'fresh-pass-2024'
    await forgot.getByTestId('forgot-sms-code').fill(code)
    await forgot.getByTestId('forgot-new-password').fill(fresh)
    await forgot.getByTestId('forgot-confirm-password').fill(fresh)
    await screenshot(forgot, 'signin-forgot-password.png')
    await forgot.getByTestId('forgot-submit').click()
    await shell.waitFor((m) => m.op === 'window' && m.label === FORGOT_LABEL && m.closed, { what: 'the forgot-password window to close' })
    await page.getByTestId('login-child-overlay').waitFor({ state: 'detached' })

    await submitPassword(page, { password: settings.demoPassword })
    await expectToast(page, 'error', '账号或密码错误')
    await page.getByTestId('login-password').fill(fresh)
    await page.getByTestId('login-submit').click()
    await viewShown(page, 'home')
    assert.equal(await page.getByTestId('workspace-home-name').textContent(), DEMO.nickname)
  })

  it('masks the workspace when the account signs in on another device; 重新登录 returns to sign-in', async () => {
    const first = await signedIn()
    const second = await signedIn()
    const mask = first.page.getByTestId('lost-sign-in')
    await mask.waitFor()
    assert.equal((await mask.locator('.dialog-card-title').textContent()).trim(), '需要重新登录')
    assert.equal((await mask.locator('.im-kicked-message').textContent()).trim(), KICKED_REASON)
    await screenshot(first.page, 'signin-lost-sign-in.png')

    await first.page.getByTestId('lost-sign-in-relogin').click()
    await viewShown(first.page, 'login')
    assert.equal(await mask.count(), 0)
    assert.equal(await first.page.evaluate(() => window.__quilloApi.storage.get('access_token')), null)
    // Only the second device's session is left, at the server and at the chat service.
    const state = await standin.state()
    assert.equal(state.tokens.access, 1)
    const [demo] = state.accounts.filter((account) => account.username === DEMO.username)
    assert.deepEqual(state.chat.online, [demo.imUserId])
    assert.equal(await chatSignedIn(second.page), true)
  })

  it('resumes the workspace on the cached user record when the server cannot confirm the session, and retries the chat 5 s after the refusal', async () => {
    const home = await mkdtemp(join(tmpdir(), 'quillo-e2e-signin-'))
    homes.push(home)
    const first = await signedIn({ home, auto: true })
    assert.equal(await first.page.evaluate(() => window.__quilloApi.storage.get('auto_login_enabled')), '1')
    assert.equal(await first.shell.stop(), 0)

    // The session has expired and neither the refresh nor the chat service answers.
    await standin.expireAccessTokens()
    await standin.setFault('auth.refresh', { status: 503 })
    await standin.setFault('chat.socket', { status: 503 })
    await standin.resetStats()
    // The page's clock stands still until the test moves it: the gate turns to the
    // workspace once the refusal has scheduled the retry, at a tick the clock is still on.
    const { page } = await startShell({ home, store: {}, clock: 'paused' })
    await page.waitForFunction(() => document.documentElement.dataset.appView === 'home', null, { timeout: scaled(15_000) })
    assert.equal(await chatSignedIn(page), false)
    const refused = await socketRequests(standin)
    assert.ok(refused >= 1, `the chat sign-in was tried (${refused})`)
    // Just short of 5 s: the splash has given way to the workspace, and no retry went out.
    await page.clock.runFor(4999)
    await viewShown(page, 'home')
    assert.equal(await page.getByTestId('workspace-home-name').textContent(), DEMO.nickname)
    assert.equal(await page.getByTestId('lost-sign-in').count(), 0)
    assert.equal(await socketRequests(standin), refused, 'no retry before 5 s')
    await screenshot(page, 'signin-workspace-offline.png')
    await expectAccessible(page, 'workspace offline', { pausedClock: true })

    // The stand-in answers again, and the retry due at 5 s signs in (an earlier one would
    // have been refused, putting the next 15 s off).
    await standin.setFault('chat.socket', null)
    await standin.setFault('auth.refresh', null)
    await page.clock.runFor(1)
    await page.waitForFunction(() => window.__quilloChat.imService.isLoggedIn, null, { timeout: scaled(10_000) })
    assert.ok((await socketRequests(standin)) > refused)
    assert.equal(await page.evaluate(() => document.documentElement.dataset.appView), 'home')
  })

  it('fits the sign-in view in the dark theme and at font scale 1.3', async () => {
    await standin.signin.setCaptchaEnabled(true)
    for (const [name, store, attribute, value] of [
      ['signin-dark.png', { ui_theme_mode: 'dark' }, 'uiThemeResolved', 'dark'],
      ['signin-font-1.3.png', { ui_font_scale: '1.3' }, 'uiFontScale', '1.30'],
    ]) {
      const { page } = await startShell({ store: { ...CONSENTED, ...store } })
      await viewShown(page, 'login')
      assert.equal(await page.evaluate((attribute) => document.documentElement.dataset[attribute], attribute), value)
      await page.getByTestId('login-tab-password').click()
      await page.locator('[data-testid="login-captcha-image"] img').waitFor()
      await page.getByTestId('login-account').fill(DEMO.username)
      // Nothing runs wider than the fixed 320 px window.
      const widest = await page.evaluate(() =>
        Math.max(...[...document.querySelectorAll('[data-testid="login-view"] *')].map((el) => el.getBoundingClientRect().right)),
      )
      assert.ok(widest <= 320, `${name}: content reaches ${widest} px`)
      await screenshot(page, name)
      await expectAccessible(page, name)
    }
  })
})
