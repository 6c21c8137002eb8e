// @vitest-environment node
// The chat SDK layer against the in-process stand-in: its reply convention, delivery
// between two clients, kick-out, uploads, and the reconnect that loses and repeats nothing.
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { WebSocket, useStandin } from '../../../../test/standin.js'
import { ChatSdkError, EVENT, TYPES, createChatSdk } from '../index.js'
import uploadPlugin from '../uploadPlugin.js'

const env = useStandin()
let socketUrl
const clients = []

beforeAll(() => {
  socketUrl = `${env.standin.origin.replace(/^http/, 'ws')}/im/socket`
})
beforeEach(async () => {
  await env.admin.chat.addUsers([{ userID: 'alice' }, { userID: 'bob' }])
})
afterEach(async () => {
  for (const client of clients.splice(0)) await client.sdk.logout()
})

// A signed-in layer with every event it emitted, in order.
async function client(userID, options = {}, sigTtlSeconds = undefined) {
  const sdk = createChatSdk({ SDKAppID: 1400000001, socketUrl, WebSocket, ...options })
  const events = []
  for (const name of Object.values(EVENT)) sdk.on(name, (event) => events.push(event))
  const entry = { sdk, events, of: (name) => events.filter((e) => e.name === name) }
  clients.push(entry)
  const { userSig } = await env.admin.chat.sig(userID, sigTtlSeconds)
  entry.login = await sdk.login({ userID, userSig })
  return entry
}

const textTo = (sdk, to, text) => sdk.createTextMessage({ to, conversationType: TYPES.CONV_C2C, payload: { text } })

