// The open conversation under load, in Chromium against the stand-in: "demo" reads its
// conversation with "demo2" while the chat service pushes into it, through its admin API. A
// burst keeps the view at the end with the newest message in sight and the list within its
// window, still scrollable back to its start; pushes that come out of order or not at all
// show each message once and in order.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, signedInShell, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
// The message cache's window of the open conversation (KEPT_MESSAGES).
const WINDOW = 150
const BURST = 300
const PARALLEL = 16

describe('the open conversation under load', { timeout: scaled(240_000) }, () => {
  const shells = []
  let standin
  let page
  let me
  let peer
  let conversationId

  const text = (body) => ({
    conversationType: 'C2C',
    to: me,
    type: 'TIMTextElem',
    payload: { text: body },
  })
  const inject = async (body) => (await standin.chat.inject(peer, text(body))).message.ID
  const viewport = () => page.getByTestId('message-list-viewport')
  // The list's rows' message ids, top to bottom, where the viewport stands, and how many
  // slots still wait for their row to be drawn.
  const listState = () =>
    page.evaluate(() => {
      const el = document.querySelector('[data-testid="message-list-viewport"]')
      const slots = [...el.querySelectorAll('[data-slot-id]')]
      return {
        ids: slots.map((slot) => slot.dataset.slotId),
        undrawn: slots.filter((slot) => !slot.firstElementChild).length,
        distance: el.scrollHeight - el.clientHeight - el.scrollTop,
        top: el.scrollTop,
      }
    })
  // Whether the row of message `id` lies wholly inside the viewport.
  const inSight = (id) =>
    page.evaluate((id) => {
      const el = document.querySelector('[data-testid="message-list-viewport"]')
      const row = el.querySelector(`[data-testid="message-row"][data-message-id="${CSS.escape(id)}"]`)
      if (!row) return false
      const view = el.getBoundingClientRect()
      const box = row.getBoundingClientRect()
      return box.top >= view.top - 1 && box.bottom <= view.bottom + 1
    }, id)

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    const { accounts } = await standin.state()
    const chatIdOf = (username) => accounts.find((account) => account.username === username).imUserId
    me = chatIdOf('demo')
    peer = chatIdOf('demo2')
    conversationId = `C2C${peer}`
    for (let i = 1; i <= 30; i += 1) await inject(`早先第 ${i} 条`)
    ;({ page } = await signedInShell(shells, {
      username: 'demo',
      password: settings.demoPassword,
      chat: true,
    }))
    await page.waitForFunction(() => window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-${conversationId}`).click()
    await page.getByTestId('composer-editor').waitFor()
    await viewport().locator('[data-testid="message-row"]').first().waitFor()
  })

  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t)
  })

  after(async () => {
    await Promise.all(shells.map((shell) => shell.stop()))
    await closeStandin(standin)
  })

  it('follows a burst to its last message within the window, and pages the rows above back in', async () => {
    let next = 0
    const ids = new Array(BURST)
    const worker = async () => {
      while (next < BURST) {
        const n = next++
        ids[n] = await inject(`连发第 ${n + 1} 条`)
      }
    }
    await Promise.all(Array.from({ length: PARALLEL }, worker))
    const last = await inject('连发结束')
    await eventually(() => inSight(last), Boolean, 'the last message of the burst in sight', { timeout: 60_000 })
    const state = await listState()
    assert.equal(state.ids.at(-1), last)
    assert.ok(state.distance < 2, `the view stays at the end (${state.distance} px above it)`)
    assert.ok(state.ids.length <= WINDOW, `${state.ids.length} rows kept`)
    assert.equal(new Set(state.ids).size, state.ids.length)
    assert.equal(await page.getByTestId('new-message-prompt').count(), 0)

    // A burst's rows are drawn a few a frame, newest first; drawn above a reader, they
    // would move scrollTop (the browser keeps the rows in sight where they are). The
    // reader below starts once the list is at rest.
    await eventually(listState, ({ undrawn }) => undrawn === 0, 'every row of the burst drawn')

    // Read further up: what arrives now waits below, counted, and the reader stays put.
    await viewport().hover()
    // The wheel's scroll is animated: the reader's place is where it comes to rest.
    await viewport().evaluate((el) => {
      window.__wheelScrollEnded = false
      el.addEventListener('scrollend', () => (window.__wheelScrollEnded = true), { once: true })
    })
    await page.mouse.wheel(0, -1200)
    await eventually(() => page.evaluate(() => window.__wheelScrollEnded), Boolean, 'the wheel scroll at rest')
    await eventually(
      () => page.getByTestId('return-latest').count(),
      (count) => count === 1,
      'the return button once away from the end',
    )
    const reading = await listState()
    const waiting = [await inject('你在看上面吗'), await inject('看到回我')]
    await eventually(
      () => page.getByTestId('new-message-prompt').textContent(),
      (label) => label?.includes('2'),
      'two new messages counted',
    )
    const still = await listState()
    assert.equal(still.top, reading.top)
    assert.deepEqual(still.ids, reading.ids)

    // Up to the conversation's start: the rows the window let go come back, each once, in
    // the service's order (pushed many at once, the messages take the order it gave them).
    const history = (await standin.chat.messages(me, conversationId)).map((message) => message.ID)
    await eventually(
      async () => {
        await viewport().evaluate((el) => el.scrollTo({ top: 0 }))
        return listState()
      },
      ({ ids }) => ids[0] === history[0],
      'the history paged back in to its start',
      {
        timeout: 60_000,
        details: () =>
          page.evaluate(() => {
            const has = (id) => document.querySelector(`[data-testid="${id}"]`) !== null
            const el = document.querySelector('[data-testid="message-list-viewport"]')
            const empty = [...el.querySelectorAll('[data-slot-id]')].filter((slot) => !slot.firstElementChild).length
            const cache = window.__quilloChat.messageCache
            const id = cache.openId()
            const c = cache.read(id)
            return JSON.stringify({
              loadingOlder: has('message-list-loading-older'),
              retry: has('message-list-retry'),
              emptySlots: empty,
              cached: c.messages.length,
              finished: c.finished,
              pending: cache.isPending(id),
            })
          }),
      },
    )
    const { ids: all } = await listState()
    assert.deepEqual(all, history.slice(0, all.length))
    assert.ok(
      ids.every((id) => all.includes(id)),
      'every message of the burst',
    )

    // Back to the latest: the waiting messages show, the count goes.
    await page.getByTestId('new-message-prompt').click()
    await eventually(() => inSight(waiting[1]), Boolean, 'the newest message in sight after the return')
    assert.equal(await page.getByTestId('new-message-prompt').count(), 0)
    assert.ok((await listState()).ids.length <= WINDOW)
  })

  it('shows pushes that overtook each other, and one never pushed, once and in order', async () => {
    const received = () => page.evaluate(() => window.__openConversationReceived)
    await page.evaluate(() => {
      window.__openConversationReceived = []
      window.__quilloChat.imService.on('messageReceived', (records) => window.__openConversationReceived.push(...records.map((record) => record.messageID)))
    })
    // The next message's push goes out after the push that follows it.
    await standin.chat.misroutePush(me, 'reorder', 'MESSAGE_RECEIVED')
    const sent = [await inject('先发的一条'), await inject('后发的一条')]
    // The next message's push never goes out: the client finds the gap and fetches it.
    await standin.chat.misroutePush(me, 'withhold', 'MESSAGE_RECEIVED')
    sent.push(await inject('没有推送的一条'), await inject('补上之后的一条'))
    await eventually(received, (ids) => sent.every((id) => ids.includes(id)), 'every message received', { timeout: 20_000 })
    await eventually(() => inSight(sent.at(-1)), Boolean, 'the last message in sight')
    const { ids } = await listState()
    assert.deepEqual(
      ids.filter((id) => sent.includes(id)),
      sent,
    )
    assert.deepEqual(
      (await received()).filter((id) => sent.includes(id)),
      sent,
    )
  })
})
