// The chat link against a broken chat service, in Chromium: A ("demo") on a page clock
// that stands still until the test moves it, B ("demo2") on real time. A link that goes
// silent without a close is found by the heartbeat and replaced; a service that drops every
// login it accepts is met with growing waits. The service is steered through its admin API.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, signedInShell, suiteStandin } from './marketplace.mjs'

// The SDK layer's defaults (frontend/session/chat/sdk/index.js).
const HEARTBEAT = { intervalMs: 20_000, deadlineMs: 10_000 }
const FIRST_WAIT_MS = 500 // the shortest first reconnect wait; each later one at least doubles
const WINDOW_MS = 30_000

// On A's page: the messages received, and when (page time) the link was lost and ready again.
function watchLink() {
  const { imService } = window.__quilloChat
  const tim = imService.getTimInstance()
  const log = { received: [], lost: [], ready: [] }
  imService.on('messageReceived', (records) => log.received.push(...records.map((record) => ({ messageID: record.messageID, text: record.text }))))
  tim.on('SDK_READY', () => log.ready.push(Date.now()))
  tim.on('NET_STATE_CHANGE', (event) => event.data?.state === 'connecting' && log.lost.push(Date.now()))
  window.__linkLog = log
}

const linkLog = (client) => client.page.evaluate(() => ({ ...window.__linkLog, now: Date.now() }))
const rows = (client) => client.page.evaluate(() => window.__quilloConversations.store.conversations.value.map((record) => record.id))

function sendText(client, to, text) {
  return client.page.evaluate(
    async ([to, text]) => {
      const tim = window.__quilloChat.imService.getTimInstance()
      return (await tim.sendMessage(tim.createTextMessage({ to, conversationType: 'C2C', payload: { text } }))).data.message.ID
    },
    [to, text],
  )
}

