// What a user meets when a peer or a lock would catch them out, in Chromium against the
// stand-in: account A ("demo") signs in through the sign-in view; the peer is a bare
// chat client signed in as "demo2" through the chat service, so what it sends passes the
// service's own checks. A file whose name hides its type behind a direction override
// shows and is offered with its real extension; what arrives behind the lock screen is
// not read until the lock is gone; behind the youth-mode lock the keyboard reaches
// nothing of the workspace. The service is steered and read only through its admin API.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { signInChat } from '../../standin/__tests__/chatClient.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const SPOOFED = '2024报价单\u202Efdp.exe'
const LOCK_PASSWORD = 'lock 2026'

// Every record A's chat client receives, for the test to wait on.
function watchChat() {
  window.__received = []
  window.__quilloChat.imService.on('messageReceived', (records) => window.__received.push(...records.map((record) => record.messageID)))
}

const receivedBy = (page, id) => page.waitForFunction((id) => window.__received.includes(id), id, { timeout: scaled(10_000) })

describe('guards against a peer and behind the locks, in Chromium against the stand-in', { timeout: scaled(180_000) }, () => {
  let standin
  let shells = []
  let origin
  let peer
  let page
  let me

  const sendAsPeer = async (type, payload) => {
    const { message } = await peer.call('sendMessage', { message: { to: me, conversationType: 'C2C', type, payload } })
    return message.ID
  }
  // The peer's message as the service holds it for the peer.
  const peerMessage = async (id) => (await standin.chat.messages(peer.userID, `C2C${me}`)).find((message) => message.ID === id)

  async function openConversation() {
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-C2C${peer.userID}`).click()
    await page.getByTestId('composer-editor').waitFor()
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    origin = new URL(runtime.baseUrls[0]).origin
  })
  beforeEach(async () => {
    await standin.reset()
    const { accounts } = await standin.state()
    const chatIdOf = (username) => accounts.find((account) => account.username === username).imUserId
    me = chatIdOf('demo')
    peer = await signInChat(origin, standin, chatIdOf('demo2'))
    // The greeting puts the peer in A's conversation list.
    await sendAsPeer('TIMTextElem', { text: '在吗' })
  })
  afterEach(async (t) => {
    peer?.close()
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  async function signedIn() {
    ;({ page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, chat: true }))
    await page.evaluate(watchChat)
  }

  it("shows a peer's file name without its direction override and offers it for saving with its real extension", async () => {
    await signedIn()
    const shell = shells[0]
    await openConversation()
    const id = await sendAsPeer('TIMFileElem', { fileUrl: `${origin}/health`, fileName: SPOOFED, fileSize: 2048 })
    const bubble = page.locator(`[data-message-id="${id}"]`).getByTestId('bubble-file')
    await bubble.waitFor()
    const shown = await bubble.evaluate((element) => ({ text: element.textContent, label: element.getAttribute('aria-label') }))
    assert.match(shown.text, /2024报价单fdp\.exe/)
    assert.match(shown.text, /EXE/)
    assert.doesNotMatch(shown.text + shown.label, /[\u202A-\u202E\u2066-\u2069]/)

    await bubble.click()
    const popover = page.getByTestId('file-download')
    await popover.waitFor()
    assert.equal((await popover.getByTestId('file-download-name').textContent()).trim(), '2024报价单fdp.exe')
    const since = shell.messages.length
    await popover.getByTestId('file-download-start').click()
    const dialog = await shell.answerDialog(null, { since })
    assert.deepEqual([dialog.type, dialog.defaultPath], ['save', '2024报价单fdp.exe'])
    assert.deepEqual(dialog.filters, [{ name: 'EXE', extensions: ['exe'] }])
  })

  it('leaves what arrives behind the lock screen unread for the peer, and reads it once unlocked', async () => {
    await signedIn()
    await openConversation()
    // Read at once while the conversation shows.
    const seen = await sendAsPeer('TIMTextElem', { text: '第一条' })
    await eventually(
      () => peerMessage(seen),
      (message) => message?.isPeerRead === true,
      'the first message read',
    )

    await page.getByTestId('workspace-nav-more').click()
    await page.getByTestId('workspace-home-lock').click()
    await page.getByTestId('workspace-lock-password').fill(LOCK_PASSWORD)
    await page.getByTestId('workspace-lock-confirm').click()
    await page.getByTestId('lock-overlay').waitFor()
    await page.waitForFunction(() => window.__quilloSpine.storage.get('lock_screen_enabled') === '1')

    const hidden = await sendAsPeer('TIMTextElem', { text: '锁屏时发的' })
    await receivedBy(page, hidden)
    // The page has drawn it, and a request after any read it might have sent has
    // crossed the same socket: the service has seen whatever the page did.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))))
    await page.evaluate(() => window.__quilloChat.imService.getConversationList({ count: 1 }).catch(() => null))
    await peer.caughtUp()
    assert.equal((await peerMessage(hidden)).isPeerRead, false)
    assert.equal(peer.pushes.filter((push) => push.event === 'MESSAGE_READ_BY_PEER' && push.data.some((m) => m.ID === hidden)).length, 0)

    await page.getByTestId('lock-wallpaper').click()
    await page.getByTestId('lock-password-input').fill(LOCK_PASSWORD)
    await page.getByTestId('lock-password-input').press('Enter')
    await page.getByTestId('lock-overlay').waitFor({ state: 'detached' })
    await eventually(
      () => peerMessage(hidden),
      (message) => message?.isPeerRead === true,
      'the message read once unlocked',
    )
    await peer.waitFor('MESSAGE_READ_BY_PEER', (data) => data.some((m) => m.ID === hidden))
  })

  it('a double click on the lock screen opens the unlock card without signing out from under the pointer', async () => {
    await signedIn()
    await page.getByTestId('workspace-nav-more').click()
    await page.getByTestId('workspace-home-lock').click()
    await page.getByTestId('workspace-lock-password').fill(LOCK_PASSWORD)
    await page.getByTestId('workspace-lock-confirm').click()
    await page.getByTestId('lock-overlay').waitFor()

    // Where "退出登录" shows once the card is open.
    await page.getByTestId('lock-wallpaper').click()
    const box = await page.getByTestId('lock-logout').boundingBox()
    await page.getByTestId('lock-back').click()
    await page.getByTestId('lock-wallpaper').waitFor()

    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2)
    await page.getByTestId('lock-panel').waitFor()
    // The shell stays signed in and locked; the card waits for the password.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))))
    assert.equal(await page.getByTestId('lock-panel').count(), 1)
    assert.equal(await page.evaluate(() => document.documentElement.dataset.appView), 'home')
    await page.getByTestId('lock-password-input').fill(LOCK_PASSWORD)
    await page.getByTestId('lock-password-input').press('Enter')
    await page.getByTestId('lock-overlay').waitFor({ state: 'detached' })
  })

  it('keeps the keyboard off the composer behind the youth-mode lock', async () => {
    await signedIn()
    await openConversation()
    const editor = page.getByTestId('composer-editor')
    await editor.click()

    // The day's minutes run out; the page sees it at its next refresh. The guardian has a
    // password, so the lock offers its field and links as a user meets them.
    await standin.youth.setup('demo', { enabled: true, password: '2468', dailyMinutes: 40, usedSeconds: 40 * 60 })
    await page.evaluate(() => {
      window.__quilloSetVisible(false)
      window.__quilloSetVisible(true)
    })
    const lock = page.getByTestId('minor-lock-overlay')
    await lock.waitFor()

    const focusBehind = () =>
      page.evaluate(() => {
        const active = document.activeElement
        const inLock = active?.closest('[data-testid="minor-lock-overlay"]') !== null
        return inLock ? null : `${active?.tagName}.${active?.className}[${active?.getAttribute('data-testid') ?? ''}]`
      })
    await lock.getByTestId('minor-pin-input').waitFor()
    const reached = []
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press(i % 2 ? 'Shift+Tab' : 'Tab')
      const behind = await focusBehind()
      if (behind) reached.push(behind)
    }
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press('Tab')
      const behind = await focusBehind()
      if (behind) reached.push(behind)
    }
    assert.deepEqual(reached, [], 'the focus left the youth lock')

    // Tab cycles inside the lock and reaches its password field.
    const stops = new Set()
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab')
      stops.add(await page.evaluate(() => document.activeElement?.getAttribute('data-testid')))
    }
    assert.ok(stops.has('minor-pin-input'), `the lock's focus stops: ${[...stops]}`)

    await page.keyboard.type('偷偷发的')
    await page.keyboard.press('Enter')
    // Whatever Enter started has reached the service once a request after it did.
    await page.evaluate(() => window.__quilloChat.imService.getConversationList({ count: 1 }).catch(() => null))
    assert.equal(((await editor.textContent()) ?? '').trim(), '')
    const mine = (await standin.chat.messages(me, `C2C${peer.userID}`)).filter((message) => message.from === me)
    assert.deepEqual(mine, [])
    assert.equal(await page.locator('[data-testid="composer-editor"]').evaluate((element) => element.closest('[inert]') !== null), true)
  })
})
