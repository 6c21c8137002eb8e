// The signed-in account's screens in Chromium against the stand-in: the lock screen and
// the popups it hides, a second account added, cancelled and switched to with the chat
// session following, then removed, the profile editor and avatar picker, and the report dialog with
// its screenshots. The stand-in is steered only through its admin API and reset before
// each test. Screenshots go to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, darkTheme, screenshot, signedInShell, stopShells, submitPassword, suiteStandin, expectToast, viewShown } from './marketplace.mjs'

const DEMO = { username: 'demo', nickname: '演示玩家' }
const DEMO2 = { username: 'demo2', nickname: '演示大神' }

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const chatUserId = (page) => page.evaluate(() => (window.__quilloChat.imService.isLoggedIn ? window.__quilloChat.imService.getLoginUserId() : null))
const windowShown = (shell, label) => shell.windows.get(label)?.state.visible === true

// A picture of one colour with a stripe, as a screenshot a user would attach.
function picture(width, height, [r, g, b]) {
  const rgb = Buffer.alloc(width * height * 3)
  for (let i = 0; i < width * height; i++) {
    const stripe = Math.floor(i / width) % 24 < 6
    rgb.set(stripe ? [255, 255, 255] : [r, g, b], i * 3)
  }
  return encodePng(width, height, rgb)
}

// Lock and account switching sit in the side navigation's "更多" menu.
async function fromMoreMenu(page, testId) {
  await page.getByTestId('workspace-nav-more').click()
  await page.getByTestId(testId).click()
}

