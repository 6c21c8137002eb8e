// The composer in Chromium against the stand-in: A ("demo") writes in a group that B
// ("demo2") owns and in the one-to-one chat with B, each opened from the conversation
// list of the signed-in workspace. What reached the chat service is read through its
// admin API only. Screenshots go to test-results/e2e/ (copies are kept in
// docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, darkTheme, screenshot, signedInShell, suiteStandin, expectToast } from './marketplace.mjs'
import { eventually, scaled } from './harness.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const GROUP_ID = 'composer_team'
const PNG_1X1 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='

describe('the composer against the stand-in', { timeout: scaled(180_000) }, () => {
  const shells = []
  let standin
  let page
  let me
  let peer

  const held = (conversationID) => standin.chat.messages(me, conversationID)
  const texts = async (conversationID) => (await held(conversationID)).filter((m) => m.type === 'TIMTextElem').map((m) => m.payload.text)
  const editor = () => page.getByTestId('composer-editor')
  const group = { id: `GROUP${GROUP_ID}`, title: '周末上分车队' }
  const c2c = () => ({ id: `C2C${peer.imUserId}`, title: peer.nickname })

  // The conversation chosen in the chats section's list, its view open.
  async function open(conversation) {
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-${conversation.id}`).click()
    await page.getByTestId('chat-session-title').filter({ hasText: conversation.title }).waitFor()
    await editor().waitFor()
  }

  // The open conversation's own rows whose text holds `words`, as drawn: the message's
  // id, its text with emoji as "[e:<id>]" (the time and state left out), and whether it
  // shows as sending or failed.
  const ownRows = (words) =>
    page.evaluate((words) => {
      const textOf = (node) => {
        if (node.nodeType === Node.TEXT_NODE) return node.textContent
        if (node.nodeName === 'IMG') return node.alt
        return node.dataset?.testid === 'bubble-meta' ? '' : [...node.childNodes].map(textOf).join('')
      }
      return [...document.querySelectorAll('[data-testid="chat-center-pane"] [data-testid="message-row"]')]
        .filter((row) => row.querySelector('.msg-row.self [data-testid="bubble-text"]'))
        .map((row) => ({
          id: row.dataset.messageId,
          text: textOf(row.querySelector('[data-testid="bubble-text"]')).trim(),
          pending: row.querySelector('[aria-label="发送中"], [data-testid="message-retry"]') !== null,
        }))
        .filter((row) => row.text.includes(words))
    }, words)

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    const { accounts } = await standin.state()
    me = accounts.find((account) => account.username === 'demo').imUserId
    peer = accounts.find((account) => account.username === 'demo2')
    await standin.chat.addUsers([{ userID: peer.imUserId, nick: peer.nickname }])
    await standin.chat.createGroup({ groupID: GROUP_ID, name: group.title, type: 'Public', ownerID: peer.imUserId, memberList: [{ userID: me }] })
    // B's greeting puts the one-to-one conversation in A's list.
    await standin.chat.inject(peer.imUserId, { conversationType: 'C2C', to: me, type: 'TIMTextElem', payload: { text: '在吗' } })
    ;({ page } = await signedInShell(shells, {
      username: 'demo',
      password: settings.demoPassword,
      start: { permissions: ['microphone'], chromiumArgs: ['--use-fake-device-for-media-stream'] },
    }))
    await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
  })
  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t)
  })
  after(async () => {
    await Promise.all(shells.map((shell) => shell.stop()))
    await closeStandin(standin)
  })

  it('sends text with a mention and an emoji in a group; the local message is replaced by the sent one', async () => {
    await open(group)
    await editor().click()
    await page.keyboard.type('@')
    await page.getByTestId(`mention-option-${peer.imUserId}`).click()
    await page.keyboard.type('今晚开黑')
    await page.getByTestId('composer-emoji').click()
    const emoji = page.locator('[data-testid^="emoji-default-"]').first()
    const emojiId = (await emoji.getAttribute('data-testid')).replace('emoji-default-', '')
    await emoji.click()
    await screenshot(page, 'composer.png')
    await page.keyboard.press('Escape')
    await page.getByTestId('emoji-panel').waitFor({ state: 'detached' })
    await page.keyboard.type(' 冲')

    await darkTheme(page)
    await screenshot(page, 'composer-dark.png')
    await darkTheme(page, false)

    await page.keyboard.press('Enter')
    const expected = `@${peer.nickname} 今晚开黑[e:${emojiId}] 冲`
    const [sent] = await eventually(
      () => held(group.id),
      (list) => list.some((m) => m.payload?.text === expected),
      'the group message at the service',
    ).then((list) => list.filter((m) => m.payload?.text === expected))
    assert.deepEqual(sent.atUserList, [peer.imUserId])
    // The local message gives way to the sent one: one row, under the service's id.
    const shown = await eventually(
      () => ownRows('今晚开黑'),
      (rows) => rows.length === 1 && rows[0].id === sent.ID && !rows[0].pending,
      'the local message replaced',
    )
    assert.equal(shown[0].text, expected)
    assert.equal((await editor().textContent()).trim(), '')
  })

  it('refuses a member mentioning everyone, with nothing sent', async () => {
    await open(group)
    const before = await texts(group.id)
    await editor().click()
    await page.keyboard.type('@所有人 今晚集合')
    await page.keyboard.press('Enter')
    await expectToast(page, 'warning', '仅群主或管理员可 @所有人')
    assert.equal((await editor().textContent()).trim(), '@所有人 今晚集合')
    assert.deepEqual(await ownRows('今晚集合'), [])
    // Written again without the mention it goes out, after anything sent before it.
    await editor().fill('今晚集合')
    await page.keyboard.press('Enter')
    await eventually(
      () => texts(group.id),
      (list) => list.length > before.length,
      'the rewritten message at the service',
    )
    assert.deepEqual(await texts(group.id), [...before, '今晚集合'])
  })

  it('sends a quick phrase with the peer name filled in, from the panel and from the slash list', async () => {
    await open(c2c())
    await page.getByTestId('composer-quick-phrases').click()
    await page.getByTestId('qp-item-p101').waitFor()
    assert.equal((await page.getByTestId('qp-item-p101').textContent()).trim(), `${peer.nickname}你好，在吗？`)
    await screenshot(page, 'quick-phrases.png')
    await page.getByTestId('qp-item-p101').click()
    await eventually(
      () => texts(c2c().id),
      (list) => list.includes(`${peer.nickname}你好，在吗？`),
      'the quick phrase at the service',
    )

    await editor().click()
    await page.keyboard.type('/开黑')
    await page.getByTestId('qp-item-p102').waitFor()
    await page.keyboard.press('Enter')
    await eventually(
      () => texts(c2c().id),
      (list) => list.includes('今晚有空一起开黑吗？'),
      'the slash phrase at the service',
    )
    assert.equal((await editor().textContent()).trim(), '')
  })

  it('adds a personal phrase in 我的快捷语; the panel lists it filled in and the service keeps it', async () => {
    await open(c2c())
    await page.getByTestId('composer-quick-phrases').click()
    await page.getByTestId('qp-manage').click()
    await page.getByTestId('quick-phrase-manage').waitFor()
    await page.getByTestId('qpm-add').click()
    await page.getByTestId('qpm-content').fill('{对方昵称}，马上上号')
    await screenshot(page, 'quick-phrase-manage.png')
    await page.getByTestId('qpm-save').click()
    await expectToast(page, 'success', '已保存')
    const [row] = await page.locator('[data-testid^="qpm-row-"]').all()
    assert.equal((await row.textContent()).trim(), '{对方昵称}，马上上号')
    await page.keyboard.press('Escape')
    await page.getByTestId('quick-phrase-manage').waitFor({ state: 'detached' })
    assert.deepEqual(
      (await standin.quickPhrases('demo')).USER.map((phrase) => phrase.content),
      ['{对方昵称}，马上上号'],
    )
    await page.getByTestId('composer-quick-phrases').click()
    // "我的" comes first in the panel.
    const personal = page.locator('[data-testid^="qp-item-"]').first()
    assert.equal((await personal.textContent()).trim(), `${peer.nickname}，马上上号`)
  })

  it('attaches two dropped pictures and sends them as two image messages', async () => {
    await open(c2c())
    await page.evaluate((base64) => {
      const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0))
      const transfer = new DataTransfer()
      transfer.items.add(new File([bytes], 'first.png', { type: 'image/png' }))
      transfer.items.add(new File([bytes], 'second.png', { type: 'image/png' }))
      const target = document.querySelector('[data-testid="chat-composer"]')
      target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }))
      target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }))
    }, PNG_1X1)
    await eventually(
      () => page.getByTestId('composer-attachment-image').count(),
      (count) => count === 2,
      'two pictures in the tray',
    )
    await page.getByTestId('composer-editor').click()
    await page.keyboard.type('刚打完的两局')
    await screenshot(page, 'composer-attachments.png')
    await page.getByTestId('composer-send').click()
    await eventually(
      async () => (await held(c2c().id)).filter((m) => m.type === 'TIMImageElem').length,
      (count) => count === 2,
      'two image messages at the service',
      { timeout: 20_000 },
    )
    // The caption goes first, as a text of its own.
    assert.ok((await texts(c2c().id)).includes('刚打完的两局'))
    assert.equal(await page.getByTestId('composer-attachment-image').count(), 0)
  })

  it('records a voice message from the fake microphone and sends it', async () => {
    await open(c2c())
    await page.getByTestId('composer-voice').click()
    await page.getByTestId('voice-panel').waitFor()
    await page.getByTestId('voice-toggle').click()
    // A clip of a second or more, by the panel's own clock.
    await eventually(
      () => page.getByTestId('voice-time').textContent(),
      (text) => /^正在录音 [1-9]\d*"$/.test(text.trim()),
      'a second recorded',
    )
    await page.getByTestId('voice-toggle').click()
    await eventually(
      () => page.getByTestId('voice-send').isEnabled(),
      (enabled) => enabled,
      'the clip ready',
    )
    assert.match((await page.getByTestId('voice-time').textContent()).trim(), /^录音时长 \d+"$/)
    await screenshot(page, 'composer-voice.png')
    await page.getByTestId('voice-send').click()
    await eventually(
      async () => (await held(c2c().id)).filter((m) => m.type === 'TIMSoundElem').length,
      (count) => count === 1,
      'the voice message at the service',
      { timeout: 20_000 },
    )
  })
})
