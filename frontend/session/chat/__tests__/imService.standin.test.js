// @vitest-environment node
// Two chat clients, two accounts, against the in-process stand-in: sign-in to ready, a
// text from A reaching B once, and a signature renewal that keeps A signed in.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { useChatStandin } from './chatStandin.js'

const env = useChatStandin()

beforeEach(() => env.admin.chat.addUsers([{ userID: 'alice' }, { userID: 'bob' }]))

// One window's chat client with its own stored credentials.
async function client(userID, { sigTtlSeconds, renew } = {}) {
  const store = new Map()
  const received = []
  const kicked = []
  const im = env.chatClient({
    storage: { get: (key) => store.get(key) ?? null },
    renewSessionCredentials: renew ? () => renew(store) : async () => false,
    raiseEvent: (name, detail) => kicked.push({ name, detail }),
  })
  im.on('messageReceived', (records) => received.push(...records))
  const { userSig } = await env.admin.chat.sig(userID, sigTtlSeconds)
  store.set('user_sig', userSig)
  store.set('im_user_id', userID)
  store.set('refresh_token', 'refresh')
  const entry = { im, store, received, kicked }
  entry.signedIn = await im.login(userID, userSig)
  return entry
}

async function sendText(from, to, text) {
  const tim = from.im.getTimInstance()
  const message = tim.createTextMessage({ to, conversationType: 'C2C', payload: { text } })
  return (await tim.sendMessage(message)).data.message
}

describe('chat client against the stand-in', () => {
  it('signs two accounts in to ready, and B hears A’s text once', async () => {
    const alice = await client('alice')
    const bob = await client('bob')
    for (const { im, signedIn } of [alice, bob]) expect([signedIn, im.isLoggedIn, im.sdkReady]).toEqual([true, true, true])
    expect(alice.im.getTimInstance()).not.toBe(bob.im.getTimInstance())

    const sent = await sendText(alice, 'bob', 'hello bob')
    await expect.poll(() => bob.received.length).toBe(1)
    expect(bob.received[0]).toMatchObject({ messageID: sent.ID, conversationID: 'C2Calice', from: 'alice', isSelf: false, text: 'hello bob' })
    expect(alice.received).toEqual([])

    const history = await bob.im.getMessageList('C2Calice')
    expect(history.ok).toBe(true)
    expect(history.list.map((record) => record.text)).toEqual(['hello bob'])
    expect((await bob.im.getConversationList()).list.map((record) => [record.id, record.unread])).toEqual([['C2Calice', 1]])

    // A's next text comes after anything more of the first: B heard that one once.
    const next = await sendText(alice, 'bob', 'and again')
    await expect.poll(() => bob.received.at(-1)?.messageID).toBe(next.ID)
    expect(bob.received.map((record) => record.messageID)).toEqual([sent.ID, next.ID])
  })

  it('renews an expired signature, signs in again and keeps receiving', async () => {
    let renewals = 0
    const alice = await client('alice', {
      sigTtlSeconds: 60,
      renew: async (store) => {
        renewals += 1
        store.set('user_sig', (await env.admin.chat.sig('alice')).userSig)
        return true
      },
    })
    const bob = await client('bob')
    await env.admin.shiftClock(61_000)
    // The service finds the expiry at A's next call: refused, SIG_EXPIRED pushed first.
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    expect(await alice.im.getConversationList()).toEqual({ ok: false, list: [], nextCursor: '', finished: true })
    warn.mockRestore()
    await expect.poll(() => renewals, { timeout: 3000 }).toBe(1)
    await expect.poll(() => alice.im.renewingUserSig, { timeout: 3000 }).toBeNull()
    expect([alice.im.isLoggedIn, alice.kicked]).toEqual([true, []])
    const sent = await sendText(bob, 'alice', 'after renewal')
    await expect.poll(() => alice.received.map((record) => record.messageID), { timeout: 3000 }).toContain(sent.ID)
    expect((await alice.im.getConversationList()).list.map((record) => record.id)).toEqual(['C2Cbob'])
  })

  it('a second sign-in of the same account elsewhere ends the first with the kick-out text', async () => {
    const first = await client('alice')
    await client('alice')
    await expect.poll(() => first.kicked).toEqual([{ name: 'zq:im-kicked', detail: { reason: '你的账号已在其他设备登录，当前设备已下线' } }])
    expect(first.im.isLoggedIn).toBe(false)
  })
})
