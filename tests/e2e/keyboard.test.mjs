// The client from the keyboard alone, in Chromium against the stand-in: sign in (the
// agreement refused with Enter on 拒绝, then accepted), open a conversation from the list,
// send, quote a message through its menu, open and close a picture, delete a message
// through its confirmation, lock and unlock. No step clicks. The focus is visible at every
// step; three focus states are kept as pictures in test-results/e2e/ (copies in
// docs/screenshots/). Received messages and the lock's refusals are heard through the live
// regions. Then, in a group: the conversation row's menu, the header's menu and a member's
// avatar menu, each giving the focus back to its opener. Last, one table over every kind
// of overlay: the focus moves in, stays in a modal one, Escape closes, the focus goes back
// to the opener, and the page behind a modal one is inert meanwhile. And a radio group: the
// arrows, Home and End move its one Tab stop and choose.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { Harness, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshot, signedInShell, stopShells, suiteStandin, viewShown } from './marketplace.mjs'

const PEER = 'keys_peer'
const PEER_TEXT = '今晚八点开黑？'
const LAST_TEXT = '图里是阵容'
const LOCK_PASSWORD = 'keys 2025'
const MEMBER = 'keys_member'
const GROUP = 'keys_group'
const GROUP_TEXT = '周六谁来打野'
const WINDOW = { privacy_consent_v1: 'granted', ui_main_window_size_: JSON.stringify({ width: 1180, height: 860 }) }

// What has the focus: its test id, role and name, and whether a ring is drawn round it.
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement
    if (!el || el === document.body) return null
    const style = getComputedStyle(el)
    const field = el.matches('input, textarea') || el.isContentEditable
    return {
      testid: el.dataset.testid ?? el.closest('[data-testid]')?.dataset.testid ?? '',
      messageId: el.dataset.messageId ?? '',
      role: el.getAttribute('role') ?? el.tagName.toLowerCase(),
      text: el.textContent.trim().slice(0, 60),
      // A field shows its focus by its own frame; everything else by a ring.
      visible: field || (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0),
    }
  })

// Presses Tab (Shift+Tab with `back`) until `test` holds for the focused element, at most
// `max` times; every element passed on the way shows its focus.
async function tabTo(page, test, what, { back = false, max = 40 } = {}) {
  for (let i = 0; i < max; i++) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab')
    const now = await focused(page)
    if (now) assert.ok(now.visible, `no focus ring on ${JSON.stringify(now)}`)
    if (now && test(now)) return now
  }
  throw new Error(`Tab never reached ${what}`)
}

// Presses `key` until `test` holds for the focused element, at most `max` times.
async function pressTo(page, key, test, what, max = 30) {
  for (let i = 0; i < max; i++) {
    const now = await focused(page)
    if (now && test(now)) return now
    await page.keyboard.press(key)
  }
  throw new Error(`${key} never reached ${what}`)
}

const hasTestId = (id) => (now) => now.testid === id

// Records every line the live regions say from now on, as [politeness, text].
const listen = (page) =>
  page.evaluate(() => {
    const listening = Array.isArray(window.__heard)
    window.__heard = []
    if (listening) return
    for (const politeness of ['polite', 'assertive'])
      new MutationObserver((records) => {
        for (const record of records) for (const node of record.addedNodes) window.__heard.push([politeness, node.textContent.trim()])
      }).observe(document.querySelector(`[data-testid="live-${politeness}"]`), { childList: true })
  })
// Waits until `line` has been said in `politeness`, and answers how often.
async function heard(page, politeness, line) {
  await page
    .waitForFunction(([p, l]) => window.__heard.some(([said, text]) => said === p && text === l), [politeness, line])
    .catch(async (error) => {
      throw new Error(`never heard ${politeness} "${line}"; heard ${JSON.stringify(await page.evaluate(() => window.__heard))}`, { cause: error })
    })
  return page.evaluate(([p, l]) => window.__heard.filter(([said, text]) => said === p && text === l).length, [politeness, line])
}
const rowText = (page, id) => page.locator(`[data-testid="message-row"][data-message-id="${id}"]`).textContent()