describe('the chat link against a broken service', { timeout: scaled(180_000) }, () => {
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const shells = []
  let standin
  let a
  let b

  async function startClient(username) {
    const { shell, page } = await signedInShell(shells, { username, password: settings.demoPassword, chat: true })
    await page.waitForFunction(() => window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    const { accounts } = await standin.state()
    return { shell, page, userId: accounts.find((account) => account.username === username).imUserId }
  }
  const logins = async () => (await standin.state()).chat.logins[a.userId] ?? 0

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    ;[a, b] = await Promise.all([startClient('demo'), startClient('demo2')])
    await a.page.evaluate(watchLink)
    // A row for B in A's list, on real time.
    const first = await sendText(b, a.userId, '先打个招呼')
    await eventually(
      () => linkLog(a),
      (log) => log.received.some((record) => record.messageID === first),
      'A to receive B’s first text',
    )
    await eventually(
      () => rows(a),
      (ids) => ids.includes(`C2C${b.userId}`),
      'B’s row in A’s list',
    )
    // From here A's timers run only as the test moves its clock. A fresh link, so that its
    // timers are on that clock too.
    await a.page.clock.install()
    await a.page.clock.pauseAt(Date.now() + 1000)
    await standin.chat.drop(a.userId)
    await eventually(
      () => linkLog(a),
      (log) => log.lost.length === 1,
      'A to notice the dropped socket',
    )
    await a.page.clock.runFor(1000)
    await eventually(
      () => linkLog(a),
      (log) => log.ready.length === 1,
      'A back on a fresh link',
    )
  })
  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t)
  })
  after(async () => {
    await standin?.chat.setRules({ dropLogins: false }).catch(() => {})
    await Promise.all(shells.map((shell) => shell.stop()))
    await closeStandin(standin)
  })

  it('replaces a link gone silent within the heartbeat’s deadline, delivers what came meanwhile once and keeps the list', async () => {
    const before = await logins()
    const listed = await rows(a)
    const silencedAt = (await linkLog(a)).now
    assert.deepEqual(await standin.chat.silence(a.userId), { silenced: true })
    const meanwhile = await sendText(b, a.userId, '你还在吗')
    // A list read on the dead link fails; the rows stay.
    await a.page.evaluate(() => {
      window.__syncRead = window.__quilloConversations.store.fullSync().then(() => true)
    })
    await a.page.clock.runFor(HEARTBEAT.intervalMs)
    assert.equal((await linkLog(a)).lost.length, 1, 'the link was given up before its ping’s deadline')
    await a.page.clock.runFor(HEARTBEAT.deadlineMs)
    assert.equal((await linkLog(a)).lost.length, 2, 'the link was kept past its ping’s deadline')
    assert.equal(await a.page.evaluate(() => window.__syncRead), true)
    assert.deepEqual(await rows(a), listed)
    // The first reconnect waits at most 2 s.
    await a.page.clock.runFor(2000)
    const log = await eventually(
      () => linkLog(a),
      (log) => log.ready.length === 2,
      'A back on a new link',
    )
    assert.ok(log.ready[1] - silencedAt <= HEARTBEAT.intervalMs + HEARTBEAT.deadlineMs + 2000, `back after ${log.ready[1] - silencedAt} ms`)
    assert.equal(await logins(), before + 1)
    await eventually(
      () => linkLog(a),
      (log) => log.received.some((record) => record.messageID === meanwhile),
      'A to receive the text sent meanwhile',
    )
    // Answered on the new link: every push before it has arrived.
    await a.page.evaluate((peer) => window.__quilloChat.imService.getMessageList(`C2C${peer}`), b.userId)
    assert.deepEqual(
      (await linkLog(a)).received.filter((record) => record.messageID === meanwhile),
      [{ messageID: meanwhile, text: '你还在吗' }],
    )
    assert.deepEqual(await rows(a), listed)
  })

  it('keeps a link whose pings are answered, then waits longer after each login the service drops: a handful in 30 s', async () => {
    // Half a minute up, a second at a time so that each pong comes before the next move:
    // the link stays and counts as stable, so the waits start over from the first.
    const up = await linkLog(a)
    const beforeUp = await logins()
    for (let moved = 0; moved <= WINDOW_MS; moved += 1000) await a.page.clock.runFor(1000)
    assert.equal((await linkLog(a)).lost.length, up.lost.length, 'a link with answered pings was dropped')
    assert.equal(await logins(), beforeUp)

    await standin.chat.setRules({ dropLogins: true })
    const before = await logins()
    const start = await linkLog(a)
    await standin.chat.drop(a.userId)
    // Settled: each login the service took has been dropped, and the next waits on A's clock.
    const settled = async () =>
      eventually(
        async () => ({ log: await linkLog(a), taken: (await logins()) - before }),
        ({ log, taken }) => log.lost.length - start.lost.length === taken + 1 && log.ready.length - start.ready.length === taken,
        'the dropped login and the next wait',
      )
    let state = await settled()
    const droppedAt = state.log.lost.at(-1)
    for (let moved = 0; moved < WINDOW_MS; moved += 100) {
      await a.page.clock.runFor(100)
      state = await settled()
    }
    const { log, taken } = state
    const lost = log.lost.slice(start.lost.length)
    const ready = log.ready.slice(start.ready.length)
    assert.ok(lost[0] === droppedAt)
    // Each wait from a drop to the next login at least doubles: 0.5, 1, 2, 4, 8 s ...
    const waits = ready.map((at, i) => at - lost[i])
    waits.forEach((wait, i) => assert.ok(wait >= FIRST_WAIT_MS * 2 ** i, `wait ${i + 1}: ${wait} ms in ${waits}`))
    assert.ok(taken >= 4 && taken <= 6, `${taken} logins in 30 s`)

    // A service that keeps the login again: back, and no more logins.
    await standin.chat.setRules({ dropLogins: false })
    const ceiling = FIRST_WAIT_MS * 2 ** (taken + 1)
    for (let moved = 0; moved <= ceiling && (await linkLog(a)).ready.length === log.ready.length; moved += 500) await a.page.clock.runFor(500)
    await eventually(
      () => linkLog(a),
      (next) => next.ready.length === log.ready.length + 1,
      'A back once the service keeps its login',
    )
    assert.equal(await logins(), before + taken + 1)
  })
})
