// Two clients in the real conversation view against the stand-in: A ("demo", on a
// movable page clock, with a fake microphone) and B ("demo2") chat one to one. A edits a
// revoked message again after its page restarted, loses "撤回" once two minutes passed
// on both clocks, and sees B's markup as typed; A pastes ten pictures (nine go), records
// a voice message and sends a link; B receives the pictures, plays the voice and sees
// the link card from the stand-in's page. Screenshots go to test-results/e2e/ (copies in
// docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, screenshot, signedInShell, stopShells, suiteStandin, submitPassword, expectToast } from './marketplace.mjs'
import { eventually, scaled } from './harness.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const A = 'u1930000000000000001'
const B = 'u1930000000000000002'
const WINDOW = { ui_main_window_size_: JSON.stringify({ width: 1100, height: 760 }) }
const LOOPBACK = /^(127\.0\.0\.1|\[::1\]|localhost|.+\.localhost)$/
const SCRIPTED = '<img src=x onerror="window.__pwned=1">'
const BOLD = '<b>x</b>'

const chatReady = (page) =>
  page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(20_000) })

async function open(page, conversationId) {
  await page.getByTestId('workspace-nav-chats').click()
  await page.getByTestId(`conversation-row-${conversationId}`).click()
  await page.getByTestId('chat-center-pane').waitFor()
}

const composer = (page) => page.getByTestId('composer-editor')
const bubble = (page, text) => page.getByTestId('bubble-text').filter({ hasText: text }).last()
const menuItems = (page) =>
  page
    .getByTestId('message-menu')
    .locator('[data-testid^="message-menu-"]')
    .evaluateAll((items) => items.map((item) => item.dataset.testid))

// The id the service gave the message once the local one was replaced.
const sentId = (page, text) =>
  eventually(
    () => bubble(page, text).evaluate((el) => el.closest('[data-message-id]').dataset.messageId),
    (id) => !!id && !id.startsWith('local'),
    `"${text}" sent`,
  )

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

async function send(page, text) {
  await composer(page).fill(text)
  await composer(page).press('Enter')
  return sentId(page, text)
}

async function openMenu(page, text) {
  await atRestAtEnd(page)
  await bubble(page, text).click({ button: 'right' })
  await page.getByTestId('message-menu').waitFor()
  return menuItems(page)
}

async function closeMenu(page) {
  await page.getByTestId('message-menu').press('Escape')
  await page.getByTestId('message-menu').waitFor({ state: 'detached' })
}

