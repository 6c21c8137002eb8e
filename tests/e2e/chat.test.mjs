// The chat client in Chromium against the stand-in's chat service: accounts A ("demo")
// and B ("demo2"), each in a shell of its own with its own data folders, sign in through
// the sign-in view; the workspace then signs the chat client in with the signature the
// marketplace issued. The suite drives the chat client itself through its test hook. The
// service is steered only through its admin API.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { publicKeyBase64 } from '../../standin/crypto.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, signedInShell, suiteStandin } from './marketplace.mjs'

const KICKED_REASON = '你的账号已在其他设备登录，当前设备已下线'
const REVOKE_TOO_LATE = { code: 20016, message: '消息撤回超过了时间限制（默认2分钟）' }
const REVOKE_WINDOW_MS = 120_000
const SIG_TTL_MS = settingsFromEnv().chatSigTtlMs
const NOTICE_SCHEMA = 'sarvon.biz.notice.v1'

// Records what the page's chat client reports, in the page: the records it received and
// updated (kept whole, the read receipts need their SDK messages), the unread counts and
// the kick-outs; the messages this page sent, by id.
function watchChat() {
  const log = { received: [], updated: [], unread: [], kicked: [], sent: new Map() }
  const { imService } = window.__quilloChat
  imService.on('messageReceived', (records) => log.received.push(...records))
  imService.on('messageUpdated', (records) => log.updated.push(...records))
  imService.on('totalUnreadChanged', (count) => log.unread.push(count))
  window.addEventListener('zq:im-kicked', (event) => log.kicked.push(event.detail))
  window.__chatLog = log
}

// A negative check's positive sign: a request of `client` answered by the service on the
// client's socket, which carries every push the service sent before the answer.
function answered(client, peer) {
  return client.page.evaluate((peer) => window.__quilloChat.imService.getMessageList(`C2C${peer}`).then(() => true), peer)
}

// The log in a form that crosses into the test.
function chatLog(client) {
  return client.page.evaluate(() => {
    const brief = ({ messageID, conversationID, from, isSelf, text, isPeerRead, isRevoked, isPlatformNotice }) => ({
      messageID,
      conversationID,
      from,
      isSelf,
      text,
      isPeerRead,
      isRevoked,
      isPlatformNotice,
    })
    const { received, updated, unread, kicked } = window.__chatLog
    const { imService } = window.__quilloChat
    return { received: received.map(brief), updated: updated.map(brief), unread, kicked, loggedIn: imService.isLoggedIn }
  })
}

// Sends from the page's chat client; answers the service's message id.
function sendFrom(client, to, payload, { type = 'text', needReadReceipt = false } = {}) {
  return client.page.evaluate(
    async ([to, payload, type, needReadReceipt]) => {
      const tim = window.__quilloChat.imService.getTimInstance()
      const create = type === 'custom' ? tim.createCustomMessage : tim.createTextMessage
      const { message } = (await tim.sendMessage(create({ to, conversationType: 'C2C', payload, needReadReceipt }))).data
      window.__chatLog.sent.set(message.ID, message)
      return message.ID
    },
    [to, payload, type, needReadReceipt],
  )
}

// Answers {ok} or the SDK layer's {code, message}.
function revokeFrom(client, messageID) {
  return client.page.evaluate(async (id) => {
    try {
      await window.__quilloChat.imService.getTimInstance().revokeMessage(window.__chatLog.sent.get(id))
      return { ok: true }
    } catch (error) {
      return { code: error.code, message: error.message }
    }
  }, messageID)
}