describe('chat SDK layer', () => {
  it('resolves {code: 0, data} and rejects {code, message, data?}', async () => {
    const alice = await client('alice')
    expect(alice.login).toEqual({ code: 0, data: { repeatLogin: false } })
    expect(alice.of(EVENT.SDK_READY)).toHaveLength(1)
    expect(alice.of(EVENT.CONVERSATION_LIST_UPDATED)[0]).toMatchObject({ data: [], isSyncCompleted: true })

    const stray = textTo(alice.sdk, 'nobody', 'hello?')
    const refusal = await alice.sdk.sendMessage(stray).catch((error) => error)
    expect(refusal).toBeInstanceOf(ChatSdkError)
    expect(refusal).toMatchObject({ code: 20003, message: '对方账号不存在', data: { message: stray } })
    expect(stray.status).toBe('fail')
    await expect(alice.sdk.getGroupProfile('missing')).rejects.toMatchObject({ code: 10010 })

    const outside = createChatSdk({ SDKAppID: 1, socketUrl, WebSocket })
    await expect(outside.getConversationList()).rejects.toMatchObject({ code: 6014 })
    await expect(outside.login({ userID: 'alice', userSig: 'forged.sig' })).rejects.toMatchObject({ code: 70003 })
    await expect(outside.login({ userID: ' ', userSig: 'x' })).rejects.toMatchObject({ code: 2803 })
    await expect(createChatSdk({ socketUrl: 'http://127.0.0.1:1/', WebSocket }).login({ userID: 'a', userSig: 'b' })).rejects.toMatchObject({ code: 2810 })
  })

  it('carries a text from A to B once, and keeps one object per message', async () => {
    const alice = await client('alice')
    const bob = await client('bob')
    const message = textTo(alice.sdk, 'bob', 'hi bob')
    expect(message.status).toBe('unSend')
    const sent = await alice.sdk.sendMessage(message)
    expect(sent.data.message).toBe(message)
    expect(message).toMatchObject({ status: 'success', from: 'alice', flow: 'out', conversationID: 'C2Cbob' })
    await expect.poll(() => bob.of(EVENT.MESSAGE_RECEIVED).length).toBe(1)
    const received = bob.of(EVENT.MESSAGE_RECEIVED)[0].data[0]
    expect(received).toMatchObject({ ID: message.ID, from: 'alice', flow: 'in', conversationID: 'C2Calice', payload: { text: 'hi bob' } })
    await expect.poll(() => bob.of(EVENT.TOTAL_UNREAD_MESSAGE_COUNT_UPDATED).at(-1)?.data).toBe(1)
    expect(bob.sdk.findMessage(message.ID)).toBe(received)

    await alice.sdk.revokeMessage(message)
    await expect.poll(() => received.isRevoked).toBe(true)
    expect(bob.of(EVENT.MESSAGE_REVOKED)[0].data[0]).toBe(received)
  })

  it('shapes positional and message arguments for the service: groups, receipts, merged records', async () => {
    await env.admin.chat.createGroup({ groupID: 'g', ownerID: 'alice', type: 'Public', memberList: [{ userID: 'bob' }] })
    const alice = await client('alice')
    const bob = await client('bob')
    expect((await bob.sdk.getConversationProfile('GROUPg')).data.conversation.groupProfile).toMatchObject({ groupID: 'g', memberCount: 2 })
    const atAll = bob.sdk.createTextAtMessage({ to: 'g', conversationType: TYPES.CONV_GROUP, payload: { text: 'hey all', atUserList: [TYPES.MSG_AT_ALL] } })
    await expect(bob.sdk.sendMessage(atAll)).rejects.toMatchObject({ code: 10007, data: { message: atAll } })

    const ask = alice.sdk.createTextMessage({ to: 'g', conversationType: TYPES.CONV_GROUP, payload: { text: 'read?' }, needReadReceipt: true })
    await alice.sdk.sendMessage(ask)
    await expect.poll(() => bob.of(EVENT.MESSAGE_RECEIVED).some((e) => e.data[0].ID === ask.ID)).toBe(true)
    await bob.sdk.sendMessageReadReceipt([bob.sdk.findMessage(ask.ID)])
    await expect.poll(() => alice.of(EVENT.MESSAGE_READ_RECEIPT_RECEIVED)[0]?.data).toEqual([{ groupID: 'g', messageID: ask.ID, readCount: 1, unreadCount: 0 }])
    expect((await alice.sdk.getMessageReadReceiptList([ask])).data.messageList[0].readReceiptInfo).toMatchObject({ readCount: 1, unreadCount: 0 })

    const merged = bob.sdk.createMergerMessage({
      to: 'alice',
      conversationType: TYPES.CONV_C2C,
      payload: { messageList: [bob.sdk.findMessage(ask.ID)], title: '群聊记录', abstractList: ['alice: read?'] },
    })
    await bob.sdk.sendMessage(merged)
    await expect.poll(() => alice.sdk.findMessage(merged.ID)?.type).toBe(TYPES.MSG_MERGER)
    const records = await alice.sdk.downloadMergerMessage(alice.sdk.findMessage(merged.ID))
    expect(records.data.messageList.map((m) => [m.from, m.payload.text])).toEqual([['alice', 'read?']])

    await bob.sdk.quitGroup('g')
    await expect(bob.sdk.getGroupMemberList({ groupID: 'g', count: 10, offset: 0 })).rejects.toMatchObject({ code: 10007 })
    expect((await alice.sdk.getGroupMemberList({ groupID: 'g', count: 10, offset: 0 })).data.memberList.map((m) => [m.userID, m.role])).toEqual([
      ['alice', 'Owner'],
    ])
  })

  it('keeps a merged record to itself: its messages never replace or stand for delivered ones', async () => {
    const alice = await client('alice')
    const bob = await client('bob')
    const real = textTo(alice.sdk, 'bob', 'the real words')
    await alice.sdk.sendMessage(real)
    await expect.poll(() => bob.sdk.findMessage(real.ID)?.payload?.text).toBe('the real words')
    const delivered = bob.sdk.findMessage(real.ID)
    // The sender chooses every field of the record's messages, ids included.
    const planted = [
      { ID: real.ID, from: 'admin', nick: 'staff', time: 1, type: TYPES.MSG_TEXT, payload: { text: 'planted words' } },
      { ID: 'made-up', from: 'admin', nick: 'staff', time: 1, type: TYPES.MSG_TEXT, payload: { text: 'refund approved' } },
    ]
    const record = alice.sdk.createMergerMessage({ to: 'bob', conversationType: TYPES.CONV_C2C, payload: { messageList: planted, title: '聊天记录' } })
    await alice.sdk.sendMessage(record)
    await expect.poll(() => bob.sdk.findMessage(record.ID)?.type).toBe(TYPES.MSG_MERGER)
    const inner = await bob.sdk.downloadMergerMessage(bob.sdk.findMessage(record.ID))
    expect(inner.data.messageList.map((m) => m.payload.text)).toEqual(['planted words', 'refund approved'])
    expect(bob.sdk.findMessage(real.ID)).toBe(delivered)
    expect(delivered.payload.text).toBe('the real words')
    expect(bob.sdk.findMessage('made-up')).toBeNull()
  })

  it('emits KICKED_OUT then SDK_NOT_READY when the same user signs in elsewhere, and stays out', async () => {
    // A reconnect is only ever scheduled with a wait drawn here: the kick-out drew none.
    let reconnects = 0
    const random = () => (reconnects++, 0.5)
    const first = await client('alice', { backoff: { baseMs: 10, maxMs: 20 }, random })
    await client('alice')
    await expect.poll(() => first.events.map((e) => e.name).slice(-2)).toEqual([EVENT.KICKED_OUT, EVENT.SDK_NOT_READY])
    expect((await env.admin.chat.state()).online).toEqual(['alice'])
    expect(reconnects).toBe(0)
    expect(first.of(EVENT.SDK_READY)).toHaveLength(1)
  })

  it.each([
    ['back after the sends', { baseMs: 400, maxMs: 800 }],
    ['back while the sends go on', { baseMs: 5, maxMs: 10 }],
  ])('after a dropped socket signs in again, replays each missed message once and in order, and is ready again (%s)', async (_, backoff) => {
    const alice = await client('alice', { backoff })
    const bob = await client('bob')
    await bob.sdk.sendMessage(textTo(bob.sdk, 'alice', 'before'))
    await expect.poll(() => alice.of(EVENT.MESSAGE_RECEIVED).length).toBe(1)
    await env.admin.chat.drop('alice')
    const sent = []
    for (let i = 0; i < 500; i++) sent.push((await bob.sdk.sendMessage(textTo(bob.sdk, 'alice', `n${i}`))).data.message.ID)
    await expect.poll(() => alice.of(EVENT.SDK_READY).length, { timeout: 5000 }).toBe(2)
    // The reconnect may land while the sends go on: replayed and live ones still come in order.
    sent.push((await bob.sdk.sendMessage(textTo(bob.sdk, 'alice', 'after'))).data.message.ID)
    await expect.poll(() => alice.of(EVENT.MESSAGE_RECEIVED).flatMap((e) => e.data).length).toBe(502)
    const ids = alice.of(EVENT.MESSAGE_RECEIVED).flatMap((e) => e.data.map((m) => m.ID))
    expect(ids.slice(1)).toEqual(sent)
    expect(alice.of(EVENT.SDK_NOT_READY)).toHaveLength(0)
    expect(alice.of(EVENT.TOTAL_UNREAD_MESSAGE_COUNT_UPDATED).at(-1).data).toBe(502)
    // Calls work on the new socket.
    expect((await alice.sdk.getMessageList({ conversationID: 'C2Cbob' })).data.messageList.at(-1).payload.text).toBe('after')
  })

  it.each([
    // A push that overtook the one before it waits for it; one that never comes is fetched.
    ['reordered', 'reorder'],
    ['withheld', 'withhold'],
  ])('shows a %s message once and in its place', async (_, mode) => {
    const alice = await client('alice')
    const bob = await client('bob', { gapHoldMs: 200 })
    await env.admin.chat.misroutePush('bob', mode, EVENT.MESSAGE_RECEIVED)
    const sent = []
    for (const text of ['one', 'two', 'three']) sent.push((await alice.sdk.sendMessage(textTo(alice.sdk, 'bob', text))).data.message.ID)
    const receivedIds = () => bob.of(EVENT.MESSAGE_RECEIVED).flatMap((e) => e.data.map((m) => m.ID))
    await expect.poll(receivedIds, { timeout: 3000 }).toEqual(sent)
    await expect.poll(() => bob.of(EVENT.TOTAL_UNREAD_MESSAGE_COUNT_UPDATED).at(-1)?.data).toBe(3)
    // Nothing more comes of the catch-up.
    sent.push((await alice.sdk.sendMessage(textTo(alice.sdk, 'bob', 'four'))).data.message.ID)
    await expect.poll(receivedIds).toEqual(sent)
  })

  it('reports an expired signature, and a renewed login keeps the session and what came meanwhile', async () => {
    const alice = await client('alice', {}, 60)
    const bob = await client('bob')
    await env.admin.shiftClock(61_000)
    await expect.poll(() => alice.of(EVENT.SIG_EXPIRED).length, { timeout: 3000 }).toBe(1)
    await expect(alice.sdk.getConversationList()).rejects.toMatchObject({ code: 70001 })
    const sent = await bob.sdk.sendMessage(textTo(bob.sdk, 'alice', 'while expired'))
    const { userSig } = await env.admin.chat.sig('alice')
    expect(await alice.sdk.login({ userID: 'alice', userSig })).toEqual({ code: 0, data: { repeatLogin: true } })
    expect(alice.of(EVENT.SDK_NOT_READY)).toHaveLength(0)
    expect(alice.of(EVENT.SDK_READY)).toHaveLength(2)
    expect(alice.of(EVENT.MESSAGE_RECEIVED).map((e) => e.data[0].ID)).toEqual([sent.data.message.ID])
    expect((await alice.sdk.getConversationList()).data.conversationList[0].unreadCount).toBe(1)
  })

  it('uploads media through the plug-in, and the file is served back in ranges', async () => {
    const alice = await client('alice')
    const bare = alice.sdk.createFileMessage({ to: 'bob', conversationType: TYPES.CONV_C2C, payload: { file: new Blob(['x']) } })
    await expect(alice.sdk.sendMessage(bare)).rejects.toMatchObject({ code: 2820 })
    alice.sdk.registerPlugin({ 'tim-upload-plugin': uploadPlugin })
    const bytes = new Uint8Array(1000).map((_, i) => i % 251)
    const file = new File([bytes], 'clip.mp4', { type: 'video/mp4' })
    const message = alice.sdk.createVideoMessage({ to: 'bob', conversationType: TYPES.CONV_C2C, payload: { file } })
    await alice.sdk.sendMessage(message)
    expect(message.payload.videoUrl).toMatch(/\/files\/\d+\/clip\.mp4$/)
    const part = await fetch(message.payload.videoUrl, { headers: { Range: 'bytes=10-19' } })
    expect(part.status).toBe(206)
    expect(part.headers.get('content-range')).toBe('bytes 10-19/1000')
    expect([...new Uint8Array(await part.arrayBuffer())]).toEqual([...bytes.slice(10, 20)])
  })
})