describe('two clients in the conversation view', { timeout: scaled(300_000) }, () => {
  let standin
  const shells = []
  let a
  let b

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    // A short shared history puts the conversation in both lists.
    await standin.chatView.seedHistory({ userID: A, peerID: B, count: 2, prefix: '开场' })
    ;({ page: a } = await signedInShell(shells, {
      username: 'demo',
      password: settings.demoPassword,
      store: WINDOW,
      start: {
        clock: true,
        permissions: ['microphone'],
        chromiumArgs: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
      },
    }))
    ;({ page: b } = await signedInShell(shells, { username: 'demo2', password: settings.demoPassword, store: WINDOW }))
    await Promise.all([chatReady(a), chatReady(b)])
    // The local link card's icon names a public favicon service: nothing leaves loopback.
    for (const page of [a, b])
      await page.context().route(
        (url) => !LOOPBACK.test(url.hostname),
        (route) => route.abort('blockedbyclient'),
      )
    await open(a, `C2C${B}`)
    await open(b, `C2C${A}`)
  })

  after(async (t) => {
    await stopShells(shells, t)
    await closeStandin(standin)
  })

  it('keeps "重新编辑" of a revoked message across a restart of the page', async () => {
    await send(a, '重启后还能改')
    assert.ok((await openMenu(a, '重启后还能改')).includes('message-menu-revoke'), 'revoke offered right after sending')
    await a.getByTestId('message-menu-revoke').click()
    await expectToast(a, 'success', '已撤回消息')
    // B sees the peer's revoke line in place of the text.
    await b.getByTestId('message-system').filter({ hasText: '对方撤回了一条消息' }).waitFor()

    await a.reload()
    await a.waitForFunction(() => ['home', 'login'].includes(document.documentElement.dataset.appView) && !document.querySelector('.splash-overlay'), null, {
      timeout: scaled(20_000),
    })
    if ((await a.evaluate(() => document.documentElement.dataset.appView)) === 'login') {
      await submitPassword(a, { username: 'demo', password: settings.demoPassword })
      await a.waitForFunction(() => document.documentElement.dataset.appView === 'home', null, { timeout: scaled(30_000) })
    }
    await chatReady(a)
    await open(a, `C2C${B}`)
    const system = a.getByTestId('message-system').filter({ hasText: '您撤回了一条消息' }).last()
    await system.getByTestId('message-reedit').waitFor()
    await a.mouse.move(5, 5)
    await screenshot(a, 'conversation-flows-reedit.png')
    await system.getByTestId('message-reedit').click()
    assert.equal((await composer(a).innerText()).trim(), '重启后还能改')
    await composer(a).fill('')
  })

  it('offers "撤回" only within two minutes of sending; the service refuses it after', async () => {
    const id = await send(a, '两分钟内可撤回')
    assert.ok((await openMenu(a, '两分钟内可撤回')).includes('message-menu-revoke'))
    await closeMenu(a)

    // Two minutes and a second pass for the chat service and for A's page alike.
    await standin.shiftClock(121_000)
    await a.clock.fastForward(121_000)
    const items = await openMenu(a, '两分钟内可撤回')
    assert.ok(!items.includes('message-menu-revoke'), `no revoke after 121 s: ${items}`)
    assert.ok(items.includes('message-menu-delete'))
    await closeMenu(a)

    const refusal = await a.evaluate(
      async ([conversationId, id]) => {
        const { imService } = window.__quilloChat
        const { list } = await imService.getMessageList(conversationId, '')
        const record = list.find((message) => message.messageID === id)
        try {
          await imService.revokeChatMessage(record)
          return 'revoked'
        } catch (error) {
          return error?.message ?? String(error)
        }
      },
      [`C2C${B}`, id],
    )
    assert.match(refusal, /时间限制/)
    const held = (await standin.chat.messages(B, `C2C${A}`)).find((message) => message.payload?.text === '两分钟内可撤回')
    assert.ok(held && !held.isRevoked, 'the message stays with the service')
  })

  it('shows markup and script from the peer as typed, with nothing run', async () => {
    await send(b, SCRIPTED)
    await send(b, BOLD)
    for (const text of [SCRIPTED, BOLD]) {
      const body = bubble(a, text).locator('.qb-text-body')
      await eventually(
        () => body.textContent(),
        (shown) => shown === text,
        `"${text}" as text`,
      )
      assert.equal(await bubble(a, text).locator('img, b, script').count(), 0)
    }
    // A short text keeps to one line in the peer's bubble.
    assert.equal(
      await bubble(a, BOLD)
        .locator('.qb-text-body')
        .evaluate((body) => body.getClientRects().length),
      1,
    )
    assert.equal(await a.evaluate(() => window.__pwned), undefined)
    await a.mouse.move(5, 5)
    await screenshot(a, 'conversation-flows-markup.png')
  })

  it('takes nine of ten pasted pictures with the notice and sends nine image messages', async () => {
    const imagesAtB = () => b.getByTestId('bubble-image').count()
    const before = await imagesAtB()
    await composer(a).click()
    await a.evaluate(async () => {
      // Small pictures of their own colour, as a screenshot tool would put them on the clipboard.
      const transfer = new DataTransfer()
      for (let n = 1; n <= 10; n++) {
        const canvas = new OffscreenCanvas(96, 64)
        const context = canvas.getContext('2d')
        context.fillStyle = `hsl(${n * 36} 70% 55%)`
        context.fillRect(0, 0, 96, 64)
        const blob = await canvas.convertToBlob({ type: 'image/png' })
        transfer.items.add(new File([blob], `shot-${n}.png`, { type: 'image/png' }))
      }
      const editor = document.querySelector('[data-testid="composer-editor"]')
      editor.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }))
    })
    await expectToast(a, 'error', '一次最多发送 9 个附件')
    assert.equal(await a.getByTestId('composer-attachment-image').count(), 9)
    assert.equal((await composer(a).innerText()).trim(), '', 'no text pasted alongside')
    await screenshot(a, 'conversation-flows-paste.png')

    await a.getByTestId('composer-send').click()
    await eventually(
      async () => (await standin.chat.messages(B, `C2C${A}`)).filter((message) => message.type === 'TIMImageElem').length,
      (count) => count === 9,
      'nine image messages at the service',
      30_000,
    )
    await eventually(imagesAtB, (count) => count === before + 9, 'nine pictures at B', { timeout: 20_000 })
    await atRestAtEnd(b)
    await b.mouse.move(5, 5)
    await screenshot(b, 'conversation-flows-pictures.png')
    assert.equal(await a.getByTestId('composer-attachment-image').count(), 0)
  })

  it('sends a recorded voice message that B plays', async () => {
    await a.getByTestId('composer-voice').click()
    await a.getByTestId('voice-panel').waitFor()
    await a.getByTestId('voice-toggle').click()
    // The microphone's samples come in real time, which no page clock moves: the clip runs
    // until the panel has counted its first second.
    await a.waitForFunction(() => /正在录音 [1-9]/.test(document.querySelector('[data-testid="voice-time"]')?.textContent ?? ''))
    await a.getByTestId('voice-toggle').click()
    await eventually(
      () => a.getByTestId('voice-send').isEnabled(),
      (enabled) => enabled,
      'the clip ready',
    )
    await a.getByTestId('voice-send').click()
    await a.getByTestId('voice-close').click()
    await a.getByTestId('voice-panel').waitFor({ state: 'detached' })

    const voice = b.getByTestId('bubble-audio').last()
    await voice.waitFor({ timeout: scaled(20_000) })
    await atRestAtEnd(b)
    await voice.click()
    await eventually(
      () => voice.getAttribute('aria-pressed'),
      (pressed) => pressed === 'true',
      'the voice playing at B',
    )
    await b.mouse.move(5, 5)
    await screenshot(b, 'conversation-flows-voice.png')
  })

  it('draws the card of a linked stand-in page', async () => {
    // The link's host is a loopback name the shell's fetch resolves (curl maps *.localhost).
    const link = `http://links.localhost:${new URL(runtime.baseUrls[0]).port}/link-pages/coach-guide`
    await send(a, `看看这个 ${link}`)
    for (const page of [b, a]) {
      const card = page.getByTestId('message-row').filter({ hasText: '看看这个' }).last().getByTestId('bubble-link-card-title')
      await eventually(
        () => card.textContent().catch(() => ''),
        (title) => title.trim() === '新手陪练指南',
        'the link card',
        20_000,
      )
    }
    await atRestAtEnd(b)
    await b.mouse.move(5, 5)
    await screenshot(b, 'conversation-flows-received.png')
  })
})
