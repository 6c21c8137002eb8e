// What the suites whose pages talk to the stand-in marketplace share: the stand-in on
// the configured line, a window's page once its request layer is configured, and the
// sign-in the sign-in view does.
import assert from 'node:assert/strict'
import { existsSync, readFileSync } from 'node:fs'
import { mkdir } from 'node:fs/promises'
import { join } from 'node:path'
import { createAdminClient } from '../../standin/adminClient.mjs'
import { createStandin } from '../../standin/server.mjs'
import { Harness, RESULTS_DIR, eventually, scaled } from './harness.mjs'

const CONSENTED = { privacy_consent_v1: 'granted' }

// The stand-in on the configured line, driven through its admin API: the one the suite
// runner started, else one started here.
export async function standinOnLine(line, { privateKeyPem, runtime, demoPassword }) {
  const admin = createAdminClient(line.origin)
  const running = await fetch(`${line.origin}/__admin/stats`).catch(() => null)
  if (running) {
    assert.equal(running.status, 200, `the stand-in on ${line.origin} serves no admin API (QUILLO_STANDIN_ADMIN=1)`)
    return { ...admin, close: async () => {} }
  }
  const own = createStandin({
    privateKeyPem,
    demoPassword,
    probePath: runtime.baseUrlProbePath,
    clientIds: [runtime.windowsClientId, runtime.webClientId, runtime.macosClientId].filter(Boolean),
    admin: true,
  })
  await own.listen(Number(line.port), line.hostname)
  return { ...admin, close: () => own.close() }
}

// A suite's stand-in: its key checked first, then the one on the configured line.
export async function suiteStandin(settings, runtime) {
  assert.ok(existsSync(settings.privateKeyPath), `no stand-in key at ${settings.privateKeyPath}: run scripts/standin --prepare, then scripts/build`)
  const privateKeyPem = readFileSync(settings.privateKeyPath, 'utf8')
  return standinOnLine(new URL(runtime.baseUrls[0]), {
    privateKeyPem,
    runtime,
    demoPassword: settings.demoPassword,
  })
}

// Leaves the stand-in as it was found, for the next suite.
export async function closeStandin(standin) {
  await standin?.reset()
  await standin?.close()
}

// After each test: every shell's report, then all stopped.
export async function stopShells(shells, t) {
  for (const shell of shells) await shell.afterEach(t)
  await Promise.all(shells.map((shell) => shell.stop()))
}

// Opens the provider desk on one of its pages. The rail's status and notices come in with
// the desk's record and push the page tabs down, so a click before that can land on the
// notice that took the tab's place.
export async function openDeskPage(page, key) {
  const desk = '[data-testid="workspace-section-provider-desk"]'
  await page.getByTestId('workspace-nav-provider-desk').click()
  await page.locator(`${desk}[data-loaded="true"]`).waitFor({ timeout: scaled(15_000) })
  await page.locator(`${desk} [role="tab"][data-page="${key}"]`).click()
}

// A shell (kept in `shells` for stopShells) whose store holds the privacy consent and
// `store`, signed in as `username` through the sign-in view and on the workspace.
// `start`: the harness's start options (home, permissions, chromiumArgs); `auto` ticks
// the automatic sign-in; `chat` waits for the workspace to sign the chat client in too.
export async function signedInShell(shells, { username, password, store = {}, start = {}, auto = false, chat = false }) {
  const shell = new Harness()
  shells.push(shell)
  await shell.start({
    ...start,
    prepare: (started) => started.writeStore({ ...CONSENTED, ...store }),
  })
  await shell.ready
  const page = await shell.page('main')
  await viewShown(page, 'login')
  await submitPassword(page, { username, password, auto })
  // Two shells signing in at once on a busy machine take their time.
  await viewShown(page, 'home', 30_000)
  if (chat) await page.waitForFunction(() => window.__quilloChat.imService.isLoggedIn, null, { timeout: scaled(20_000) })
  return { shell, page }
}

// A shell window's page once its request layer has its configuration (the harness
// marks its pages for the test hooks).
export async function apiPage(shell, label) {
  const page = await shell.page(label)
  await page.waitForFunction(() => window.__quilloApi && window.__quilloSpine?.runtimeConfig().baseUrls.length > 0)
  return page
}

