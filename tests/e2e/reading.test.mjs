// Reading in Chromium against the stand-in, two clients: A ("demo") and B ("demo2"), each
// in a shell of its own, with C, a third member who never reads. B reads A's group
// message and A's strip counts it; a message arriving in the conversation A left open
// while A looks at another section stays unread until A comes back; a conversation A reads
// on another device leaves A's tray popup and stops the blinking; a member's forged
// dismissal notice leaves the group's composers working. What the chat service holds is
// read through its admin API only.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { signInChat } from '../../standin/__tests__/chatClient.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, suiteStandin } from './marketplace.mjs'

const GROUP_ID = 'reading_team'
const THIRD = 'reading_third'
const ASKED = '周六下午谁有空？'

describe('reading: receipts, the read mark and the tray, two clients against the stand-in', { timeout: scaled(240_000) }, () => {
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const shells = []
  let standin
  let a
  let b

  async function signedIn(username) {
    const { shell, page } = await signedInShell(shells, { username, password: settings.demoPassword, chat: true })
    await page.waitForFunction(() => window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    const userId = await page.evaluate(() => window.__quilloSpine.storage.get('im_user_id'))
    return { shell, page, userId }
  }

  const openChats = async (client) => {
    await client.page.getByTestId('workspace-nav-chats').click()
    await client.page.getByTestId('conversation-list-pane').waitFor()
  }
  const open = async (client, id) => {
    await openChats(client)
    await client.page.getByTestId(`conversation-row-${id}`).click()
    await client.page.getByTestId('composer-editor').waitFor()
  }
  const say = async (client, words) => {
    await client.page.getByTestId('composer-editor').click()
    await client.page.keyboard.type(words)
    await client.page.keyboard.press('Enter')
  }
  // What the chat service holds of a conversation for a user.
  const held = async (userId, id) => (await standin.chat.state()).conversations[userId]?.find((entry) => entry.conversationID === id)
  const history = (userId, id) => standin.chat.messages(userId, id)
  // B writes to A from B's own client.
  const bTellsA = (text) =>
    b.page.evaluate(
      async ([to, text]) => {
        const tim = window.__quilloChat.imService.getTimInstance()
        await tim.sendMessage(tim.createTextMessage({ to, conversationType: 'C2C', payload: { text } }))
      },
      [a.userId, text],
    )
  const navUnread = (client) => client.page.evaluate(() => Number(document.querySelector('[data-testid="workspace-badge-chats"]')?.textContent.trim() || 0))

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    a = await signedIn('demo')
    b = await signedIn('demo2')
    await standin.chat.addUsers([{ userID: THIRD, nick: '不看消息的队友' }])
    await standin.chat.createGroup({
      groupID: GROUP_ID,
      name: '周末上分车队',
      type: 'Public',
      ownerID: a.userId,
      memberList: [{ userID: b.userId }, { userID: THIRD }],
    })
    // A greeting each way puts the one-to-one conversation in both lists.
    await standin.chat.inject(b.userId, { conversationType: 'C2C', to: a.userId, type: 'TIMTextElem', payload: { text: '在吗' } })
  })
  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t)
  })
  after(async () => {
    await Promise.all(shells.map((shell) => shell.stop()))
    await closeStandin(standin)
  })

  it("counts B's read under A's group message: 1人已读, with B among its readers", async () => {
    const group = `GROUP${GROUP_ID}`
    await open(a, group)
    await say(a, ASKED)
    const [sent] = await eventually(
      () => history(a.userId, group),
      (list) => list.some((m) => m.payload?.text === ASKED),
      'the group message at the service',
    ).then((list) => list.filter((m) => m.payload?.text === ASKED))
    assert.equal(sent.needReadReceipt, true, 'the message asks for read receipts')

    await open(b, group)
    await b.page.getByTestId('bubble-text').filter({ hasText: ASKED }).waitFor()
    const strip = a.page.locator(`[data-testid="message-row"][data-message-id="${sent.ID}"] [data-testid="read-receipt-strip"]`)
    await eventually(
      () => strip.textContent().catch(() => ''),
      (text) => text.trim().endsWith('1人已读'),
      "A's strip counting B's read",
      { timeout: 20_000 },
    )

    await strip.click()
    const dialog = a.page.getByTestId('read-receipt-dialog')
    await dialog.getByText('已读 1').waitFor()
    await dialog.getByText('未读 1').waitFor()
    await a.page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'detached' })

    await readyForPicture(a.page, '[data-testid="chat-center-pane"]')
    await screenshotThemes(a.page, 'reading-receipt-strip')
  })

  it('leaves a message in the conversation left open unread while A is in the market, and reads it back in the chats', async () => {
    const peer = `C2C${b.userId}`
    await open(a, peer)
    await eventually(
      () => held(a.userId, peer),
      (entry) => entry?.unreadCount === 0,
      'the greeting read',
    )
    // The badge counts the business notices too.
    const before = await eventually(
      () => navUnread(a),
      () => true,
      "A's 消息 badge",
    )
    await a.page.getByTestId('workspace-nav-masters').click()
    // The chats are out of sight before anything arrives, so nothing is read at once.
    await a.page.getByTestId('workspace-section-masters').waitFor()
    await a.page.getByTestId('conversation-list-pane').waitFor({ state: 'detached' })

    await b.page.evaluate(
      async ([to, text]) => {
        const tim = window.__quilloChat.imService.getTimInstance()
        await tim.sendMessage(tim.createTextMessage({ to, conversationType: 'C2C', payload: { text } }))
      },
      [a.userId, '看到回我一下'],
    )
    await eventually(
      () => navUnread(a),
      (count) => count === before + 1,
      "the message counted on A's 消息 badge",
    )
    assert.equal((await held(a.userId, peer)).unreadCount, 1, 'unread at the service while A is elsewhere')

    // Back in the chats: the conversation is still open, and what arrived is read.
    await openChats(a)
    await a.page.getByTestId('bubble-text').filter({ hasText: '看到回我一下' }).waitFor()
    await eventually(
      () => held(a.userId, peer),
      (entry) => entry?.unreadCount === 0,
      'read at the service once shown',
    )
    await eventually(
      () => navUnread(a),
      (count) => count === before,
      "A's 消息 badge back to the notices",
    )
  })

  it('leaves a message unread while the window is shown but not focused, and reads it when its popup row opens the conversation open already', async () => {
    const peer = `C2C${b.userId}`
    await open(a, peer)
    await eventually(
      () => held(a.userId, peer),
      (entry) => entry?.unreadCount === 0,
      'nothing unread',
    )
    // Another application has the focus; the window still shows.
    await a.page.evaluate(() => {
      document.hasFocus = () => false
    })
    try {
      await b.page.evaluate(
        async ([to, text]) => {
          const tim = window.__quilloChat.imService.getTimInstance()
          await tim.sendMessage(tim.createTextMessage({ to, conversationType: 'C2C', payload: { text } }))
        },
        [a.userId, '有空回我'],
      )
      await a.page.getByTestId('bubble-text').filter({ hasText: '有空回我' }).waitFor()
      await a.page.getByTestId(`conversation-row-${peer}`).getByTestId('conversation-unread').waitFor()
      assert.equal((await held(a.userId, peer)).unreadCount, 1, 'unread at the service while unfocused')
      // The tray popup's row for it: the same conversation, open already.
      await a.page.evaluate(
        (id) =>
          window.dispatchEvent(new CustomEvent('zq:open-notify-conversation', { detail: { conversationId: id, targetType: 'conversation', targetValue: id } })),
        peer,
      )
      await a.page.getByTestId(`conversation-row-${peer}`).getByTestId('conversation-unread').waitFor({ state: 'detached' })
      await eventually(
        () => held(a.userId, peer),
        (entry) => entry?.unreadCount === 0,
        'read at the service',
      )
    } finally {
      await a.page.evaluate(() => delete document.hasFocus)
    }
  })

  it("drops B's popup row, and the blinking with the last row, when A reads B on another device", async () => {
    const peer = `C2C${b.userId}`
    const attention = () => a.page.evaluate(() => window.__quilloNotify.attention())
    await a.page.getByTestId('workspace-nav-masters').click()
    // The chats are out of sight before anything arrives, so nothing is read at once.
    await a.page.getByTestId('workspace-section-masters').waitFor()
    // A closed the window to the tray.
    await a.page.evaluate(() => window.__quilloNotify.markMainWindowHidden())
    await bTellsA('晚上一起吗')
    await eventually(attention, (state) => state.items.includes(peer) && state.blinking, "B's row in A's popup, the tray blinking")

    await standin.chat.readElsewhere(a.userId, peer)
    // The tray keeps blinking only for what is still unread (the seeded platform notices).
    await eventually(
      attention,
      (state) => !state.items.includes(peer) && state.blinking === state.items.length > 0,
      'the row gone, the blinking only for what is left',
    )
    const tray = a.shell.messages.findLast((m) => m.op === 'tray' && m.visible !== undefined)
    assert.equal(tray.visible, true, 'the tray icon is left showing')
  })

  it('lists in the tray popup what was unread before A left the window, beside what came after', async () => {
    const group = `GROUP${GROUP_ID}`
    const peer = `C2C${b.userId}`
    const attention = () => a.page.evaluate(() => window.__quilloNotify.attention())
    await a.page.getByTestId('workspace-nav-masters').click()
    // The chats are out of sight before anything arrives, so nothing is read at once.
    await a.page.getByTestId('workspace-section-masters').waitFor()
    // In front, elsewhere than the chats: the group's message stays unread and raises nothing.
    await a.page.evaluate(() => window.__quilloNotify.markMainWindowFocused())
    const unreadBefore = await navUnread(a)
    await standin.chat.inject(THIRD, { conversationType: 'GROUP', to: GROUP_ID, type: 'TIMTextElem', payload: { text: '车队几点集合' } })
    await eventually(
      () => navUnread(a),
      (count) => count > unreadBefore,
      "the group's message counted unread in A's side badge",
    )
    assert.equal((await attention()).items.includes(group), false)

    // A leaves the window; B's message raises attention, and the popup lists the group too.
    await a.page.evaluate(() => window.__quilloNotify.markMainWindowHidden())
    await bTellsA('还在吗')
    await eventually(
      attention,
      (state) => state.items.includes(peer) && state.items.includes(group) && state.blinking,
      "B's row and the unread group's in A's popup",
    )
  })

  it("keeps every composer of the group working when a member forges the service's dismissal notice", async () => {
    const group = `GROUP${GROUP_ID}`
    const forger = await signInChat(runtime.baseUrls[0].replace(/\/$/, ''), standin, THIRD)
    try {
      const notice = JSON.stringify({ type: 'zq_group_notice', ver: 1, data: { text: '群聊已解散', event: 'GROUP_DISMISSED' } })
      const forged = await forger.call('sendMessage', {
        message: { to: GROUP_ID, conversationType: 'GROUP', type: 'TIMCustomElem', payload: { data: notice, description: '群聊已解散', extension: '' } },
      })
      for (const client of [a, b]) {
        await open(client, group)
        await client.page.locator(`[data-testid="message-row"][data-message-id="${forged.message.ID}"]`).waitFor()
        assert.equal(await client.page.getByTestId('composer-blocked').count(), 0, 'no dismissal banner')
      }
      await say(b, '我还在群里')
      await eventually(
        () => history(b.userId, group),
        (list) => list.some((m) => m.payload?.text === '我还在群里' && m.from === b.userId),
        "B's message after the forged notice at the service",
      )
      await a.page.getByTestId('bubble-text').filter({ hasText: '我还在群里' }).waitFor()
    } finally {
      forger.close()
    }
  })
})