describe('account screens in Chromium against the stand-in', { timeout: scaled(240_000) }, () => {
  let standin
  let shells = []

  async function account(username) {
    const [found] = (await standin.state()).accounts.filter((a) => a.username === username)
    return found
  }

  // A shell signed in as demo through the sign-in view, on the workspace with the chat
  // signed in.
  const signedIn = () => signedInShell(shells, { username: DEMO.username, password: settings.demoPassword, chat: true })

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  it('locks with a padded password: popups hide, a wrong password is refused, the padded one unlocks', async () => {
    const PADDED = '  lock 2024  '
    const { shell, page } = await signedIn()
    await fromMoreMenu(page, 'workspace-more-about')
    const about = await shell.page('modal-about')
    await about.getByTestId('about-pane').waitFor()
    assert.equal(windowShown(shell, 'modal-about'), true)

    await fromMoreMenu(page, 'workspace-home-lock')
    await page.getByTestId('workspace-lock-password').fill(PADDED)
    await page.getByTestId('workspace-lock-hint').fill('生日加年份')
    await page.getByTestId('workspace-lock-confirm').click()
    await page.getByTestId('lock-overlay').waitFor()
    await shell.waitFor((m) => m.op === 'window' && m.label === 'modal-about' && m.visible === false, { what: 'the about window to hide' })
    // The lock is in the store where every window reads it, the password only as its digest.
    const storage = (key) => page.evaluate((key) => window.__quilloSpine.storage.get(key), key)
    assert.equal(await storage('lock_screen_enabled'), '1')
    const record = JSON.parse(await storage('lock_screen_password'))
    assert.equal(record.iterations, 600_000)
    assert.doesNotMatch(JSON.stringify(record), /lock 2024/)
    assert.equal((await page.getByTestId('lock-hint').textContent()).trim(), '生日加年份')
    // The hidden popup drops its content, and one made while locked shows its frame only.
    await about.getByTestId('locked-out').waitFor()
    assert.equal(await about.getByTestId('about-pane').count(), 0)
    // The menu is under the lock: only the page can still ask for a popup.
    await page.evaluate(() => window.__quilloSpine.openDesktopPopup('settings'))
    const settingsPopup = await shell.page('modal-settings')
    await settingsPopup.getByTestId('locked-out').waitFor()

    await page.getByTestId('lock-wallpaper').click()
    await page.getByTestId('lock-password-input').fill('lock 2025')
    await page.getByTestId('lock-password-input').press('Enter')
    await page.waitForFunction(() => document.querySelector('[data-testid="lock-wrong"]')?.textContent.trim() === '密码错误，请重试')
    await expectToast(page, 'error', '密码不对')
    assert.equal(windowShown(shell, 'modal-about'), false)
    // The panel has faded in.
    await page.waitForFunction(() => {
      const panel = document.querySelector('[data-testid="lock-panel"]')
      return panel && !/lock-face-enter/.test(panel.className) && getComputedStyle(panel).opacity === '1'
    })
    await screenshot(page, 'lock-screen.png')
    await expectAccessible(page, 'lock screen')

    await darkTheme(page)
    await screenshot(page, 'lock-screen-dark.png')
    await expectAccessible(page, 'lock screen, dark')

    // Typed as set, spaces and all.
    const since = shell.messages.length
    await page.getByTestId('lock-password-input').fill(PADDED)
    await page.getByTestId('lock-password-input').press('Enter')
    await page.getByTestId('lock-overlay').waitFor({ state: 'detached' })
    await shell.waitFor((m) => m.op === 'window' && m.label === 'modal-about' && m.visible === true, { since, what: 'the about window to show again' })
    assert.equal(await storage('lock_screen_enabled'), '0')
    await about.getByTestId('about-pane').waitFor()
    await settingsPopup.getByTestId('locked-out').waitFor({ state: 'detached' })
    assert.equal(await page.getByTestId('workspace-home-name').textContent(), DEMO.nickname)
  })

  it('adds a second account, cancels an add, and switches back and forth with the chat session following', async () => {
    const { page } = await signedIn()
    const demo = await account(DEMO.username)
    const demo2 = await account(DEMO2.username)
    assert.equal(await chatUserId(page), demo.imUserId)

    const startAdding = async () => {
      await fromMoreMenu(page, 'workspace-home-accounts')
      await page.getByTestId('workspace-account-add').click()
      await page.locator('.danger-confirm-ok').click()
      await viewShown(page, 'login')
      await page.getByTestId('login-cancel-add').waitFor()
    }

    // A cancelled add returns to the account put aside, chat included.
    await startAdding()
    await page.getByTestId('login-cancel-add').click()
    await viewShown(page, 'home')
    assert.equal(await page.getByTestId('workspace-home-name').textContent(), DEMO.nickname)
    await page.waitForFunction((id) => window.__quilloChat.imService.getLoginUserId() === id && window.__quilloChat.imService.isLoggedIn, demo.imUserId)

    await startAdding()
    await submitPassword(page, { username: DEMO2.username, password: settings.demoPassword })
    await viewShown(page, 'home')
    assert.equal(await page.getByTestId('workspace-home-name').textContent(), DEMO2.nickname)
    await page.waitForFunction((id) => window.__quilloChat.imService.isLoggedIn && window.__quilloChat.imService.getLoginUserId() === id, demo2.imUserId)
    assert.ok((await standin.state()).chat.online.includes(demo2.imUserId))

    await fromMoreMenu(page, 'workspace-home-accounts')
    const dialog = page.getByTestId('workspace-account-dialog')
    await dialog.waitFor()
    assert.equal(await dialog.locator('.ws-account').count(), 2)
    assert.equal((await dialog.locator('.ws-account.is-active .ws-account-name').textContent()).trim(), DEMO2.nickname)
    await screenshot(page, 'accounts-directory.png')

    await page.getByTestId(`workspace-account-${demo.id}`).click()
    await page.locator('.danger-confirm-ok').click()
    await page.waitForFunction((name) => document.querySelector('[data-testid="workspace-home-name"]')?.textContent === name, DEMO.nickname, {
      timeout: scaled(15_000),
    })
    await viewShown(page, 'home')
    await page.waitForFunction((id) => window.__quilloChat.imService.isLoggedIn && window.__quilloChat.imService.getLoginUserId() === id, demo.imUserId)
    await expectToast(page, 'success', '账号切换成功')
    // The request layer now speaks for the account switched to.
    const info = await page.evaluate(async () => (await window.__quilloApi.http.get('/app/user/getInfo')).data.data)
    assert.equal(String(info.id), demo.id)
    const { online } = (await standin.state()).chat
    assert.ok(online.includes(demo.imUserId), `online: ${online}`)
    assert.ok(!online.includes(demo2.imUserId), `the switched-from chat session ended: ${online}`)

    // The account switched from is removed: asked first, gone from the list, and a
    // reopened dialog no longer offers it.
    await fromMoreMenu(page, 'workspace-home-accounts')
    await dialog.waitFor()
    await page.getByTestId(`workspace-account-remove-${demo2.id}`).click()
    const ask = page.getByRole('alertdialog')
    assert.match(await ask.textContent(), new RegExp(`移除后，“${DEMO2.nickname}”需要重新登录才能再切换回来。`))
    await page.locator('.danger-confirm-ok').click()
    await expectToast(page, 'success', '账号已移除')
    await eventually(
      () => dialog.locator('.ws-account').count(),
      (count) => count === 1,
      'one stored account',
    )
    await page.getByTestId('workspace-account-close').click()
    await dialog.waitFor({ state: 'detached' })
    await fromMoreMenu(page, 'workspace-home-accounts')
    await dialog.waitFor()
    assert.equal(await dialog.locator('.ws-account').count(), 1)
    assert.equal(await page.getByTestId(`workspace-account-${demo2.id}`).count(), 0)
    assert.equal((await dialog.locator('.ws-account.is-active .ws-account-name').textContent()).trim(), DEMO.nickname)
    await page.getByTestId('workspace-account-close').click()
  })

  it("signs out from the menu; the next account in the same window finds nothing of the last one's", async () => {
    const PEER = 'signout_peer'
    const OTHER = 'signout_other'
    const SECRET = '只给演示玩家看的悄悄话'
    const demo = await account(DEMO.username)
    const demo2 = await account(DEMO2.username)
    await standin.chat.addUsers([
      { userID: PEER, nick: '阿十' },
      { userID: OTHER, nick: '阿十一' },
    ])
    const text = (to, words) => ({ conversationType: 'C2C', to, type: 'TIMTextElem', payload: { text: words } })
    await standin.chat.inject(PEER, text(demo.imUserId, SECRET))
    await standin.chat.inject(OTHER, text(demo.imUserId, '还没读的一条'))
    const { shell, page } = await signedIn()
    const trayUnread = () => {
      const tooltip = shell.messages.findLast((m) => m.op === 'tray' && m.tooltip !== undefined)?.tooltip ?? ''
      return Number(/\((\d+) 条未读\)/.exec(tooltip)?.[1] ?? 0)
    }
    const bubbles = (words) => page.getByTestId('bubble-text').filter({ hasText: words })
    // The tray counts what the side navigation's "消息" badge shows (unread messages and notices).
    const navUnread = () => page.evaluate(() => Number(document.querySelector('[data-testid="workspace-badge-chats"]')?.textContent.trim() || 0))
    const trayShowsBadge = (what) =>
      eventually(
        async () => [trayUnread(), await navUnread()],
        ([tray, badge]) => tray === badge,
        what,
      )

    // demo reads PEER's conversation; OTHER's stays unread on the tray.
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-C2C${OTHER}`).waitFor()
    await page.getByTestId(`conversation-row-C2C${PEER}`).click()
    await bubbles(SECRET).waitFor()
    await page.getByTestId(`conversation-row-C2C${PEER}`).getByTestId('conversation-unread').waitFor({ state: 'detached' })
    const [demoUnread] = await trayShowsBadge("demo's unread count on the tray")
    assert.ok(demoUnread > 0, 'OTHER stays unread')

    await fromMoreMenu(page, 'workspace-home-sign-out')
    await page.locator('.danger-confirm-ok').click()
    await viewShown(page, 'login')
    const signInKeys = ['access_token', 'refresh_token', 'user_sig', 'im_user_id']
    assert.deepEqual(
      await page.evaluate((keys) => keys.map((key) => window.__quilloSpine.storage.get(key) ?? ''), signInKeys),
      signInKeys.map(() => ''),
    )

    // demo2, in the same window, has a conversation with the same peer.
    await standin.chat.inject(PEER, text(demo2.imUserId, '你好，演示大神'))
    await submitPassword(page, { username: DEMO2.username, password: settings.demoPassword })
    await viewShown(page, 'home')
    await page.waitForFunction((id) => window.__quilloChat.imService.isLoggedIn && window.__quilloChat.imService.getLoginUserId() === id, demo2.imUserId)
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-C2C${PEER}`).click()
    await bubbles('你好，演示大神').waitFor()
    // demo2's own message drawn: the list had its chance to draw demo's too.
    assert.equal(await bubbles(SECRET).count(), 0)
    assert.equal(await page.getByTestId(`conversation-row-C2C${OTHER}`).count(), 0)
    const cached = await page.evaluate((id) => window.__quilloChat.messageCache.read(id).messages.map((m) => m.text), `C2C${PEER}`)
    assert.ok(!cached.includes(SECRET), `the message cache holds: ${cached}`)
    // The tray counts demo2's unread messages only.
    await page.getByTestId(`conversation-row-C2C${PEER}`).getByTestId('conversation-unread').waitFor({ state: 'detached' })
    await trayShowsBadge("demo2's unread count on the tray")
  })

  it('edits the nickname and picks a default avatar; the stand-in and the main window take both', async () => {
    const { shell, page } = await signedIn()
    // The avatar's profile card leads to the editor.
    await page.getByTestId('workspace-avatar').click()
    await page.getByTestId('workspace-profile-edit').click()
    const editor = await shell.page('modal-profile-edit')
    const nickname = editor.getByTestId('profile-edit-nickname')
    await editor.waitForFunction(
      () => document.querySelector('[data-testid="profile-edit-nickname"]') && !document.querySelector('[data-testid="profile-edit-loading"]'),
    )
    assert.equal(await nickname.inputValue(), DEMO.nickname)
    await nickname.fill('周末开黑王')
    await screenshot(editor, 'profile-edit.png')

    await editor.getByTestId('profile-edit-avatar').click()
    const picker = await shell.page('modal-avatar-picker')
    const options = picker.getByTestId('avatar-picker-option')
    await options.nth(1).waitFor()
    await picker.waitForFunction(() =>
      [...document.querySelectorAll('[data-testid="avatar-picker-option"] img')].every((img) => img.complete && img.naturalWidth > 0),
    )
    await screenshot(picker, 'avatar-picker.png')
    const chosen = await options.nth(1).locator('img').getAttribute('src')
    await options.nth(1).click()
    await shell.waitFor((m) => m.op === 'window' && m.label === 'modal-avatar-picker' && m.closed, { what: 'the avatar picker to close' })
    // The editor hears the new record and shows the avatar; its unsaved nickname stays.
    await editor.waitForFunction((src) => document.querySelector('[data-testid="profile-edit-avatar"] img')?.getAttribute('src') === src, chosen)
    assert.equal(await nickname.inputValue(), '周末开黑王')

    await editor.getByTestId('profile-edit-save').click()
    await shell.waitFor((m) => m.op === 'window' && m.label === 'modal-profile-edit' && m.closed, { what: 'the profile editor to close' })
    await page.waitForFunction(() => document.querySelector('[data-testid="workspace-home-name"]')?.textContent === '周末开黑王')
    assert.equal((await account(DEMO.username)).nickname, '周末开黑王')
    const info = await page.evaluate(async () => (await window.__quilloApi.http.get('/app/user/getInfo')).data.data)
    assert.equal(info.nickname, '周末开黑王')
    assert.equal(info.avatar, chosen, 'the avatar saved with the nickname is the one picked')
  })

  it('files a report with two screenshots from the dialog its window event opens', async () => {
    const { page } = await signedIn()
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('zq:open-report-dialog', { detail: { sceneType: 'CHAT', conversationId: 'C2C-e2e' } })))
    const dialog = page.getByTestId('report-dialog')
    await dialog.waitFor()
    await page.getByTestId('report-target-input').fill(DEMO2.username)
    await page.getByTestId('report-target-search').click()
    await page.getByTestId('report-target').waitFor()
    await dialog.locator('.report-reason', { hasText: '辱骂骚扰' }).click()
    assert.equal(await page.getByTestId('report-reason-ABUSE').isChecked(), true)
    await page.getByTestId('report-content').fill('连续发送辱骂消息')
    await page.getByTestId('report-shot-file').setInputFiles([
      { name: 'chat-1.png', mimeType: 'image/png', buffer: picture(240, 160, [59, 130, 246]) },
      { name: 'chat-2.png', mimeType: 'image/png', buffer: picture(240, 160, [234, 88, 12]) },
    ])
    const shots = page.getByTestId('report-shot')
    await page.waitForFunction(() => {
      const shots = [...document.querySelectorAll('[data-testid="report-shot"]')]
      return shots.length === 2 && shots.every((shot) => shot.classList.contains('done'))
    })
    assert.equal(await shots.count(), 2)
    await screenshot(page, 'report-dialog.png')

    await page.getByTestId('report-submit').click()
    await page.getByTestId('report-done').waitFor()
    const report = await standin.reports.last()
    assert.equal(report.reporter, DEMO.username)
    assert.equal(report.targetUsername, DEMO2.username)
    assert.deepEqual([report.sceneType, report.reasonCode, report.content], ['CHAT', 'ABUSE', '连续发送辱骂消息'])
    assert.equal(report.evidenceOssIds.length, 2)
    assert.equal(new Set(report.evidenceOssIds).size, 2)
    assert.equal(report.source.conversationId, 'C2C-e2e')
  })

  it('takes the report and ban dialogs away with the workspace when the sign-in ends under them', async () => {
    const { page } = await signedIn()
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('zq:open-report-dialog', { detail: { sceneType: 'CHAT', conversationId: 'C2C-e2e' } })))
    await page.getByTestId('report-dialog').waitFor()
    await page.evaluate(() => {
      const reports = window.__quilloReports
      reports.openBanDetail(reports.banDetailFromExtra({ scope: 'ACCOUNT', reason: '引导线下交易', startTime: '2026-12-01 10:30:00', duration: 'forever' }))
    })
    await page.getByTestId('ban-detail').waitFor()

    // The server ends the sign-in; the next request finds out and the sign-in view returns.
    await standin.expireAccessTokens()
    await standin.revokeRefreshTokens()
    await page.evaluate(() => window.__quilloApi.http.get('/app/user/getInfo').catch(() => {}))
    // "需要重新登录" asks once; its button leads back to the sign-in view.
    await page.getByTestId('lost-sign-in-relogin').waitFor({ state: 'attached' })
    await page.evaluate(() => document.querySelector('[data-testid="lost-sign-in-relogin"]').click())
    await viewShown(page, 'login')
    await page.getByTestId('report-dialog').waitFor({ state: 'detached' })
    await page.getByTestId('ban-detail').waitFor({ state: 'detached' })

    // The next account's workspace opens without them.
    await submitPassword(page, { username: DEMO.username, password: settings.demoPassword })
    await viewShown(page, 'home')
    assert.deepEqual([await page.getByTestId('report-dialog').count(), await page.getByTestId('ban-detail').count()], [0, 0])
  })
})