// Signs in from the page as the sign-in view does: encrypted body, encrypted answer,
// the sign-in keys stored. Answers the login envelope and the account's id.
export function signIn(page, { username = 'demo', password, clientId }) {
  return page.evaluate(
    async ([username, password, clientId]) => {
      const { http, storage } = window.__quilloApi
      const body = {
        username,
        password,
        rememberMe: false,
        code: '',
        uuid: '',
        clientId,
        grantType: 'frontendPassword',
      }
      const login = await http.post('/auth/login', body, {
        headers: { isEncrypt: 'true', responseEncrypt: 'true' },
      })
      const data = login.data.data
      storage.set('access_token', data.access_token)
      storage.set('refresh_token', data.refresh_token)
      storage.set('user_sig', data.user_sig)
      storage.set('im_user_id', data.im_user_id)
      const info = (await http.get('/app/user/getInfo')).data.data
      storage.set('user_info_cache', JSON.stringify(info))
      for (const [key, value] of [
        ['active_user_id', info.id],
        ['last_grant_type', 'frontendPassword'],
        ['auto_login_enabled', '1'],
        ['auto_login_user_id', info.id],
      ])
        storage.set(key, value)
      return { login: login.data, userId: info.id }
    },
    [username, password, clientId],
  )
}

// A screenshot into test-results/e2e/; transitions run to their end first, so a toast
// shows as it settles.
export async function screenshot(page, name) {
  await mkdir(RESULTS_DIR, { recursive: true })
  await page.screenshot({
    path: join(RESULTS_DIR, name),
    animations: 'disabled',
  })
}

// Before a picture: what lies in view of the element `selector` has come through (each
// picture complete; a message's picture or video cover no longer "加载中", which it stays
// until it is near enough to load), the fonts are in and every finite animation and
// transition of the page has ended (the screenshot stops the endless ones; those that
// follow a scroll position never end). A timeout names what was still pending.
export async function readyForPicture(page, selector = 'body', timeout = 10_000) {
  // The list of what is pending, or with `settled` whether it is empty.
  const pending = ([selector, settled]) => {
    const root = document.querySelector(selector)
    if (!root) return settled ? false : [`no ${selector}`]
    const view = root.getBoundingClientRect()
    const inView = (element) => {
      const box = element.getBoundingClientRect()
      return box.bottom > view.top && box.top < view.bottom && box.right > view.left && box.left < view.right
    }
    const frames = [...root.querySelectorAll('[data-testid="bubble-image"], [data-testid="bubble-video"]')].filter(inView)
    const left = [
      ...(document.fonts.status === 'loaded' ? [] : ['fonts']),
      ...frames
        .filter((frame) => [...frame.querySelectorAll('.qb-mask')].some((mask) => mask.textContent.includes('加载中')))
        .map((frame) => `loading ${frame.dataset.testid}`),
      ...[...root.querySelectorAll('img')].filter((image) => inView(image) && !image.complete).map((image) => `picture ${image.currentSrc || image.src}`),
      ...document
        .getAnimations()
        .filter(
          (animation) =>
            animation.playState === 'running' && animation.timeline === document.timeline && animation.effect?.getComputedTiming().iterations !== Infinity,
        )
        .map(
          (animation) =>
            `animation ${animation.animationName ?? animation.transitionProperty ?? animation.id} on ${animation.effect?.target?.getAttribute?.('class')}`,
        ),
    ]
    return settled ? left.length === 0 : left
  }
  try {
    await page.waitForFunction(pending, [selector, true], { timeout: scaled(timeout) })
  } catch (error) {
    const left = await page.evaluate(pending, [selector, false]).catch(() => null)
    throw new Error(`not ready for a picture: ${JSON.stringify(left)}`, { cause: error })
  }
}

// Shows the page in the dark theme, this window only and nothing stored; `dark` false
// goes back to the stored theme.
export async function darkTheme(page, dark = true) {
  await page.evaluate((dark) => {
    const ui = window.__quilloSpine
    const stored = ui.loadUiSettings()
    ui.applyUiSettingsToDom(dark ? { ...stored, themeMode: 'dark' } : stored)
  }, dark)
  await page.waitForFunction((dark) => (document.documentElement.dataset.uiThemeResolved === 'dark') === dark, dark)
}

