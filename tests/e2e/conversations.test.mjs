// The conversation list inside the signed-in workspace, in Chromium against the stand-in:
// two clients, A ("demo") and B ("demo2", dark theme), each in a shell of its own and
// signed in through the sign-in view. B writes to A while A looks at another
// conversation; A pins, mutes and deletes conversations through the row menu and the
// stand-in's chat service holds each change (read through its admin API only). Both
// serve consultations here, each waiting for the other, so every row badge shows, and
// opening a waiting buyer's chat receives the consultation; A follows a stranger, sets
// B's remark and quits a group through the row menu, and the stand-in's relations and
// groups hold each change.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, screenshot, signedInShell, suiteStandin, expectToast } from './marketplace.mjs'
import { eventually, scaled } from './harness.mjs'

const LAST_TEXT = '今晚八点开黑吗？'

describe('the conversation list in the workspace, two clients against the stand-in', { timeout: scaled(180_000) }, () => {
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const shells = []
  let standin
  let a
  let b

  async function signedIn(username, store = {}) {
    const { shell, page } = await signedInShell(shells, { username, password: settings.demoPassword, store }).catch(async (error) => {
      // A failed hook gets no afterEach report.
      await shells.at(-1)?.captureFailure(`conversations-signin-${username}`)
      throw error
    })
    // The workspace signs the chat client in on its own.
    await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    const userId = await page.evaluate(() => window.__quilloSpine.storage.get('im_user_id'))
    return { shell, page, userId }
  }

  const sendText = (client, to, text) =>
    client.page.evaluate(
      async ([to, text]) => {
        const tim = window.__quilloChat.imService.getTimInstance()
        await tim.sendMessage(tim.createTextMessage({ to, conversationType: 'C2C', payload: { text } }))
      },
      [to, text],
    )

  const openChats = async (client) => {
    await client.page.getByTestId('workspace-nav-chats').click()
    await client.page.getByTestId('conversation-list-pane').waitFor()
  }

  // The list's rows as drawn, top first: each row's conversation and its unread badge.
  const rowsOf = (client) =>
    client.page.evaluate(() =>
      [...document.querySelectorAll('[data-testid^="conversation-row-"]')]
        .map((element) => ({
          id: element.getAttribute('data-testid').slice('conversation-row-'.length),
          unread: Number(element.querySelector('[data-testid="conversation-unread"]')?.textContent.trim() || 0),
          top: element.getBoundingClientRect().top,
        }))
        .sort((x, y) => x.top - y.top)
        .map(({ id, unread }) => ({ id, unread })),
    )
  const listOf = async (client) => (await rowsOf(client)).map((entry) => entry.id)
  const row = (client, id) => client.page.getByTestId(`conversation-row-${id}`)

  // What the chat service holds for A's conversation `id`.
  const held = async (userId, id) => (await standin.chat.state()).conversations[userId]?.find((entry) => entry.conversationID === id)

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    // Each serves consultations and has one of the other's waiting; A is a VIP too.
    for (const [agent, buyer, quoteId] of [
      ['demo', 'demo2', '7101'],
      ['demo2', 'demo', '7102'],
    ]) {
      await standin.workspace.setRole(agent, 'ORDER_SERVICE', true)
      await standin.listBadges.setAwaiting(agent, buyer, quoteId)
    }
    await standin.listBadges.setVip('demo', 2)
    await standin.notices.add(
      'demo2',
      Array.from({ length: 12 }, (_, i) => ({ domain: 'ORDER', title: `订单进度 ${i + 1}`, actionRequired: i < 2 })),
    )
    a = await signedIn('demo')
    b = await signedIn('demo2', { ui_theme_mode: 'dark' })
  })
  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t)
  })
  after(async () => {
    await Promise.all(shells.map((shell) => shell.stop()))
    await closeStandin(standin)
  })

  it("moves B's row to the top with 3 unread and the last text while A reads another conversation", async () => {
    const bRow = `C2C${b.userId}`
    await sendText(b, a.userId, '在吗')
    // Message times have whole seconds: the service's clock moves one on.
    await standin.shiftClock(1000)
    // Three other peers write after B: B's row starts below them.
    await standin.seedConversations(a.userId, 3, 'peer')
    await openChats(a)
    const before = await eventually(
      () => listOf(a),
      (ids) => ids.length >= 4 && ids.includes(bRow),
      'the first page',
    )
    assert.notEqual(before[0], bRow)
    const other = before.find((id) => id !== bRow)
    // A reads B's first message, then turns to another conversation. Opening B's chat
    // receives B's waiting consultation: the badge goes and the service holds it received.
    await row(a, bRow).click()
    await row(a, bRow).getByTestId('conversation-unread').waitFor({ state: 'detached' })
    await expectToast(a.page, 'success', '已接待，欢迎语已发给对方')
    await row(a, bRow).getByTestId('conversation-awaiting').waitFor({ state: 'detached' })
    assert.ok((await standin.quotes.get('7101')).csAcceptedTime, 'received on opening')
    await row(a, other).click()
    await eventually(
      () => a.page.getByTestId('chat-session-title').textContent(),
      (title) => title.trim() !== '',
      'the open conversation',
    )

    // Message times have whole seconds and equal times order by id: B writes a second
    // after the peers, or their rows could stay above B's.
    await standin.shiftClock(1000)
    for (const text of ['第一条', '第二条', LAST_TEXT]) await sendText(b, a.userId, text)
    const top = async () => (await rowsOf(a)).slice(0, 2)
    await eventually(top, (rows) => rows[0].id === bRow && rows[0].unread === 3, "B's row on top with 3 unread", { timeout: 15_000 })
    const shown = row(a, bRow)
    await eventually(
      () => shown.getByTestId('conversation-unread').textContent(),
      (text) => text.trim() === '3',
      'unread 3',
    )
    // A one-to-one row's preview is the message itself, without the sender's name.
    assert.equal((await shown.locator('.conv-preview').textContent()).trim(), LAST_TEXT)
    const tops = await a.page.evaluate(
      ([first, second]) => [first, second].map((id) => document.querySelector(`[data-testid="conversation-row-${id}"]`).getBoundingClientRect().top),
      [bRow, other],
    )
    assert.ok(tops[0] < tops[1], 'drawn above the conversation A reads')
    // The conversation A reads stays open and counts nothing.
    assert.equal(await row(a, other).getByTestId('conversation-unread').count(), 0)
    await screenshot(a.page, 'workspace-conversations.png')

    await openChats(b)
    await eventually(
      () => listOf(b),
      (ids) => ids[0] === `C2C${a.userId}`,
      "A's row at B",
    )
    await screenshot(b.page, 'workspace-conversations-dark.png')
  })

  it('pins, mutes and deletes through the row menu, and the chat service holds each change', async () => {
    // Rows of its own, whatever ran before.
    await standin.seedConversations(a.userId, 3, 'menu')
    await openChats(a)
    const seeded = (list) => list.filter((id) => id.startsWith('C2Cmenu'))
    const ids = await eventually(
      () => listOf(a),
      (list) => seeded(list).length === 3,
      'the seeded rows',
    )
    const [pinned, muted, deleted] = seeded(ids).reverse()

    const menuOn = async (id) => {
      await row(a, id).click({ button: 'right' })
      await a.page.getByTestId('conversation-menu').waitFor()
    }

    await menuOn(pinned)
    await screenshot(a.page, 'conversation-context-menu.png')
    await a.page.getByTestId('conversation-menu-pin').click()
    await eventually(
      () => held(a.userId, pinned),
      (entry) => entry?.isPinned === true,
      'the pin at the service',
    )
    await eventually(
      () => listOf(a),
      (list) => list[0] === pinned,
      'the pinned row on top',
    )
    await menuOn(pinned)
    assert.equal(await a.page.getByTestId('conversation-menu-unpin').count(), 1)
    await a.page.keyboard.press('Escape')
    await a.page.getByTestId('conversation-menu').waitFor({ state: 'detached' })

    await menuOn(muted)
    await a.page.getByTestId('conversation-menu-mute').click()
    await eventually(
      () => held(a.userId, muted),
      (entry) => entry && entry.messageRemindType !== 'AcceptAndNotify',
      'the mute at the service',
    )
    await menuOn(muted)
    assert.equal(await a.page.getByTestId('conversation-menu-unmute').count(), 1)
    await a.page.keyboard.press('Escape')

    await menuOn(deleted)
    await a.page.getByTestId('conversation-menu-delete').click()
    const confirm = a.page.locator('.danger-confirm-card')
    await confirm.waitFor()
    assert.equal((await confirm.locator('.danger-confirm-message').textContent()).trim(), '确定删除这个会话吗？')
    await confirm.locator('.danger-confirm-ok').click()
    await eventually(
      () => held(a.userId, deleted),
      (entry) => entry?.hidden === true,
      'the deletion at the service',
    )
    await row(a, deleted).waitFor({ state: 'detached' })
    assert.ok(!(await listOf(a)).includes(deleted))

    // What the service holds is what a fresh list shows: the chats section built anew.
    await a.page.getByTestId('workspace-nav-masters').click()
    await openChats(a)
    const fresh = await eventually(
      () => listOf(a),
      (list) => list.includes(pinned) && list.includes(muted),
      'the list built anew',
    )
    assert.equal(fresh[0], pinned)
    assert.ok(!fresh.includes(deleted))
  })

  it('shows friend titles, VIP and waiting-consultation badges and the notice entries, and follows, remarks and quits a group through the row menu', async () => {
    const state = await standin.state()
    const chatIdOf = (username) => state.accounts.find((account) => account.username === username).imUserId
    const [hr, provider] = [chatIdOf('hr'), chatIdOf('provider')]
    const bRow = `C2C${b.userId}`
    // Opening B's chat received B's first consultation: a new one waits, read when the
    // chats section is built anew.
    await standin.listBadges.setAwaiting('demo', 'demo2', '7103')
    await a.page.getByTestId('workspace-nav-masters').click()
    // B's row too, whatever ran before.
    for (const [from, text] of [
      [hr, '你好，想约一局'],
      [provider, '今晚带你上分'],
      [b.userId, '在吗'],
    ])
      await standin.chat.inject(from, { conversationType: 'C2C', to: a.userId, type: 'TIMTextElem', payload: { text } })
    await openChats(a)
    const title = (id) => row(a, id).getByTestId('conversation-title')
    // The seeded remark names provider's row; B is a VIP friend whose consultation waits.
    await eventually(
      () => title(`C2C${provider}`).textContent(),
      (text) => text.trim() === '阿杰教练',
      "provider's remark as the title",
    )
    await row(a, bRow).getByTestId('conversation-vip').waitFor()
    await row(a, bRow).getByTestId('conversation-awaiting').waitFor()
    await eventually(
      () => a.page.getByTestId('system-entry-announcements').textContent(),
      (text) => text.includes('春季赛事活动开启'),
      'the newest announcement',
    )
    assert.match(await a.page.getByTestId('system-entry-platform').textContent(), /待办 1/)
    await screenshot(a.page, 'conversation-badges.png')

    const menuAction = async (id, action) => {
      await row(a, id).click({ button: 'right' })
      await a.page.getByTestId(`conversation-menu-${action}`).click()
    }

    // Follow a stranger.
    await menuAction(`C2C${hr}`, 'follow')
    await expectToast(a.page, 'success', '已关注')
    await eventually(
      () => standin.relations('demo'),
      (held) => held.following.includes('hr'),
      'the follow at the stand-in',
    )

    // B's remark, set in its dialog, names B's row.
    await row(a, bRow).click({ button: 'right' })
    await a.page.getByTestId('conversation-menu-unset-care').waitFor()
    await screenshot(a.page, 'conversation-relation-menu.png')
    await a.page.getByTestId('conversation-menu-set-remark').click()
    const input = a.page.getByTestId('friend-remark-input')
    await input.fill('  周末搭子 ')
    await screenshot(a.page, 'friend-remark-dialog.png')
    await input.press('Enter')
    await a.page.getByTestId('friend-remark-dialog').waitFor({ state: 'detached' })
    await eventually(
      () => standin.relations('demo'),
      (held) => held.remarks.demo2 === '周末搭子',
      'the remark at the stand-in',
    )
    await eventually(
      () => title(bRow).textContent(),
      (text) => text.trim() === '周末搭子',
      "the remark as B's title",
    )

    // A group A joined, left after the confirmation.
    const group = await standin.chat.createGroup({
      groupID: '@TGS#e2equit',
      name: '周末开黑群',
      type: 'Public',
      ownerID: provider,
      memberList: [{ userID: a.userId }],
    })
    const groupRow = `GROUP${group.groupID}`
    await row(a, groupRow).waitFor({ timeout: scaled(15_000) })
    await menuAction(groupRow, 'quit-group')
    const confirm = a.page.locator('.danger-confirm-card')
    assert.equal((await confirm.locator('.danger-confirm-message').textContent()).trim(), '退出后将不再接收群消息。')
    await confirm.locator('.danger-confirm-ok').click()
    await row(a, groupRow).waitFor({ state: 'detached' })
    const left = (await standin.chat.state()).groups.find((entry) => entry.groupID === group.groupID)
    assert.deepEqual(
      left.members.map((member) => member.userID),
      [provider],
    )

    // B, in the dark theme: A's VIP badge and waiting consultation, B's own notices.
    await openChats(b)
    await row(b, `C2C${a.userId}`).getByTestId('conversation-vip').waitFor()
    await row(b, `C2C${a.userId}`).getByTestId('conversation-awaiting').waitFor()
    await eventually(
      () => b.page.getByTestId('system-entry-platform').textContent(),
      (text) => /待办 2/.test(text) && text.includes('12'),
      "B's notice numbers",
    )
    await screenshot(b.page, 'conversation-badges-dark.png')
  })
})
