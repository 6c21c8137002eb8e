// The conversation view in Chromium against the stand-in: A ("demo") opens a one-to-one
// chat with a long history, scrolls up through older pages with the reading position
// kept, hears of a new message while reading old ones, revokes and edits again its own
// message, copies, quotes and deletes through the message menu, and sends markup that
// shows as typed. B ("demo2", dark theme, font scale 1.3) opens a group. Screenshots go
// to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, screenshot, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'
import { eventually, scaled } from './harness.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const A = 'u1930000000000000001'
const B = 'u1930000000000000002'
const GROUP = 'cv_group_1'
const SMALLEST = {
  ui_main_window_size_: JSON.stringify({ width: 980, height: 680 }),
}

describe('the conversation view against the stand-in', { timeout: scaled(180_000) }, () => {
  let standin
  let shells = []

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
  })
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  async function open(page, conversationId) {
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-${conversationId}`).click()
    await page.getByTestId('chat-center-pane').waitFor()
  }
  const rows = (page) => page.getByTestId('message-row')
  const bubble = (page, text) => page.getByTestId('bubble-text').filter({ hasText: text }).last()
  const viewportTop = (page, id) =>
    page.evaluate((id) => {
      const viewport = document.querySelector('[data-testid="message-list-viewport"]')
      const row = viewport.querySelector(`[data-message-id="${CSS.escape(id)}"]`)
      return row.getBoundingClientRect().top - viewport.getBoundingClientRect().top
    }, id)
  // Any scroll closes the menu: wait until the list came to rest at its end.
  const atRestAtEnd = (page) =>
    page.waitForFunction(
      () => {
        const viewport = document.querySelector('[data-testid="message-list-viewport"]')
        const distance = viewport.scrollHeight - viewport.clientHeight - viewport.scrollTop
        const rest = viewport.dataset.lastTop === String(viewport.scrollTop)
        viewport.dataset.lastTop = String(viewport.scrollTop)
        return distance < 2 && rest
      },
      null,
      { polling: 150 },
    )
  const scrollTo = (page, top) =>
    page.evaluate((top) => {
      const viewport = document.querySelector('[data-testid="message-list-viewport"]')
      viewport.scrollTop = top
      viewport.dispatchEvent(new Event('scroll'))
    }, top)

  it('pages, prompts, revokes and edits again, and runs the message menu', async () => {
    await standin.chatView.seedHistory({ userID: A, peerID: B, count: 60 })
    const { page } = await signedInShell(shells, {
      username: 'demo',
      password: settings.demoPassword,
      store: SMALLEST,
      start: { permissions: ['clipboard-read', 'clipboard-write'] },
    })
    await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    await open(page, `C2C${B}`)
    await bubble(page, '历史消息 60').waitFor()
    assert.equal(await rows(page).count(), 20)
    assert.equal(await page.getByTestId('chat-session-title').textContent(), '演示大神')

    // Scrolling to the top loads exactly one older page and keeps the reading position.
    const firstId = await rows(page).first().getAttribute('data-message-id')
    await scrollTo(page, 0)
    const before = await viewportTop(page, firstId)
    await eventually(
      () => rows(page).count(),
      (count) => count === 40,
      'the older page',
    )
    // The last place the older page was drawn at had its chance to ask for another: its
    // scroll event comes before the next frame, and an asked page shows its note at once.
    await page.waitForFunction(() => {
      const viewport = document.querySelector('[data-testid="message-list-viewport"]')
      const rest = viewport.dataset.lastTop === String(viewport.scrollTop)
      viewport.dataset.lastTop = String(viewport.scrollTop)
      return rest && !document.querySelector('[data-testid="message-list-loading-older"]')
    })
    assert.equal(await rows(page).count(), 40, 'one page at a time')
    assert.ok(Math.abs((await viewportTop(page, firstId)) - before) < 40, 'the previously first message stays in place')

    // A message arriving while A reads older history shows the prompt instead of moving.
    await standin.chat.inject(B, {
      conversationType: 'C2C',
      to: A,
      type: 'TIMTextElem',
      payload: { text: '你在吗？' },
    })
    await page.getByTestId('new-message-prompt').waitFor()
    assert.match(await page.getByTestId('new-message-prompt').textContent(), /有新消息/)
    await page.getByTestId('new-message-prompt').click()
    await page.getByTestId('new-message-prompt').waitFor({ state: 'detached' })
    await bubble(page, '你在吗？').waitFor()

    // Markup and script show as typed.
    const composer = page.getByTestId('composer-editor')
    const markup = '<b>x</b><script>window.__pwned = 1</script>'
    await composer.fill(markup)
    await composer.press('Enter')
    await eventually(
      () => bubble(page, '<b>x</b>').locator('.qb-text-body').textContent(),
      (text) => text === markup,
      'the markup as text',
    )
    assert.equal(await bubble(page, '<b>x</b>').locator('b, script').count(), 0)
    assert.equal(await page.evaluate(() => window.__pwned), undefined)

    // Revoke an own message, then "重新编辑" puts its text back into the composer.
    await composer.fill('撤回这条')
    await composer.press('Enter')
    await bubble(page, '撤回这条').waitFor()
    await eventually(
      () => bubble(page, '撤回这条').evaluate((el) => el.closest('[data-message-id]').dataset.messageId),
      (id) => !!id && !id.startsWith('local'),
      'the sent message',
    )
    await atRestAtEnd(page)
    await bubble(page, '撤回这条').click({ button: 'right' })
    await page.getByTestId('message-menu').waitFor()
    await page.getByTestId('message-menu-revoke').click()
    await expectToast(page, 'success', '已撤回消息')
    const system = page.getByTestId('message-system').filter({ hasText: '您撤回了一条消息' }).last()
    await system.waitFor()
    await system.getByTestId('message-reedit').click()
    assert.equal((await composer.innerText()).trim(), '撤回这条')
    await composer.fill('')

    // Copy, quote and delete through the menu.
    await atRestAtEnd(page)
    await bubble(page, '你在吗？').click({ button: 'right' })
    await page.getByTestId('message-menu-copy').click()
    await expectToast(page, 'success', '已复制')
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '你在吗？')
    await bubble(page, '你在吗？').click({ button: 'right' })
    await page.getByTestId('message-menu-reply').click()
    assert.equal((await page.getByTestId('composer-reply-bar').locator('.ctx-summary').textContent()).trim(), '你在吗？')
    await bubble(page, '你在吗？').click({ button: 'right' })
    await page.getByTestId('message-menu').press('Escape')
    await page.getByTestId('message-menu').waitFor({ state: 'detached' })
    // The history alternates: odd numbers are the peer's.
    await bubble(page, '历史消息 59').click({ button: 'right' })
    assert.equal(await page.getByTestId('message-menu-revoke').count(), 0, 'no revoke on the peer message')
    await page.getByTestId('message-menu-delete').click()
    await page.getByRole('alertdialog').getByRole('button', { name: '删除' }).click()
    await page
      .getByTestId('bubble-text')
      .filter({ has: page.locator('.qb-text-body', { hasText: /^历史消息 59$/ }) })
      .waitFor({ state: 'detached' })
    await page.mouse.move(5, 5)
    await screenshot(page, 'conversation-view.png')
  })

  it('shows a group with its header and notice, dark at font scale 1.3', async () => {
    await standin.chat.createGroup({
      groupID: GROUP,
      name: '周末上分车队',
      type: 'Public',
      ownerID: A,
      memberList: [{ userID: B }],
      notification: '每周六晚八点集合，迟到的请奶茶。',
    })
    await standin.chatView.seedHistory({
      userID: A,
      groupID: GROUP,
      count: 30,
      prefix: '车队消息',
    })
    const { page } = await signedInShell(shells, {
      username: 'demo2',
      password: settings.demoPassword,
      store: { ...SMALLEST, ui_theme_mode: 'dark', ui_font_scale: '1.3' },
    })
    await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    await open(page, `GROUP${GROUP}`)
    await bubble(page, '车队消息 30').waitFor()
    await page.getByTestId('group-notice-bar').waitFor()
    await eventually(
      () => page.getByTestId('chat-session-sub').textContent(),
      (text) => /共 2 人/.test(text),
      'the member line',
    )
    assert.equal(await page.getByTestId('group-badge').textContent(), '群聊')
    // A member sees no management and the sender names above others' messages.
    assert.equal(await page.getByTestId('header-manage').count(), 0)
    assert.ok((await page.getByTestId('message-sender').count()) > 0)
    await page.getByTestId('header-more').click()
    await page.getByTestId('header-action-quit-group').waitFor()
    assert.equal(await page.getByTestId('header-action-dismiss-group').count(), 0)
    await eventually(
      () => page.getByTestId('group-number').textContent(),
      (text) => /^群号：\d+$/.test(text),
      'the group number',
    )
    await screenshot(page, 'conversation-view-dark.png')
  })

  it('folds a 200,000-character message from the peer and draws all of it on "展开"', async () => {
    // 16,667 phone numbers joined by dots, the last one cut to eight digits.
    const LONG = '13800138000.'.repeat(16_667).slice(0, 200_000)
    await standin.chat.inject(B, { conversationType: 'C2C', to: A, type: 'TIMTextElem', payload: { text: LONG } })
    const { page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, store: SMALLEST })
    await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    await open(page, `C2C${B}`)
    const long = page
      .getByTestId('bubble-text')
      .filter({ has: page.getByTestId('bubble-text-fold') })
      .last()
    const fold = long.getByTestId('bubble-text-fold')
    const drawn = () =>
      long.locator('.qb-text-body').evaluate((body) => {
        const links = body.querySelectorAll('[data-testid="bubble-link"]')
        return { length: body.textContent.length, links: links.length, last: links[links.length - 1]?.textContent ?? '' }
      })
    await fold.waitFor()
    assert.equal((await fold.textContent()).trim(), '展开')
    const folded = await drawn()
    assert.ok(folded.length < 2000, `folded to its beginning: ${folded.length} characters drawn`)

    await fold.click()
    await eventually(
      () => drawn().then(({ length }) => length),
      (length) => length === LONG.length,
      'the whole text drawn',
      // Some 45 frames of drawing, one piece each.
      { timeout: 60_000 },
    )
    assert.deepEqual(await drawn(), { length: LONG.length, links: 16_667, last: '13800138' })
    assert.equal((await fold.textContent()).trim(), '收起')

    await fold.click()
    await eventually(
      () => drawn().then(({ length }) => length),
      (length) => length < 2000,
      'folded again',
    )
  })
})