// Nothing inside `selector` spills sideways at 1.3 times the font size; the stored
// settings come back afterwards.
export async function noSpillAtLargeFont(page, selector) {
  await page.evaluate(() => {
    const spine = window.__quilloSpine
    spine.applyUiSettingsToDom({ ...spine.loadUiSettings(), fontScale: 1.3 })
  })
  const spills = await page.evaluate(
    (selector) =>
      [...document.querySelectorAll(`${selector}, ${selector} *`)]
        .filter((element) => element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).overflowX === 'visible' && element.clientWidth > 0)
        .map((element) => element.className),
    selector,
  )
  await page.evaluate(() => window.__quilloSpine.applyUiSettingsToDom(window.__quilloSpine.loadUiSettings()))
  assert.deepEqual(spills, [], `${selector} at font scale 1.3`)
}

// `name`.png in the stored theme, then `name`-dark.png; the page is left as it was.
export async function screenshotThemes(page, name) {
  await screenshot(page, `${name}.png`)
  await darkTheme(page)
  await screenshot(page, `${name}-dark.png`)
  await darkTheme(page, false)
}

export function okValue(reply) {
  assert.ok(reply.ok, reply.error)
  return reply.value
}

// Waits for the main window to settle on a root view, the splash gone.
export function viewShown(page, view, timeout = 15_000) {
  return page.waitForFunction((view) => document.documentElement.dataset.appView === view && !document.querySelector('.splash-overlay'), view, {
    timeout: scaled(timeout),
  })
}

// Waits for a toast of `kind` reading `text`: one showing now, or one shown since the
// last toast this page's expectations met, though it may have gone already.
export async function expectToast(page, kind, text, { timeout = 10_000 } = {}) {
  const find = () =>
    page.evaluate(
      ([kind, text]) => {
        const shown = window.__e2eToasts ?? []
        const from = shown.met ?? 0
        const at = shown.findIndex((t, i) => i >= from && t.kind === kind && t.text === text)
        const showing = [...document.querySelectorAll(`.toast-item.${kind} .toast-message`)].some((t) => t.textContent.trim() === text)
        if (at === -1 && !showing) return false
        if (at !== -1) shown.met = at + 1
        return true
      },
      [kind, text],
    )
  await eventually(find, Boolean, `the ${kind} toast "${text}"`, {
    timeout,
    details: async () => `toasts shown: ${JSON.stringify(await page.evaluate(() => window.__e2eToasts).catch(() => '?'))}`,
  })
}

// The text of the newest toast of a kind, once one shows.
export async function toastText(page, kind) {
  const toast = page.locator(`.toast-item.${kind} .toast-message`).last()
  await toast.waitFor()
  return (await toast.textContent()).trim()
}

// Ticks the sign-in view's agreement box unless it is ticked.
export async function tickAgreement(page) {
  const box = page.getByTestId('login-agreement')
  if (!(await box.isChecked())) await box.check()
}

// Fills the sign-in view's password form as a user would and submits it (the captcha,
// when shown, is the caller's).
export async function submitPassword(page, { username, password, auto = false }) {
  await page.getByTestId('login-tab-password').click()
  await page.getByTestId('login-account').fill(username)
  await page.getByTestId('login-password').fill(password)
  if (auto) await page.getByTestId('login-auto').check()
  await tickAgreement(page)
  await captchaSettled(page)
  await page.getByTestId('login-submit').click()
}

// Waits until the image captcha is off or shows a picture. A first load that failed (its
// answer later than the client's patience on a crowded machine) leaves an empty picture,
// which a user presses to load again.
async function captchaSettled(page) {
  const picture = page.getByTestId('login-captcha-image')
  await eventually(
    async () => {
      if (!(await picture.isVisible())) return 'off'
      if (await picture.locator('img').count()) return 'shown'
      if (await picture.isEnabled()) await picture.click()
      return 'loading'
    },
    (state) => state !== 'loading',
    'the sign-in captcha to load',
    { timeout: 60_000, interval: 250 },
  )
}