describe('the client from the keyboard alone', { timeout: scaled(180_000) }, () => {
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const shells = []
  let standin

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
  })
  after(async (t) => {
    await stopShells(shells, t)
    await closeStandin(standin)
  })

  it('signs in, chats, quotes, views, deletes, locks and unlocks without a click', async () => {
    const shell = new Harness()
    shells.push(shell)
    await shell.start({ prepare: () => shell.writeStore(WINDOW) })
    await shell.ready
    let page = await shell.page('main')
    await viewShown(page, 'login')
    // The first key press marks the keyboard as the input in use, which draws the rings.
    await page.getByTestId('login-view').waitFor()

    // ---- sign in: the tabs with the arrows, each field named by its own label ----
    await tabTo(page, (now) => now.role === 'tab', 'the sign-in tabs')
    await pressTo(page, 'ArrowRight', (now) => now.testid === 'login-tab-password', 'the password tab')
    assert.equal(await page.getByTestId('login-tab-password').getAttribute('aria-selected'), 'true')
    for (const [label, testId] of [
      ['ID / 手机号', 'login-account'],
      ['密码', 'login-password'],
    ])
      assert.equal(await page.getByLabel(label, { exact: true }).and(page.locator('input')).getAttribute('data-testid'), testId, label)
    await tabTo(page, hasTestId('login-account'), 'the account field')
    await page.keyboard.type('demo')
    // The clear button is on the way now, with its own name.
    const clear = await tabTo(page, hasTestId('login-account-clear'), 'the clear button')
    assert.equal(clear.role, 'button')
    await tabTo(page, hasTestId('login-password'), 'the password field')
    await page.keyboard.type(settings.demoPassword)
    await tabTo(page, hasTestId('login-password-toggle'), 'the show-password button')
    await tabTo(page, hasTestId('login-password'), 'the password field again', { back: true })

    // Without the agreement the confirmation asks; Enter on 拒绝 refuses and signs nobody in.
    await page.keyboard.press('Enter')
    await page.getByTestId('agreement-confirm').waitFor()
    await page.waitForFunction(() => document.activeElement?.dataset.testid === 'agreement-accept')
    await page.keyboard.press('Shift+Tab')
    assert.equal((await focused(page)).testid, 'agreement-reject')
    await readyForPicture(page, '[data-testid="agreement-confirm"]')
    await screenshot(page, 'keyboard-focus-agreement.png')
    await expectAccessible(page, 'agreement confirmation')
    await page.keyboard.press('Enter')
    await page.getByTestId('agreement-confirm').waitFor({ state: 'detached' })
    assert.equal(await page.evaluate(() => window.__quilloSpine.storage.get('protocol_agreed')), null)
    assert.equal((await focused(page))?.testid, 'login-password', 'the focus is back where the dialog opened')
    assert.equal(await page.evaluate(() => document.documentElement.dataset.appView), 'login')

    // Ticked with Space, then Enter in the field signs in.
    await tabTo(page, hasTestId('login-agreement'), 'the agreement box')
    await page.keyboard.press('Space')
    await tabTo(page, hasTestId('login-password'), 'the password field', { back: true })
    await page.keyboard.press('Enter')
    await viewShown(page, 'home', 30_000)
    await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(20_000) })

    // ---- a conversation the peer started ----
    const me = await page.evaluate(() => window.__quilloSpine.storage.get('im_user_id'))
    const origin = new URL(runtime.baseUrls[0]).origin
    await standin.chat.addUsers([{ userID: PEER, nick: '阿九' }])
    const say = (message) => standin.chat.inject(PEER, { conversationType: 'C2C', to: me, ...message })
    // The workspace (which says what arrives) is up, not only the view's name.
    await page.getByTestId('workspace-side-nav').waitFor()
    await listen(page)
    await say({ type: 'TIMTextElem', payload: { text: PEER_TEXT } })
    await say({
      type: 'TIMImageElem',
      payload: { imageFormat: 2, imageInfoArray: [{ type: 1, url: `${origin}/media/photo-480x300.jpg`, width: 480, height: 300 }] },
    })
    await say({ type: 'TIMTextElem', payload: { text: LAST_TEXT } })

    // Signed in, the focus starts on the section (where the skip link leads), the navigation behind it.
    await page.waitForFunction(() => document.activeElement?.dataset.testid === 'workspace-main')
    await tabTo(page, hasTestId('workspace-nav-chats'), 'the chats entry', { back: true })
    await page.keyboard.press('Enter')
    const row = page.getByTestId(`conversation-row-C2C${PEER}`)
    await row.waitFor()
    // Each message of a conversation not open is said once, its sender first.
    assert.equal(await heard(page, 'polite', `阿九：${PEER_TEXT}`), 1)
    assert.equal(await heard(page, 'polite', `阿九：${LAST_TEXT}`), 1)
    // One Tab stop for the whole list; Enter opens the row.
    await tabTo(page, (now) => now.role === 'option', 'the conversation list')
    await pressTo(page, 'ArrowDown', hasTestId(`conversation-row-C2C${PEER}`), 'the conversation')
    await page.keyboard.press('Enter')
    await page.getByTestId('chat-center-pane').waitFor()
    await page.getByTestId('bubble-text').filter({ hasText: LAST_TEXT }).waitFor()

    // Send from the composer.
    await tabTo(page, hasTestId('composer-editor'), 'the composer')
    await page.keyboard.type('八点可以')
    await page.keyboard.press('Enter')
    await page.getByTestId('bubble-text').filter({ hasText: '八点可以' }).waitFor()

    // ---- the rows: one Tab stop, arrows, the menu key, Enter on a picture ----
    await tabTo(page, hasTestId('message-row'), 'the message list', { back: true })
    const picture = await pressTo(page, 'ArrowUp', (now) => now.testid === 'message-row' && /查看图片/.test(now.text), 'the picture')
    await readyForPicture(page, '[data-testid="message-list-viewport"]')
    await screenshot(page, 'keyboard-focus-message-row.png')
    await page.keyboard.press('Enter')
    const viewer = page.getByRole('dialog', { name: '图片预览' })
    await viewer.waitFor()
    // The viewer holds the focus: Tab stays inside it.
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab')
      assert.ok(
        await page.evaluate(() => document.querySelector('[data-testid="media-preview"]').contains(document.activeElement)),
        'the focus left the viewer',
      )
    }
    await expectAccessible(page, 'picture viewer, from the keyboard')
    await page.keyboard.press('Escape')
    await viewer.waitFor({ state: 'detached' })
    assert.equal((await focused(page)).messageId, picture.messageId, 'the focus is back on the picture')

    // Quote the peer's first message through its menu.
    const quoted = await pressTo(page, 'ArrowUp', (now) => now.testid === 'message-row' && now.text.includes(PEER_TEXT), 'the first message')
    await page.keyboard.press('Shift+F10')
    await page.getByTestId('message-menu').waitFor()
    assert.equal((await focused(page)).role, 'menuitem', 'the focus moved into the menu')
    await pressTo(page, 'ArrowDown', hasTestId('message-menu-reply'), 'the reply item')
    await readyForPicture(page, '[data-testid="message-menu"]')
    await screenshot(page, 'keyboard-focus-message-menu.png')
    await expectAccessible(page, 'message menu')
    await page.keyboard.press('Enter')
    await page.getByTestId('message-menu').waitFor({ state: 'detached' })
    assert.equal((await page.getByTestId('composer-reply-bar').locator('.ctx-summary').textContent()).trim(), PEER_TEXT)
    await page.waitForFunction(() => document.activeElement?.dataset.testid === 'composer-editor')
    await page.keyboard.type('收到')
    await page.keyboard.press('Enter')
    const reply = page.getByTestId('bubble-text-row').filter({ hasText: '收到' })
    await reply.getByTestId('reply-preview').waitFor()
    assert.match(await reply.getByTestId('reply-preview').textContent(), new RegExp(PEER_TEXT))

    // Escape closes the menu and gives the focus back to its row.
    await tabTo(page, hasTestId('message-row'), 'the message list', { back: true })
    await pressTo(page, 'ArrowUp', (now) => now.messageId === quoted.messageId, 'the quoted message')
    await page.keyboard.press('ContextMenu')
    await page.getByTestId('message-menu').waitFor()
    await page.keyboard.press('Escape')
    await page.getByTestId('message-menu').waitFor({ state: 'detached' })
    assert.equal((await focused(page)).messageId, quoted.messageId)

    // Delete the peer's last text through its confirmation.
    const last = await pressTo(page, 'ArrowDown', (now) => now.testid === 'message-row' && now.text.includes(LAST_TEXT), 'the last text')
    await page.keyboard.press('Shift+F10')
    await pressTo(page, 'ArrowDown', hasTestId('message-menu-delete'), 'the delete item')
    await page.keyboard.press('Enter')
    const confirm = page.getByRole('alertdialog', { name: '删除消息' })
    await confirm.waitFor()
    await page.waitForFunction(() => document.activeElement?.textContent.trim() === '取消')
    await expectAccessible(page, 'delete confirmation')
    await page.keyboard.press('Tab')
    assert.equal((await focused(page)).text, '删除')
    await page.keyboard.press('Enter')
    await page.locator(`[data-testid="message-row"][data-message-id="${last.messageId}"]`).waitFor({ state: 'detached' })
    assert.equal(await page.getByTestId('bubble-text').filter({ hasText: LAST_TEXT }).count(), 0)
    assert.match(await rowText(page, quoted.messageId), new RegExp(PEER_TEXT))

    // ---- lock and unlock ----
    await tabTo(page, hasTestId('workspace-nav-more'), 'the more button', { back: true, max: 60 })
    await page.keyboard.press('Enter')
    await pressTo(page, 'ArrowDown', hasTestId('workspace-home-lock'), 'the lock item')
    await page.keyboard.press('Enter')
    await page.waitForFunction(() => document.activeElement?.dataset.testid === 'workspace-lock-password')
    await page.keyboard.type(LOCK_PASSWORD)
    await tabTo(page, hasTestId('workspace-lock-confirm'), 'the lock button')
    await page.keyboard.press('Enter')
    await page.getByTestId('lock-overlay').waitFor()
    // Nothing of the workspace is left to assistive technology while locked: every text of
    // it lies in an inert part of the page (which Chromium leaves out of its tree).
    const exposed = await page.evaluate(
      (texts) => {
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
        const found = []
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const text = node.textContent.trim()
          if (texts.some((hidden) => text.includes(hidden)) && !node.parentElement.closest('[inert], [aria-hidden="true"]')) found.push(text)
        }
        return found
      },
      [PEER_TEXT, '收到', '八点可以'],
    )
    assert.deepEqual(exposed, [], 'read behind the lock')
    assert.equal(
      await page.evaluate(() => document.querySelector('[data-testid="composer-editor"]').closest('[inert]') !== null),
      true,
      'the composer behind the lock',
    )
    await expectAccessible(page, 'lock screen, from the keyboard')
    await page.keyboard.press('Enter')
    await page.waitForFunction(() => document.activeElement?.id === 'lock-password-input')
    // Its refusals are heard over the lock: an empty field politely, a wrong password at once.
    await listen(page)
    await page.keyboard.press('Enter')
    assert.equal(await heard(page, 'polite', '请输入锁屏密码'), 1)
    await page.keyboard.type('not it')
    await page.keyboard.press('Enter')
    assert.equal(await heard(page, 'assertive', '密码不对'), 1)
    await page.keyboard.press('Control+A')
    await page.keyboard.type(LOCK_PASSWORD)
    await page.keyboard.press('Enter')
    await page.getByTestId('lock-overlay').waitFor({ state: 'detached' })
    assert.equal(await page.evaluate(() => document.querySelector('[inert]')), null, 'the workspace is back')
    // The focus is back where the lock was asked for, not on the body.
    assert.equal((await focused(page))?.testid, 'workspace-nav-more')
  })

  it("reaches a group member's avatar menu, and every menu gives the focus back to its opener", async () => {
    const { page } = await signedInShell(shells, { username: 'demo2', password: settings.demoPassword, store: WINDOW })
    await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(20_000) })
    const me = await page.evaluate(() => window.__quilloSpine.storage.get('im_user_id'))
    await standin.chat.addUsers([{ userID: MEMBER, nick: '小鹿' }])
    await standin.chat.createGroup({ groupID: GROUP, name: '周末上分车队', type: 'Public', ownerID: MEMBER, memberList: [{ userID: me }] })
    await standin.chat.inject(MEMBER, { conversationType: 'GROUP', to: GROUP, type: 'TIMTextElem', payload: { text: GROUP_TEXT } })

    await tabTo(page, hasTestId('workspace-nav-chats'), 'the chats entry', { back: true })
    await page.keyboard.press('Enter')
    const rowId = `conversation-row-GROUP${GROUP}`
    await page.getByTestId(rowId).waitFor()
    await tabTo(page, (now) => now.role === 'option', 'the conversation list')
    await pressTo(page, 'ArrowDown', hasTestId(rowId), 'the group')

    // The row's menu from Shift+F10: the focus inside; Escape gives it back to the row.
    await page.keyboard.press('Shift+F10')
    await page.getByTestId('conversation-menu').waitFor()
    assert.equal((await focused(page)).role, 'menuitem', 'the focus moved into the row menu')
    await page.keyboard.press('Escape')
    await page.getByTestId('conversation-menu').waitFor({ state: 'detached' })
    assert.equal((await focused(page))?.testid, rowId, 'the focus is back on the row')

    await page.keyboard.press('Enter')
    await page.getByTestId('chat-center-pane').waitFor()
    await page.getByTestId('bubble-text').filter({ hasText: GROUP_TEXT }).waitFor()
    // A message in the open conversation is said too.
    await listen(page)
    await standin.chat.inject(MEMBER, { conversationType: 'GROUP', to: GROUP, type: 'TIMTextElem', payload: { text: '我来' } })
    assert.equal(await heard(page, 'polite', '小鹿：我来'), 1)

    // The header's "更多" menu the same way.
    await tabTo(page, hasTestId('header-more'), 'the header menu button')
    await page.keyboard.press('Enter')
    await page.getByTestId('header-more-menu').waitFor()
    assert.ok(
      await page.evaluate(() => document.querySelector('[data-testid="header-more-menu"]').contains(document.activeElement)),
      'the focus moved into the header menu',
    )
    await page.keyboard.press('Escape')
    await page.getByTestId('header-more-menu').waitFor({ state: 'detached' })
    assert.equal((await focused(page))?.testid, 'header-more', 'the focus is back on 更多')

    // From the message's row, Tab reaches its sender's avatar; the menu key opens the
    // member's menu there.
    await tabTo(page, hasTestId('message-row'), 'the message list')
    const avatar = await tabTo(page, hasTestId('message-avatar'), "the member's avatar")
    assert.equal(avatar.role, 'button')
    await page.keyboard.press('Shift+F10')
    const menu = page.getByRole('menu', { name: '小鹿' })
    await menu.waitFor()
    assert.equal((await focused(page)).testid, 'message-menu-mentionUser')
    await page.keyboard.press('ArrowDown')
    assert.equal((await focused(page)).testid, 'message-menu-viewProfile')
    await readyForPicture(page, '[data-testid="message-menu"]')
    await expectAccessible(page, 'member menu')
    await page.keyboard.press('Escape')
    await menu.waitFor({ state: 'detached' })
    assert.equal((await focused(page))?.testid, 'message-avatar', 'the focus is back on the avatar')

    // "@TA" puts the mention in the composer, where the typing goes on.
    await page.keyboard.press('ContextMenu')
    await menu.waitFor()
    await page.keyboard.press('Enter')
    await menu.waitFor({ state: 'detached' })
    await page.getByTestId('composer-editor').locator('.composer-mention', { hasText: '@小鹿' }).waitFor()
    await page.waitForFunction(() => document.activeElement?.dataset.testid === 'composer-editor')
  })

  // [kind, the opener's test id, the keys that open it from the opener, the overlay, modal]
  const OVERLAYS = [
    ['menu', 'workspace-nav-more', ['Enter'], '[data-testid="workspace-more-menu"]', false],
    ['popover', 'workspace-avatar', ['Enter'], '[data-testid="workspace-profile-card"]', false],
    // Opened from an item of the "更多" menu: the focus goes back to the menu's button.
    ['modal', 'workspace-nav-more', ['Enter', 'ArrowDown', 'Enter'], '[data-testid="workspace-lock-dialog"]', true],
    ['sheet', 'provider-card', ['Space'], '[data-testid="detail-sheet-host"] [role="dialog"]', true],
  ]

  it('moves the focus into every kind of overlay, keeps it in a modal one, closes on Escape and gives the focus back', async () => {
    const { page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, store: WINDOW })
    await page.getByTestId('provider-card').first().waitFor()
    for (const [kind, opener, keys, selector, modal] of OVERLAYS) {
      await page
        .getByTestId(opener)
        .first()
        .evaluate((el, kind) => ((el.dataset.opener = kind), el.focus()), kind)
      for (const key of keys) await page.keyboard.press(key)
      const overlay = page.locator(selector)
      await overlay.waitFor()
      const inside = () => page.locator(selector).evaluate((el) => el.contains(document.activeElement))
      await page
        .waitForFunction((selector) => document.querySelector(selector)?.contains(document.activeElement), selector)
        .catch(async (error) => {
          const now = await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 200))
          throw new Error(`${kind}: the focus did not go into the overlay but stayed on ${now}`, { cause: error })
        })
      const behind = await page.evaluate(() => ({
        sections: document.querySelector('[data-testid="workspace-main"]').closest('[inert]') !== null,
        navigation: document.querySelector('[data-testid="workspace-side-nav"]').closest('[inert]') !== null,
      }))
      // A sheet covers the sections only: the navigation stays in use.
      assert.deepEqual(behind, { sections: modal, navigation: kind === 'modal' }, `${kind}: the page behind`)
      if (modal)
        for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
          await page.keyboard.press(key)
          assert.ok(await inside(), `${kind}: ${key} left it`)
        }
      await readyForPicture(page, selector)
      await expectAccessible(page, `${kind} from the keyboard`)
      // The scan redraws the page in the other theme and back, which may leave the focus on
      // the body: Escape is pressed from inside, where a user's focus is.
      if (!(await inside()))
        await page.locator(selector).evaluate((el) => el.querySelector('[role^="menuitem"], button, [href], input, [tabindex]:not([tabindex="-1"])')?.focus())
      await page.keyboard.press('Escape')
      await overlay.waitFor({ state: 'detached' })
      await page
        .waitForFunction((kind) => document.activeElement?.dataset.opener === kind, kind)
        .catch(async (error) => {
          const now = await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 200))
          throw new Error(`${kind}: the focus did not go back to the opener but to ${now}`, { cause: error })
        })
      assert.equal(await page.evaluate(() => document.querySelector('[inert]')), null, `${kind}: the page is back`)
    }
  })

  // [widget, how a user reaches it, the group]: arrows move the one Tab stop and choose.
  const RADIO_GROUPS = [["the order dialog's choices", openOrderCreate, '[data-testid="provider-order-create"] [role="radiogroup"]']]

  // The provider's profile sheet from a card by Space, then its first package's 下单 by Enter.
  async function openOrderCreate(page) {
    await page.getByTestId('provider-card').first().focus()
    await page.keyboard.press('Space')
    await page.getByTestId('provider-package-order').first().waitFor()
    await page.getByTestId('provider-package-order').first().focus()
    await page.keyboard.press('Enter')
    await page.getByTestId('provider-order-create').locator('[role="radio"]').first().waitFor()
  }

  // The radios of the first group matching `selector` that has two or more: which has the
  // focus, which is checked and which hold a Tab stop.
  const radios = (page, selector) =>
    page.evaluate((selector) => {
      const group = [...document.querySelectorAll(selector)].find((el) => el.querySelectorAll('[role="radio"]:not([disabled])').length >= 2)
      if (!group) return null
      const items = [...group.querySelectorAll('[role="radio"]:not([disabled])')]
      return {
        count: items.length,
        focused: items.indexOf(document.activeElement),
        checked: items.flatMap((item, i) => (item.getAttribute('aria-checked') === 'true' ? [i] : [])),
        stops: items.flatMap((item, i) => (item.tabIndex === 0 ? [i] : [])),
      }
    }, selector)

  it('moves and chooses in a radio group with the arrows, Home and End, keeping one Tab stop', async () => {
    const { page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, store: WINDOW })
    await page.getByTestId('provider-card').first().waitFor()
    for (const [widget, open, selector] of RADIO_GROUPS) {
      await open(page)
      const start = await radios(page, selector)
      assert.ok(start, `${widget}: a group with two or more choices`)
      // Into the group where its Tab stop is.
      await page.evaluate((selector) => {
        const group = [...document.querySelectorAll(selector)].find((el) => el.querySelectorAll('[role="radio"]:not([disabled])').length >= 2)
        group.querySelector('[role="radio"][tabindex="0"]').focus()
      }, selector)
      const from = (await radios(page, selector)).focused
      const last = start.count - 1
      for (const [key, to] of [
        ['ArrowRight', (from + 1) % start.count],
        ['ArrowLeft', from],
        ['End', last],
        ['ArrowDown', 0],
        ['ArrowUp', last],
        ['Home', 0],
      ]) {
        await page.keyboard.press(key)
        await page
          .waitForFunction(
            ([selector, to]) => {
              const group = [...document.querySelectorAll(selector)].find((el) => el.querySelectorAll('[role="radio"]:not([disabled])').length >= 2)
              const items = [...group.querySelectorAll('[role="radio"]:not([disabled])')]
              return items[to] === document.activeElement && items[to].getAttribute('aria-checked') === 'true'
            },
            [selector, to],
          )
          .catch(async (error) => {
            throw new Error(`${widget}: ${key} did not move to and choose radio ${to}: ${JSON.stringify(await radios(page, selector))}`, { cause: error })
          })
        assert.deepEqual(await radios(page, selector), { count: start.count, focused: to, checked: [to], stops: [to] }, `${widget}: after ${key}`)
      }
    }
  })
})