describe('chat between two clients in Chromium against the stand-in', { timeout: scaled(120_000) }, () => {
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const shells = []
  let standin
  let a
  let b
  let signedIn // how the chat sign-in of A and B went

  // A shell of its own, signed in as `username` through the sign-in view, on the workspace
  // once it has signed the chat client in; the chat configuration the page took from the
  // server, and the account's chat id as the marketplace holds it.
  async function startClient(username) {
    const { shell, page } = await signedInShell(shells, { username, password: settings.demoPassword, chat: true })
    await page.waitForFunction(() => window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    await page.evaluate(watchChat)
    const config = await page.evaluate(() => window.__quilloChat.chatBootstrapConfig())
    const { accounts } = await standin.state()
    return { shell, page, userId: accounts.find((account) => account.username === username).imUserId, config }
  }

  // How the chat sign-in went: the client's own account, and the service holding it online.
  async function chatSignedIn(client) {
    const state = await client.page.evaluate(() => {
      const { imService } = window.__quilloChat
      return { loggedIn: imService.isLoggedIn, ready: imService.sdkReady, userId: imService.getLoginUserId() }
    })
    const { online } = (await standin.state()).chat
    return { signedIn: online.includes(state.userId), ...state }
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    ;[a, b] = await Promise.all([startClient('demo'), startClient('demo2')])
    const baked = await a.page.evaluate(() => window.__quilloSpine.runtimeConfig().rsaPublicKeyBase64)
    assert.equal(
      baked,
      publicKeyBase64(readFileSync(settings.privateKeyPath, 'utf8')),
      'the shell carries another public key than the stand-in holds: rebuild after scripts/standin --prepare',
    )
    // Every test needs both signed in: the first test checks how it went.
    signedIn = await Promise.all([chatSignedIn(a), chatSignedIn(b)])
  })
  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t)
  })
  after(async () => {
    await Promise.all(shells.map((shell) => shell.stop()))
    // The clock and the chat state go back for the suites after this one.
    await closeStandin(standin)
  })

  it('signs both accounts in with the marketplace signature, to ready', async () => {
    assert.notEqual(a.userId, b.userId)
    assert.equal(a.config.imSdkAppId, 1400000001)
    const [signedA, signedB] = signedIn
    assert.deepEqual(signedA, { signedIn: true, loggedIn: true, ready: true, userId: a.userId })
    assert.deepEqual(signedB, { signedIn: true, loggedIn: true, ready: true, userId: b.userId })
  })

  it('delivers A’s text to B once and counts it unread', async () => {
    const id = await sendFrom(a, b.userId, { text: '你好，B' }, { needReadReceipt: true })
    await eventually(
      () => chatLog(b),
      (log) => log.received.length > 0,
      'B to receive the text',
    )
    await answered(b, a.userId)
    const log = await chatLog(b)
    assert.deepEqual(log.received, [
      {
        messageID: id,
        conversationID: `C2C${a.userId}`,
        from: a.userId,
        isSelf: false,
        text: '你好，B',
        isPeerRead: false,
        isRevoked: false,
        isPlatformNotice: false,
      },
    ])
    assert.equal(log.unread.at(-1), 1)
    assert.equal(await b.page.evaluate(() => window.__quilloChat.imService.getTotalUnreadCount()), 1)
    assert.deepEqual((await chatLog(a)).received, [])
  })

  it('shows A the text read once B sends the receipt and marks the conversation read', async () => {
    const id = await sendFrom(a, b.userId, { text: '看到了吗' }, { needReadReceipt: true })
    await eventually(
      () => chatLog(b),
      (log) => log.received.some((record) => record.messageID === id),
      'B to receive the text to read',
    )
    const peerReads = (log) => log.updated.filter((record) => record.messageID === id && record.isPeerRead)
    await b.page.evaluate(async (peer) => {
      const { imService } = window.__quilloChat
      await imService.sendReadReceiptsNow({
        isReadStatusEnabled: true,
        currentConversationId: `C2C${peer}`,
        getMessages: () => window.__chatLog.received.map((record) => record.sdkMessage),
      })
    }, a.userId)
    // The receipt alone makes it read for A.
    await eventually(
      () => chatLog(a),
      (log) => peerReads(log).length > 0,
      'A to see the text read',
    )

    await b.page.evaluate((peer) => window.__quilloChat.imService.markConversationAsRead(`C2C${peer}`), a.userId)
    await eventually(
      () => chatLog(b),
      (log) => log.unread.at(-1) === 0,
      'B’s unread count to drop to 0',
    )
    assert.equal(await b.page.evaluate(() => window.__quilloChat.imService.getTotalUnreadCount()), 0)
    await answered(a, b.userId)
    assert.equal(peerReads(await chatLog(a)).length, 1, 'reading it twice told A twice')
  })

  it('revokes within the window on both sides, and after it the service refuses with its text', async () => {
    const id = await sendFrom(a, b.userId, { text: '发错了' })
    await eventually(
      () => chatLog(b),
      (log) => log.received.some((record) => record.messageID === id),
      'B to receive the text to revoke',
    )
    assert.deepEqual(await revokeFrom(a, id), { ok: true })
    const revoked = (log) => log.updated.find((record) => record.messageID === id && record.isRevoked)
    const [onA, onB] = await Promise.all([a, b].map((client) => eventually(() => chatLog(client), revoked, 'the revoke on both sides').then(revoked)))
    assert.equal(onA.text, '您撤回了一条消息')
    assert.equal(onB.text, '对方撤回了一条消息')
    const history = await b.page.evaluate(async (peer) => {
      const { list } = await window.__quilloChat.imService.getMessageList(`C2C${peer}`)
      return list.map(({ messageID, isRevoked }) => ({ messageID, isRevoked }))
    }, a.userId)
    assert.deepEqual(
      history.find((record) => record.messageID === id),
      { messageID: id, isRevoked: true },
    )

    const late = await sendFrom(a, b.userId, { text: '这条撤不回' })
    await eventually(
      () => chatLog(b),
      (log) => log.received.some((record) => record.messageID === late),
      'B to receive the late text',
    )
    await standin.shiftClock(REVOKE_WINDOW_MS + 1000)
    assert.deepEqual(await revokeFrom(a, late), REVOKE_TOO_LATE)
    await answered(b, a.userId)
    assert.equal((await chatLog(b)).updated.filter((record) => record.messageID === late).length, 0)
  })

  it('counts a notice from the notice sender as one platform notice, and the same schema from B as a message', async () => {
    const sender = a.config.businessNoticeSender
    assert.ok(sender && sender !== b.userId, JSON.stringify(a.config))
    const notice = JSON.stringify({ schema: NOTICE_SCHEMA, title: '审核通过', content: '你的资料已通过审核', targetType: 'PROVIDER_ORDER_HALL' })
    const before = (await chatLog(a)).received.length
    await standin.chat.inject(sender, { to: a.userId, conversationType: 'C2C', type: 'TIMCustomElem', payload: { data: notice, description: '系统通知' } })
    const forged = await sendFrom(b, a.userId, { data: notice, description: '系统通知' }, { type: 'custom' })
    await eventually(
      () => chatLog(a),
      (log) => log.received.length >= before + 2,
      'A to receive the notice and the forged one',
    )
    await answered(a, b.userId)
    const fresh = (await chatLog(a)).received.slice(before)
    assert.equal(fresh.length, 2, JSON.stringify(fresh))
    const notices = fresh.filter((record) => record.isPlatformNotice)
    assert.deepEqual(
      notices.map(({ from, conversationID }) => ({ from, conversationID })),
      [{ from: sender, conversationID: `C2C${sender}` }],
    )
    const ordinary = fresh.find((record) => record.messageID === forged)
    assert.deepEqual([ordinary.isPlatformNotice, ordinary.from, ordinary.text], [false, b.userId, '系统通知'])
  })

  it('renews expired signatures through the marketplace and signs both clients in again', async () => {
    const storedSig = (client) => client.page.evaluate(() => window.__quilloApi.storage.get('user_sig'))
    const before = await Promise.all([storedSig(a), storedSig(b)])
    await standin.resetStats()
    await standin.shiftClock(SIG_TTL_MS)
    for (const [client, old] of [
      [a, before[0]],
      [b, before[1]],
    ]) {
      // A request's token refresh can store the new signature before the chat hears of the
      // expiry: done once the chat session signed in with the stored one.
      await eventually(
        () =>
          client.page.evaluate(() => {
            const { imService } = window.__quilloChat
            const sig = window.__quilloApi.storage.get('user_sig')
            return { sig, renewing: imService.renewingUserSig !== null, loggedIn: imService.isLoggedIn, signedInWith: imService.loginUserSig === sig }
          }),
        (state) => state.sig !== old && !state.renewing && state.loggedIn && state.signedInWith,
        'the renewed signature and the sign-in with it',
      )
    }
    assert.equal((await standin.stats()).refreshes, 2)
    for (const client of [a, b]) assert.deepEqual((await chatLog(client)).kicked, [])
    // Signed in again with the new signature: a request of the session goes through.
    const id = await sendFrom(b, a.userId, { text: '续期之后' })
    await eventually(
      () => chatLog(a),
      (log) => log.received.some((record) => record.messageID === id),
      'A to receive a text after the renewal',
    )
  })

  it('ends A’s first sign-in with the kick-out text when A signs in on another device', async () => {
    const other = await startClient('demo')
    assert.equal((await chatSignedIn(other)).signedIn, true)
    const log = await eventually(
      () => chatLog(a),
      (log) => log.kicked.length > 0,
      'the kick-out on A’s first client',
    )
    assert.deepEqual(log.kicked, [{ reason: KICKED_REASON }])
    assert.equal(log.loggedIn, false)
    // B's texts go to where A is signed in now.
    const before = (await chatLog(a)).received.length
    const id = await sendFrom(b, a.userId, { text: '发到新设备' })
    await eventually(
      () => chatLog(other),
      (log) => log.received.some((record) => record.messageID === id),
      'the new device to receive B’s text',
    )
    assert.equal((await chatLog(a)).received.length, before)
    assert.deepEqual((await chatLog(other)).kicked, [])
  })
})
