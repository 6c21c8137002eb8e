// The chat service over real sockets: signatures and sessions, who may do what, delivery,
// history, receipts, revoke and modify, and what a reconnecting client gets back.
import { byteRange } from '../areas/files/transfer.mjs'
import assert from 'node:assert/strict'
import { after, before, beforeEach, describe, it } from 'node:test'
import { mkdtempSync, statSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createChatService } from '../chat/service.mjs'
import { chatSigKey } from '../keys.mjs'
import { settingsFromEnv } from '../settings.mjs'
import { openChat, signInChat } from './chatClient.mjs'
import { CLIENT_ID, bearer, encryptedPost, getJson, signIn, startStandin } from './support.mjs'

const text = (to, body, extra = {}) => ({ message: { to, conversationType: 'C2C', type: 'TIMTextElem', payload: { text: body }, ...extra } })
const groupText = (groupID, body, extra = {}) => ({
  message: { to: groupID, conversationType: 'GROUP', type: 'TIMTextElem', payload: { text: body }, ...extra },
})

describe('chat signature key', () => {
  it('comes from the environment or a private file beside the RSA key, and never shows in a message', () => {
    const dir = mkdtempSync(join(tmpdir(), 'chat-key-'))
    const settings = settingsFromEnv({ QUILLO_STANDIN_PRIVATE_KEY: join(dir, 'rsa.pem') })
    assert.equal(settings.chatSigKeyPath, join(dir, 'chat-sig.key'))
    const made = chatSigKey(settings)
    assert.equal(made.length, 32)
    assert.equal(statSync(settings.chatSigKeyPath).mode & 0o777, 0o600)
    assert.deepEqual(chatSigKey(settings), made)

    const given = 'k'.repeat(40)
    assert.deepEqual(chatSigKey(settingsFromEnv({ QUILLO_STANDIN_CHAT_SIG_KEY: given })), Buffer.from(given))
    assert.throws(
      () => settingsFromEnv({ QUILLO_STANDIN_CHAT_SIG_KEY: 'too-short-secret' }),
      (error) => error.message.includes('QUILLO_STANDIN_CHAT_SIG_KEY') && !error.message.includes('too-short-secret'),
    )
    const broken = join(dir, 'broken.key')
    writeFileSync(broken, 'AA==\n')
    assert.throws(() => chatSigKey({ chatSigKeyPath: broken }), /malformed/)
  })
})

describe('chat service', () => {
  let served
  let origin
  let admin
  const open = []
  const as = async (userID, extra) => {
    const chat = await signInChat(origin, admin, userID, extra)
    open.push(chat)
    return chat
  }

  before(async () => {
    served = await startStandin()
    origin = served.origin
    admin = served.admin
  })
  beforeEach(async () => {
    for (const chat of open.splice(0)) chat.close()
    await admin.reset()
    await admin.chat.addUsers([
      { userID: 'alice', nick: 'Alice' },
      { userID: 'bob', nick: 'Bob' },
      { userID: 'carol', nick: 'Carol' },
    ])
  })
  after(() => {
    for (const chat of open) chat.close()
    return served.standin.close()
  })

  it('serves its socket and its admin routes to loopback callers only', async () => {
    for (const [method, url] of [
      ['GET', '/im/socket'],
      ['POST', '/__admin/chat/drop'],
      ['POST', '/__admin/chat/sig'],
    ]) {
      const refused = await served.standin.app.inject({
        method,
        url,
        remoteAddress: '203.0.113.9',
        headers: { 'X-Forwarded-For': '127.0.0.1' },
        ...(method === 'POST' ? { payload: { userID: 'alice' } } : {}),
      })
      assert.equal(refused.statusCode, 403, url)
      assert.deepEqual(refused.json(), { code: 403, msg: '仅限本机访问', data: null }, url)
    }
  })

  it('opens sockets for the client own origins and for callers that name none, no others', async () => {
    for (const origin_ of ['app://localhost', 'http://127.0.0.1:5173']) (await openChat(origin, '/im/socket', { origin: origin_ })).close()
    await assert.rejects(openChat(origin, '/im/socket', { origin: 'https://evil.example' }), /403/)
  })

  it('answers a plain request to the socket path with 426', async () => {
    const answer = await getJson(origin, '/im/socket')
    assert.deepEqual([answer.status, answer.headers.get('upgrade'), answer.body], [426, 'websocket', { code: 426, msg: '请以 WebSocket 连接', data: null }])
  })

  it('signs in with the signature the marketplace issues, and answers the chat settings', async () => {
    const credentials = await signIn(origin, 'demo')
    const config = await getJson(origin, '/app/setting/imConfig')
    assert.equal(config.body.code, 200)
    assert.ok(config.body.data.appId > 0)
    assert.deepEqual(Object.keys(config.body.data).sort(), ['appId', 'businessNoticeSender', 'edition', 'serverAdmin'])
    const chat = await openChat(origin)
    open.push(chat)
    const reply = await chat.request('login', { userID: credentials.im_user_id, userSig: credentials.user_sig })
    assert.equal(reply.code, 0)
    assert.equal(reply.data.userID, credentials.im_user_id)
    // A refresh issues a signature of its own, just as good.
    const refreshed = await encryptedPost(origin, '/auth/refresh', { refresh_token: credentials.refresh_token, client_id: CLIENT_ID })
    assert.equal(refreshed.body.data.im_user_id, credentials.im_user_id)
    const again = await openChat(origin)
    open.push(again)
    assert.equal((await again.request('login', { userID: credentials.im_user_id, userSig: refreshed.body.data.user_sig })).code, 0)
  })

  it('refuses signatures that are expired, malformed or not for this user or key', async () => {
    const other = await startStandin()
    const { userSig: foreign } = await other.admin.chat.sig('alice')
    await other.standin.close()
    const { userSig: good } = await admin.chat.sig('alice')
    const { userSig: expired } = await admin.chat.sig('alice', -1)
    const { userSig: bobs } = await admin.chat.sig('bob')
    const [head, mac] = good.split('.')
    const table = [
      ['expired', 'alice', expired, 70001],
      ['empty', 'alice', '  ', 70002],
      ['missing', 'alice', undefined, 70002],
      ['not a signature', 'alice', 'hello', 70003],
      ['another user', 'alice', bobs, 70003],
      ['another key', 'alice', foreign, 70003],
      ['MAC changed', 'alice', `${head}.${mac.slice(0, -2)}AA`, 70003],
      [
        'claims changed',
        'alice',
        `${Buffer.from(JSON.stringify({ ...JSON.parse(Buffer.from(head, 'base64url')), e: 9999999999 })).toString('base64url')}.${mac}`,
        70003,
      ],
      ['overlong', 'alice', `${'a'.repeat(5000)}.${mac}`, 70003],
    ]
    const chat = await openChat(origin)
    open.push(chat)
    for (const [name, userID, userSig, code] of table) {
      const reply = await chat.request('login', { userID, userSig })
      assert.equal(reply.code, code, name)
      assert.ok(reply.message, name)
      assert.ok(!JSON.stringify(reply).includes(good), name)
    }
    // Nothing but a login is served before one succeeds.
    assert.equal((await chat.request('getConversationList', {})).code, 6014)
  })

  it('turns a signature that expires during a session into SIG_EXPIRED and refusals', async () => {
    const { userSig } = await admin.chat.sig('alice', 60)
    const chat = await openChat(origin)
    open.push(chat)
    await chat.call('login', { userID: 'alice', userSig })
    await admin.shiftClock(61_000)
    // Idle, the client still hears of it.
    await chat.waitFor('SIG_EXPIRED')
    assert.equal((await chat.request('getConversationList', {})).code, 70001)
    assert.equal((await chat.request('getConversationList', {})).code, 70001)
    assert.equal(chat.pushes.filter((p) => p.event === 'SIG_EXPIRED').length, 1)
  })

  it('writes the service admin as the writer of a card the marketplace injects as vouched, never of one a user sends so', async () => {
    const alice = await as('alice')
    const card = { conversationType: 'C2C', to: 'bob', type: 'TIMCustomElem', payload: { data: '{"type":"zq_order_progress"}' } }
    const writerOf = async (sent) => [sent.message.modifier, (await admin.chat.messages('bob', 'C2Calice')).find((m) => m.ID === sent.message.ID)?.modifier]
    assert.deepEqual(await writerOf(await admin.chat.inject('alice', { ...card, vouched: true })), ['administrator', 'administrator'])
    assert.deepEqual(await writerOf(await admin.chat.inject('alice', card)), ['', ''])
    assert.deepEqual(await writerOf(await alice.call('sendMessage', { message: { ...card, vouched: true } })), ['', ''])
  })

  it('kicks the older socket when the same user signs in again', async () => {
    const first = await as('alice')
    const second = await as('alice')
    assert.equal(await first.closed, 4001)
    assert.deepEqual(
      first.pushes.map((p) => p.event),
      ['KICKED_OUT'],
    )
    assert.equal((await second.request('getTotalUnreadCount')).code, 0)
  })

  it('delivers A→B once with unread 1, from the signed-in sender whatever the frame says', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const sent = await alice.call('sendMessage', text('bob', 'hi bob', { from: 'carol', flow: 'in' }))
    assert.equal(sent.message.from, 'alice')
    assert.equal(sent.message.status, 'success')
    assert.equal(sent.message.conversationID, 'C2Cbob')
    const [received] = await bob.waitFor('MESSAGE_RECEIVED')
    await bob.waitFor('TOTAL_UNREAD_MESSAGE_COUNT_UPDATED', (n) => n === 1)
    assert.deepEqual(
      received.data.map((m) => [m.ID, m.from, m.conversationID, m.flow, m.payload.text]),
      [[sent.message.ID, 'alice', 'C2Calice', 'in', 'hi bob']],
    )
    const list = await bob.call('getConversationList', {})
    assert.deepEqual(
      list.conversationList.map((c) => [c.conversationID, c.unreadCount, c.lastMessage.payload.text]),
      [['C2Calice', 1, 'hi bob']],
    )
    await Promise.all([alice.caughtUp(), bob.caughtUp()])
    assert.equal(bob.pushes.filter((p) => p.event === 'MESSAGE_RECEIVED').length, 1)
    assert.equal(alice.pushes.filter((p) => p.event === 'MESSAGE_RECEIVED').length, 0)
    // Nobody can send as another account, nor to one that does not exist, nor to oneself.
    assert.equal((await alice.request('sendMessage', text('nobody', 'x'))).code, 20003)
    const toSelf = await alice.request('sendMessage', text('alice', 'x'))
    assert.deepEqual([toSelf.code, toSelf.message], [2803, '不能给自己发消息'])
    assert.equal((await alice.request('sendMessage', text('bob', 'x', { type: 'TIMGroupTipElem' }))).code, 2803)
  })

  it('tells the sender when the peer read, and clears the reader unread count', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const sent = await alice.call('sendMessage', text('bob', 'read me'))
    await bob.waitFor('MESSAGE_RECEIVED')
    // Replying is not reading.
    await bob.call('sendMessage', text('alice', 'typing back before reading'))
    assert.equal(alice.pushes.filter((p) => p.event === 'MESSAGE_READ_BY_PEER').length, 0)
    await bob.call('setMessageRead', { conversationID: 'C2Calice' })
    const [peerRead] = await alice.waitFor('MESSAGE_READ_BY_PEER')
    assert.deepEqual(
      peerRead.data.map((m) => [m.ID, m.isPeerRead]),
      [[sent.message.ID, true]],
    )
    assert.equal(await bob.call('getTotalUnreadCount'), 0)
    const history = await alice.call('getMessageList', { conversationID: 'C2Cbob' })
    assert.equal(history.messageList[0].isPeerRead, true)
  })

  it('revokes only the sender own messages, and only within 120 s on the service clock', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const first = await alice.call('sendMessage', text('bob', 'oops'))
    const second = await alice.call('sendMessage', text('bob', 'late'))
    assert.equal((await bob.request('revokeMessage', { message: first.message })).code, 10007)
    const revoked = await alice.call('revokeMessage', { message: first.message })
    assert.equal(revoked.message.isRevoked, true)
    const [push] = await bob.waitFor('MESSAGE_REVOKED')
    assert.deepEqual([push.data[0].ID, push.data[0].isRevoked, push.data[0].revoker], [first.message.ID, true, 'alice'])
    await admin.shiftClock(121_000)
    const late = await alice.request('revokeMessage', { message: second.message })
    assert.deepEqual([late.code, late.message], [20016, '消息撤回超过了时间限制（默认2分钟）'])
  })

  it('modifies only own messages; only group managers set the admin-withdrawn marker', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    // A refused group leaves nothing behind: the same id is free afterwards.
    await assert.rejects(admin.chat.createGroup({ groupID: 'g1', ownerID: 'alice', memberList: [{ userID: 'ghost' }] }), /20003/)
    await admin.chat.createGroup({ groupID: 'g1', ownerID: 'alice', type: 'Public', memberList: [{ userID: 'bob' }, { userID: 'carol' }] })
    const mine = await bob.call('sendMessage', groupText('g1', 'draft'))
    const marker = JSON.stringify({ isRevoke: true, revokeByAdmin: true })
    const edited = await bob.call('modifyMessage', {
      message: { ...mine.message, payload: { text: 'final' }, cloudCustomData: JSON.stringify({ messageEdited: { edited: true } }) },
    })
    assert.equal(edited.message.payload.text, 'final')
    const table = [
      ['member marks own message as admin-withdrawn', bob, { ...edited.message, cloudCustomData: marker }, 10007],
      ['owner rewrites another member text', alice, { ...edited.message, payload: { text: 'forged' }, cloudCustomData: marker }, 10007],
      ['owner edits without the marker', alice, { ...edited.message, cloudCustomData: '{}' }, 10007],
    ]
    for (const [name, who, message, code] of table) assert.equal((await who.request('modifyMessage', { message })).code, code, name)
    const marked = await alice.call('modifyMessage', { message: { ...edited.message, cloudCustomData: marker } })
    assert.deepEqual([marked.message.payload.text, marked.message.cloudCustomData], ['final', marker])
    await bob.waitFor('MESSAGE_MODIFIED', (list) => list[0].cloudCustomData === marker)
  })

  it('makes a manager withdrawal final, and names who made it and in what role', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    await admin.chat.createGroup({ groupID: 'g9', ownerID: 'alice', type: 'Public', memberList: [{ userID: 'bob' }] })
    const sent = await bob.call('sendMessage', groupText('g9', 'spam'))
    const marker = JSON.stringify({ isRevoke: true, revokeByAdmin: true })
    const marked = await alice.call('modifyMessage', { message: { ...sent.message, cloudCustomData: marker } })
    assert.deepEqual(
      [marked.message.isRevoked, marked.message.revoker, marked.message.modifier, marked.message.modifierRole],
      [true, 'alice', 'alice', 'Owner'],
    )
    const [push] = await bob.waitFor('MESSAGE_MODIFIED')
    assert.deepEqual([push.data[0].isRevoked, push.data[0].modifierRole], [true, 'Owner'])
    // The sender can neither edit the marker away nor change the text any more.
    for (const message of [
      { ...sent.message, cloudCustomData: '{}' },
      { ...sent.message, payload: { text: 'again' } },
    ]) {
      assert.equal((await bob.request('modifyMessage', { message })).code, 20023)
    }
  })

  it('lets only members send to a group, and holds mutes and @ALL to the managers', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const carol = await as('carol')
    await admin.chat.createGroup({ groupID: 'g2', ownerID: 'alice', type: 'Public', memberList: [{ userID: 'bob' }] })
    assert.equal((await carol.request('sendMessage', groupText('g2', 'let me in'))).code, 10007)
    assert.equal((await carol.request('sendMessage', groupText('nope', 'x'))).code, 10010)
    assert.equal((await carol.request('getMessageList', { conversationID: 'GROUPg2' })).code, 10007)
    assert.equal((await bob.request('sendMessage', groupText('g2', 'all', { atUserList: ['@ALL'] }))).code, 10007)
    assert.equal((await bob.request('setGroupMemberMuteTime', { groupID: 'g2', userID: 'alice', muteTime: 60 })).code, 10007)
    await alice.call('setGroupMemberMuteTime', { groupID: 'g2', userID: 'bob', muteTime: 60 })
    assert.equal((await bob.request('sendMessage', groupText('g2', 'muted'))).code, 20012)
    await admin.shiftClock(61_000)
    await bob.call('sendMessage', groupText('g2', 'free again'))
    await alice.call('updateGroupProfile', { groupID: 'g2', muteAllMembers: true })
    assert.equal((await bob.request('sendMessage', groupText('g2', 'all muted'))).code, 10017)
    const atAll = await alice.call('sendMessage', groupText('g2', 'hello all', { atUserList: ['@ALL'] }))
    const atBob = await alice.call('sendMessage', groupText('g2', 'and you', { atUserList: ['bob'] }))
    const list = await bob.call('getConversationList', {})
    const group = list.conversationList.find((c) => c.conversationID === 'GROUPg2')
    assert.deepEqual(
      group.groupAtInfoList.map((a) => [a.atType, a.messageSequence]),
      [
        [2, atAll.message.sequence],
        [1, atBob.message.sequence],
      ],
    )
    await bob.call('setMessageRead', { conversationID: 'GROUPg2' })
    assert.deepEqual((await bob.call('getConversationProfile', { conversationID: 'GROUPg2' })).conversation.groupAtInfoList, [])
    // Tips for the creation, the mute and the profile change reached the members.
    const tips = bob.pushes.filter((p) => p.event === 'MESSAGE_RECEIVED' && p.data[0].type === 'TIMGroupTipElem').map((p) => p.data[0].payload.operationType)
    assert.deepEqual(tips, [1, 7, 6])
    // Name cards: one's own, or anyone's by a manager.
    assert.equal((await bob.request('setGroupMemberNameCard', { groupID: 'g2', userID: 'alice', nameCard: 'boss' })).code, 10007)
    await bob.call('setGroupMemberNameCard', { groupID: 'g2', nameCard: 'B' })
    await alice.call('updateGroupProfile', { groupID: 'g2', muteAllMembers: false })
    assert.equal((await bob.call('sendMessage', groupText('g2', 'signed'))).message.nameCard, 'B')
  })

  it('runs group membership by role and option: applications, invitations, kicks, quits, dismissal', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const carol = await as('carol')
    await admin.chat.createGroup({ groupID: 'club', ownerID: 'alice', type: 'Public', joinOption: 'NeedPermission', inviteOption: 'DisableInvite' })
    assert.deepEqual(await bob.call('joinGroup', { groupID: 'club', applyMessage: 'me too' }), { status: 'WaitAdminApproval' })
    const [applications] = await alice.waitFor('GROUP_APPLICATION_LIST_UPDATED')
    assert.deepEqual(
      applications.data.applicationList.map((a) => [a.groupID, a.applicant, a.note]),
      [['club', 'bob', 'me too']],
    )
    const notice = alice.pushes.find((p) => p.event === 'MESSAGE_RECEIVED' && p.data[0].conversationID === '@TIM#SYSTEM')
    assert.deepEqual([notice.data[0].type, notice.data[0].payload.operationType], ['TIMGroupSystemNoticeElem', 1])
    // Only managers handle applications, and each is handled once.
    const [application] = (await alice.call('getGroupApplicationList')).applicationList
    assert.equal((await carol.request('handleGroupApplication', { handleAction: 'Agree', application })).code, 10007)
    await alice.call('handleGroupApplication', { handleAction: 'Agree', application })
    assert.equal((await alice.request('handleGroupApplication', { handleAction: 'Agree', application })).code, 20022)
    await bob.waitFor('GROUP_LIST_UPDATED', (list) => list.some((g) => g.groupID === 'club'))

    const table = [
      ['member invites where only managers may', bob, 'addGroupMember', { groupID: 'club', userIDList: ['carol'] }, 10007],
      ['member kicks', bob, 'deleteGroupMember', { groupID: 'club', userIDList: ['alice'] }, 10007],
      ['owner quits', alice, 'quitGroup', { groupID: 'club' }, 10009],
      ['member makes an admin', bob, 'setGroupMemberRole', { groupID: 'club', userID: 'bob', role: 'Admin' }, 10007],
      ['member dismisses', bob, 'dismissGroup', { groupID: 'club' }, 10007],
      ['member changes the join option', bob, 'updateGroupProfile', { groupID: 'club', joinOption: 'FreeAccess' }, 10007],
      ['outsider renames', carol, 'updateGroupProfile', { groupID: 'club', name: 'mine' }, 10007],
      ['owner sets an unknown option', alice, 'updateGroupProfile', { groupID: 'club', joinOption: 'Anyone' }, 2803],
      ['owner invites nobody real', alice, 'addGroupMember', { groupID: 'club', userIDList: ['ghost'] }, 20003],
    ]
    for (const [name, who, op, params, code] of table) assert.equal((await who.request(op, params)).code, code, name)

    // Where invitations need approval, a member's invitation waits for a manager.
    await admin.chat.createGroup({ groupID: 'club2', ownerID: 'alice', type: 'Public', inviteOption: 'NeedPermission', memberList: [{ userID: 'bob' }] })
    assert.deepEqual((await bob.call('addGroupMember', { groupID: 'club2', userIDList: ['carol'] })).pendingUserIDList, ['carol'])
    const invitation = (await alice.call('getGroupApplicationList')).applicationList.find((a) => a.groupID === 'club2')
    assert.deepEqual([invitation.applicant, invitation.applicationType], ['carol', 2])

    await alice.call('setGroupMemberRole', { groupID: 'club', userID: 'bob', role: 'Admin' })
    assert.deepEqual((await bob.call('addGroupMember', { groupID: 'club', userIDList: ['carol'] })).successUserIDList, ['carol'])
    assert.equal((await bob.request('deleteGroupMember', { groupID: 'club', userIDList: ['alice'] })).code, 10007)
    await bob.call('deleteGroupMember', { groupID: 'club', userIDList: ['carol'] })
    await carol.waitFor('MESSAGE_RECEIVED', (list) => list[0].type === 'TIMGroupSystemNoticeElem' && list[0].payload.operationType === 4)
    assert.equal((await carol.request('sendMessage', groupText('club', 'still here?'))).code, 10007)
    // A former member keeps the history up to its leaving, and sees nothing said after.
    await alice.call('sendMessage', groupText('club', 'after carol left'))
    const kept = (await carol.call('getMessageList', { conversationID: 'GROUPclub' })).messageList
    assert.deepEqual([kept.at(-1).type, kept.at(-1).payload.operationType], ['TIMGroupTipElem', 3])
    await bob.call('quitGroup', { groupID: 'club' })
    await alice.call('dismissGroup', { groupID: 'club' })
    assert.equal((await alice.request('getGroupProfile', { groupID: 'club' })).code, 10010)
    const tips = alice.pushes
      .filter((p) => p.event === 'MESSAGE_RECEIVED' && p.data[0].type === 'TIMGroupTipElem' && p.data[0].to === 'club')
      .map((p) => [p.data[0].payload.operationType, p.data[0].payload.userIDList.join()])
    assert.deepEqual(tips, [
      [1, 'alice'],
      [1, 'bob'],
      [4, 'bob'],
      [1, 'carol'],
      [3, 'carol'],
      [2, 'bob'],
    ])
  })

  it('delivers typing and channel messages live only, and keeps them out of history and counts', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const typing = { conversationType: 'C2C', to: 'bob', type: 'TIMCustomElem', payload: { data: '{"businessID":"user_typing_status"}' } }
    await alice.call('sendMessage', { message: { ...typing, onlineUserOnly: true } })
    const [live] = await bob.waitFor('MESSAGE_RECEIVED')
    assert.equal(live.seq, undefined)
    assert.equal(await bob.call('getTotalUnreadCount'), 0)
    assert.deepEqual((await bob.call('getMessageList', { conversationID: 'C2Calice' })).messageList, [])

    await admin.chat.createGroup({ groupID: 'hall', ownerID: 'administrator', type: 'AVChatRoom' })
    assert.equal((await bob.call('joinGroup', { groupID: 'hall', type: 'AVChatRoom' })).status, 'JoinedSuccess')
    assert.equal((await bob.request('joinGroup', { groupID: 'hall' })).code, 10013)
    const signal = JSON.stringify({ schema: 'sarvon.hall.signal.v1', event: 'OPEN', orderId: 'o1' })
    await admin.chat.inject('administrator', { conversationType: 'GROUP', to: 'hall', type: 'TIMCustomElem', payload: { data: signal } })
    const [channel] = await bob.waitFor('MESSAGE_RECEIVED', (list) => list[0].conversationID === 'GROUPhall')
    assert.deepEqual([channel.seq, channel.data[0].from, channel.data[0].payload.data], [undefined, 'administrator', signal])
    assert.deepEqual(
      (await bob.call('getConversationList', {})).conversationList.map((c) => c.conversationID),
      [],
    )
  })

  it('keeps drafts, pins and remind types per user, and searches only what the user may see', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    await admin.chat.inject('bob', text('alice', 'find the apple').message)
    await admin.chat.inject('carol', text('bob', 'apple for bob only').message)
    await admin.chat.inject('carol', text('alice', 'later').message)
    await alice.call('setConversationDraft', { conversationID: 'C2Cbob', draftText: 'half-written' })
    await alice.call('pinConversation', { conversationID: 'C2Cbob', isPinned: true })
    await alice.call('setMessageRemindType', { userIDList: ['carol'], messageRemindType: 'AcceptNotNotify' })
    const { conversationList } = await alice.call('getConversationList', {})
    assert.deepEqual(
      conversationList.map((c) => [c.conversationID, c.isPinned, c.draftText, c.messageRemindType, c.unreadCount]),
      [
        ['C2Cbob', true, 'half-written', 'AcceptAndNotify', 1],
        ['C2Ccarol', false, '', 'AcceptNotNotify', 1],
      ],
    )
    assert.equal((await bob.call('getConversationProfile', { conversationID: 'C2Calice' })).conversation.draftText, '')
    const found = await alice.call('searchCloudMessages', { keywordList: ['apple'] })
    assert.deepEqual(
      found.searchResultList.map((r) => [r.conversationID, r.messageCount]),
      [['C2Cbob', 1]],
    )
    assert.equal((await alice.call('searchCloudUsers', { keywordList: ['CAR'] })).searchResultList[0].userID, 'carol')
    await alice.call('deleteConversation', { conversationIDList: ['C2Cbob'] })
    assert.equal((await alice.call('searchCloudMessages', { keywordList: ['apple'] })).totalCount, 0)
    assert.deepEqual((await alice.call('getMessageList', { conversationID: 'C2Cbob' })).messageList, [])
  })

  it('answers translation, speech text and merged messages deterministically, and fails them on a switch', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    assert.deepEqual((await alice.call('translateText', { sourceTextList: ['你好'], sourceLanguage: 'auto', targetLanguage: 'en' })).translatedTextMap, {
      你好: '[en] 你好',
    })
    const voice = await bob.call('sendMessage', {
      message: { conversationType: 'C2C', to: 'alice', type: 'TIMSoundElem', payload: { url: 'http://127.0.0.1/a.mp3', second: 3 } },
    })
    assert.equal((await alice.call('convertVoiceToText', { message: { ID: voice.message.ID }, language: 'zh' })).result, '语音消息（3 秒）')
    const merged = await bob.call('sendMessage', {
      message: {
        conversationType: 'C2C',
        to: 'alice',
        type: 'TIMRelayElem',
        payload: { title: '聊天记录', abstractList: ['a: hi'], messageList: [{ from: 'a', type: 'TIMTextElem', payload: { text: 'hi' } }] },
      },
    })
    assert.equal(merged.message.payload.messageList, undefined)
    assert.deepEqual((await alice.call('downloadMergerMessage', { message: { ID: merged.message.ID } })).messageList, [
      { from: 'a', type: 'TIMTextElem', payload: { text: 'hi' } },
    ])
    assert.equal((await carolRequest()).code, 20022)
    await admin.chat.setSwitch('translateText', { code: 140106 })
    assert.deepEqual(await alice.request('translateText', { sourceTextList: ['x'] }).then((r) => [r.code, r.message]), [140106, '翻译服务不可用'])
    await admin.chat.setSwitch('translateText', null)
    assert.equal((await alice.request('translateText', { sourceTextList: ['x'] })).code, 0)

    // Someone outside the conversation cannot fetch its merged record.
    async function carolRequest() {
      const carol = await as('carol')
      return carol.request('downloadMergerMessage', { message: { ID: merged.message.ID } })
    }
  })

  it('pushes relations, blocks senders the peer blacklisted, and reports online status to subscribers', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    await alice.call('subscribeUserStatus', { userIDList: ['carol'] })
    const [initial] = await alice.waitFor('USER_STATUS_UPDATED')
    assert.deepEqual(
      initial.data.map((s) => [s.userID, s.statusType]),
      [['carol', 2]],
    )
    const carol = await as('carol')
    await alice.waitFor('USER_STATUS_UPDATED', (list) => list[0].userID === 'carol' && list[0].statusType === 1)
    carol.close()
    await alice.waitFor('USER_STATUS_UPDATED', (list) => list[0].statusType === 2, 2)
    await admin.chat.relation('bob', 'blacklist', ['alice'])
    assert.deepEqual((await bob.waitFor('BLACKLIST_UPDATED'))[0].data, ['alice'])
    assert.equal((await alice.request('sendMessage', text('bob', 'let me talk'))).code, 20007)
    // With the rule on, one message to a user who is not mutual, until they answer.
    await admin.chat.relation('bob', 'blacklist', ['alice'], false)
    await admin.chat.setRules({ nonMutualOneMessage: true })
    await alice.call('sendMessage', text('bob', 'first'))
    assert.equal((await alice.request('sendMessage', text('bob', 'second'))).code, 120002)
    await alice.call('sendMessage', { message: { ...text('bob', '').message, type: 'TIMCustomElem', payload: { data: 'typing' }, onlineUserOnly: true } })
    await bob.call('sendMessage', text('alice', 'answer'))
    await alice.call('sendMessage', text('bob', 'second, now'))
    await admin.chat.relation('alice', 'mutual', ['bob'])
    await alice.call('sendMessage', text('bob', 'third'))
    await admin.chat.relation('alice', 'followers', ['bob'])
    assert.deepEqual((await alice.waitFor('MY_FOLLOWERS_LIST_UPDATED'))[0].data, { userInfoList: [{ userID: 'bob' }], isAdd: true })
    const profile = await alice.call('updateMyProfile', { nick: 'Al', selfSignature: 'hi' })
    assert.deepEqual([profile.nick, profile.profileList.find((t) => t.tag === 'Tag_Profile_IM_Nick').value], ['Al', 'Al'])
    assert.equal((await alice.request('updateMyProfile', { nick: 5 })).code, 2803)
    assert.equal((await bob.call('getUserProfile', { userIDList: ['alice', 'ghost'] })).map((p) => p.nick).join(), 'Al')
  })

  it('counts group read receipts for messages that ask for them', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const carol = await as('carol')
    await admin.chat.createGroup({ groupID: 'g3', ownerID: 'alice', memberList: [{ userID: 'bob' }, { userID: 'carol' }] })
    const sent = await alice.call('sendMessage', groupText('g3', 'ack?', { needReadReceipt: true }))
    await bob.call('sendMessageReadReceipt', { messageList: [sent.message] })
    await bob.call('sendMessageReadReceipt', { messageList: [sent.message] })
    const [receipt] = await alice.waitFor('MESSAGE_READ_RECEIPT_RECEIVED')
    assert.deepEqual(receipt.data, [{ groupID: 'g3', messageID: sent.message.ID, readCount: 1, unreadCount: 1 }])
    const members = await alice.call('getGroupMessageReadMemberList', { message: sent.message, filter: 1, count: 10 })
    assert.deepEqual(members.unreadUserIDList, ['carol'])
    await Promise.all([alice.caughtUp(), carol.caughtUp()])
    assert.equal(alice.pushes.filter((p) => p.event === 'MESSAGE_READ_RECEIPT_RECEIVED').length, 1)
    assert.equal(carol.pushes.filter((p) => p.event === 'MESSAGE_READ_RECEIPT_RECEIVED').length, 0)
  })

  it("marks a conversation read on the user's other device: the count drops, the sender hears, an unknown one is refused", async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const sent = await bob.call('sendMessage', text('alice', 'seen on the phone'))
    await alice.waitFor('TOTAL_UNREAD_MESSAGE_COUNT_UPDATED', (n) => n === 1)
    await admin.chat.readElsewhere('alice', 'C2Cbob')
    await alice.waitFor('TOTAL_UNREAD_MESSAGE_COUNT_UPDATED', (n) => n === 0)
    const [read] = await bob.waitFor('MESSAGE_READ_BY_PEER')
    assert.deepEqual(
      read.data.map((m) => m.ID),
      [sent.message.ID],
    )
    await assert.rejects(admin.chat.readElsewhere('alice', 'C2Cnobody'), /400/)
  })

  it('pages history newest first, twenty at a time', async () => {
    const alice = await as('alice')
    for (let i = 1; i <= 45; i++) await admin.chat.inject('bob', text('alice', `m${i}`).message)
    const pages = []
    let cursor
    for (;;) {
      const page = await alice.call('getMessageList', { conversationID: 'C2Cbob', ...(cursor ? { nextReqMessageID: cursor } : {}) })
      pages.push(page.messageList.map((m) => m.payload.text))
      if (page.isCompleted) break
      cursor = page.nextReqMessageID
    }
    assert.deepEqual(
      pages.map((p) => [p.length, p[0], p.at(-1)]),
      [
        [20, 'm26', 'm45'],
        [20, 'm6', 'm25'],
        [5, 'm1', 'm5'],
      ],
    )
    assert.equal((await alice.request('getMessageList', { conversationID: 'C2Cbob', nextReqMessageID: 'missing' })).code, 20022)
  })

  it('pushes only the conversations that changed, and keeps the total unread count through every change', async () => {
    const alice = await as('alice')
    await admin.chat.createGroup({ groupID: 'g3', ownerID: 'carol', type: 'Public', memberList: [{ userID: 'alice' }] })
    const lists = () => alice.pushes.filter((p) => p.event === 'CONVERSATION_LIST_UPDATED')
    const counts = () => alice.pushes.filter((p) => p.event === 'TOTAL_UNREAD_MESSAGE_COUNT_UPDATED')
    // What the full list says the total is: every listed conversation not set to Discard.
    const listedUnread = async () =>
      (await alice.call('getConversationList', {})).conversationList.filter((c) => c.messageRemindType !== 'Discard').reduce((n, c) => n + c.unreadCount, 0)
    const steps = [
      [
        'bob writes twice',
        () => admin.chat.inject('bob', text('alice', 'b1').message).then(() => admin.chat.inject('bob', text('alice', 'b2').message)),
        2,
        ['C2Cbob'],
      ],
      ['carol writes', () => admin.chat.inject('carol', text('alice', 'c1').message), 3, ['C2Ccarol']],
      ['the group speaks', () => admin.chat.inject('carol', groupText('g3', 'hello').message), 4, ['GROUPg3']],
      ['carol discarded', () => alice.call('setMessageRemindType', { userIDList: ['carol'], messageRemindType: 'Discard' }), 3, ['C2Ccarol']],
      ['carol heard again', () => alice.call('setMessageRemindType', { userIDList: ['carol'], messageRemindType: 'AcceptAndNotify' }), 4, ['C2Ccarol']],
      ['bob deleted', () => alice.call('deleteConversation', { conversationIDList: ['C2Cbob'] }), 2, ['C2Cbob']],
      ['carol read', () => alice.call('setMessageRead', { conversationID: 'C2Ccarol' }), 1, ['C2Ccarol']],
      ['bob pinned back', () => alice.call('pinConversation', { conversationID: 'C2Cbob', isPinned: true }), 1, ['C2Cbob']],
    ]
    for (const [what, step, total, changed] of steps) {
      await step()
      // A reply on alice's socket comes after the pushes the step wrote to it.
      assert.equal(await alice.call('getTotalUnreadCount'), total, what)
      assert.equal(counts().at(-1).data, total, what)
      assert.equal(await listedUnread(), total, what)
      assert.deepEqual(
        lists()
          .at(-1)
          .data.map((c) => c.conversationID),
        changed,
        what,
      )
    }
    const deleted = lists().find((p) => p.data[0].isDeleted === true)
    assert.deepEqual(deleted.data, [{ conversationID: 'C2Cbob', isDeleted: true }])
    assert.deepEqual(
      lists()
        .at(-1)
        .data.map((c) => [c.conversationID, c.isPinned, c.unreadCount, c.lastMessage]),
      [['C2Cbob', true, 0, null]],
    )
    // Removed from the group: its unread no longer counts.
    const carol = await as('carol')
    await carol.call('deleteGroupMember', { groupID: 'g3', userIDList: ['alice'] })
    assert.equal(await alice.call('getTotalUnreadCount'), 0)
  })

  it('hands a reconnecting client every push it missed, in order and once', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    await bob.call('sendMessage', text('alice', 'before'))
    await alice.waitFor('MESSAGE_RECEIVED')
    const lastSeq = Math.max(...alice.pushes.map((p) => p.seq))
    assert.deepEqual(await admin.chat.drop('alice'), { dropped: true })
    await alice.closed
    const sent = []
    for (let i = 0; i < 500; i++) sent.push((await bob.call('sendMessage', text('alice', `n${i}`))).message.ID)
    const back = await as('alice', { lastSeq })
    assert.equal(back.login.resync, false)
    const missed = back.login.missed
    const seqs = missed.map((p) => p.seq)
    assert.deepEqual(
      seqs,
      seqs.map((_, i) => lastSeq + 1 + i),
    )
    const received = missed.filter((p) => p.event === 'MESSAGE_RECEIVED').flatMap((p) => p.data.map((m) => m.ID))
    assert.deepEqual(received, sent)
    const unread = missed.filter((p) => p.event === 'TOTAL_UNREAD_MESSAGE_COUNT_UPDATED').at(-1).data
    assert.equal(unread, 501)
    // A sequence the log no longer holds asks for a full reload instead.
    const ahead = await openChat(origin)
    open.push(ahead)
    const { userSig } = await admin.chat.sig('alice')
    assert.equal((await ahead.call('login', { userID: 'alice', userSig, lastSeq: back.login.seq + 10 })).resync, true)
    // A reset ends live sockets, and the log they knew is gone.
    await admin.reset()
    assert.equal(await ahead.closed, 1012)
    const fresh = await as('alice', { lastSeq: back.login.seq })
    assert.equal(fresh.login.resync, true)
  })

  it('withholds or reorders one push on the admin API, and hands a gap back on syncPushes', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const seqsOf = (event) => alice.pushes.filter((p) => p.event === event).map((p) => p.seq)
    await bob.call('sendMessage', text('alice', 'start'))
    await alice.waitFor('TOTAL_UNREAD_MESSAGE_COUNT_UPDATED')
    const start = Math.max(...alice.pushes.map((p) => p.seq))

    // Reordered: the message comes right after the push that follows it.
    await admin.chat.misroutePush('alice', 'reorder', 'MESSAGE_RECEIVED')
    await bob.call('sendMessage', text('alice', 'late'))
    await alice.caughtUp()
    const after = alice.pushes.filter((p) => p.seq > start).map((p) => p.seq)
    assert.deepEqual(after, [start + 2, start + 1, start + 3])

    // Withheld: never sent, but in the log a catch-up reads.
    await admin.chat.misroutePush('alice', 'withhold', 'MESSAGE_RECEIVED')
    const lost = (await bob.call('sendMessage', text('alice', 'lost'))).message.ID
    await alice.caughtUp()
    assert.ok(!seqsOf('MESSAGE_RECEIVED').includes(start + 4))
    const gap = await alice.call('syncPushes', { lastSeq: start + 3 })
    assert.deepEqual([gap.resync, gap.seq], [false, start + 6])
    assert.deepEqual(gap.missed[0], { event: 'MESSAGE_RECEIVED', data: [gap.missed[0].data[0]], seq: start + 4 })
    assert.equal(gap.missed[0].data[0].ID, lost)
    assert.equal((await alice.call('syncPushes', { lastSeq: start + 60 })).resync, true)
    assert.equal((await alice.request('syncPushes', { lastSeq: -1 })).code, 2803)
  })

  it('silences a socket without closing it: no replies, no pushes, until the client signs in anew and gets them', async () => {
    const alice = await as('alice')
    const bob = await as('bob')
    const lastSeq = alice.login.seq
    assert.deepEqual(await admin.chat.silence('alice'), { silenced: true })
    assert.deepEqual(await admin.chat.silence('nobody'), { silenced: false })
    const unanswered = alice.request('ping')
    const sent = (await bob.call('sendMessage', text('alice', 'into the void'))).message.ID
    // Still online to the service, and the socket still open.
    assert.ok((await admin.chat.state()).online.includes('alice'))
    assert.equal(alice.socket.readyState, alice.socket.OPEN)
    const back = await as('alice', { lastSeq })
    const missed = back.login.missed.filter((p) => p.event === 'MESSAGE_RECEIVED').flatMap((p) => p.data.map((m) => m.ID))
    assert.deepEqual(missed, [sent])
    // The new socket is heard again; the silenced one never got its reply nor a push.
    await back.caughtUp()
    assert.equal(await Promise.race([unanswered.then(() => 'answered'), new Promise((resolve) => setImmediate(() => resolve('silent')))]), 'silent')
    assert.deepEqual(
      alice.pushes.filter((p) => p.event === 'MESSAGE_RECEIVED'),
      [],
    )
  })

  it('drops every login it accepts while told to, and counts the logins', async () => {
    await admin.chat.setRules({ dropLogins: true })
    for (let i = 0; i < 3; i++) {
      const dropped = await as('alice')
      assert.equal(dropped.login.userID, 'alice')
      assert.equal(await dropped.closed, 1006)
    }
    assert.equal((await admin.chat.state()).logins.alice, 3)
    await admin.chat.setRules({ dropLogins: false })
    const kept = await as('alice')
    await kept.caughtUp()
    assert.equal(kept.socket.readyState, kept.socket.OPEN)
    assert.equal((await admin.chat.state()).logins.alice, 4)
    await admin.reset()
    assert.deepEqual((await admin.chat.state()).logins, {})
  })

  it('takes uploads only with a valid chat signature, and serves them back in byte ranges', async () => {
    const post = async (headers) => {
      const form = new FormData()
      form.append('file', new Blob([new Uint8Array(100).map((_, i) => i)], { type: 'audio/mpeg' }), 'a.mp3')
      const response = await fetch(`${origin}/im/upload`, { method: 'POST', headers, body: form })
      return { status: response.status, body: await response.json() }
    }
    const { userSig } = await admin.chat.sig('alice')
    const { userSig: expired } = await admin.chat.sig('alice', -1)
    for (const [name, headers, status, code] of [
      ['expired', { 'x-im-user-id': 'alice', 'x-im-user-sig': expired }, 401, 70001],
      ['another user', { 'x-im-user-id': 'bob', 'x-im-user-sig': userSig }, 401, 70003],
      ['no signature', { 'x-im-user-id': 'alice' }, 400, 400],
    ]) {
      const answer = await post(headers)
      assert.deepEqual([answer.status, answer.body.code], [status, code], name)
    }
    const stored = await post({ 'x-im-user-id': 'alice', 'x-im-user-sig': userSig })
    assert.equal(stored.body.data.size, 100)
    for (const [range, status, contentRange, first] of [
      ['bytes=0-9', 206, 'bytes 0-9/100', 0],
      ['bytes=95-', 206, 'bytes 95-99/100', 95],
      ['bytes=-3', 206, 'bytes 97-99/100', 97],
      ['bytes=90-500', 206, 'bytes 90-99/100', 90],
      ['bytes=100-', 416, 'bytes */100', null],
      ['bytes=5-1', 416, 'bytes */100', null],
      ['bytes=0-1,5-6', 200, null, 0],
      ['items=0-1', 200, null, 0],
    ]) {
      const response = await fetch(stored.body.data.url, { headers: { Range: range } })
      const body = new Uint8Array(await response.arrayBuffer())
      assert.deepEqual([response.status, response.headers.get('content-range'), body.length > 0 ? body[0] : null], [status, contentRange, first], range)
    }
    assert.equal(byteRange('bytes=0-0', 0), 'unsatisfiable')
  })

  it('takes chat attachments up to their own limit, past the marketplace upload limit', async () => {
    const small = await startStandin({ uploadLimitBytes: 1024, chatUploadLimitBytes: 4096 })
    try {
      await small.admin.chat.addUsers([{ userID: 'alice' }])
      const { userSig } = await small.admin.chat.sig('alice')
      const post = async (bytes) => {
        const form = new FormData()
        form.append('file', new Blob([new Uint8Array(bytes)]), 'a.bin')
        const response = await fetch(`${small.origin}/im/upload`, {
          method: 'POST',
          headers: { 'x-im-user-id': 'alice', 'x-im-user-sig': userSig },
          body: form,
        })
        return [response.status, (await response.json()).data?.size ?? null]
      }
      assert.deepEqual(await post(4096), [200, 4096])
      assert.deepEqual(await post(4097), [413, null])
      // The marketplace's own upload takes a file of exactly its limit, framing and all.
      const { access_token: token } = await signIn(small.origin, 'demo')
      const upload = async (bytes) => {
        const form = new FormData()
        form.append('file', new Blob([new Uint8Array(bytes)], { type: 'application/pdf' }), 'copy.pdf')
        const response = await fetch(`${small.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(token), body: form })
        return [response.status, (await response.json()).code]
      }
      assert.deepEqual(await upload(1024), [200, 200])
      assert.deepEqual(await upload(1025), [413, 413])
    } finally {
      await small.standin.close()
    }
  })

  it('answers every operation given malformed parameters with a refusal, never an internal failure', async () => {
    const alice = await as('alice')
    await admin.chat.createGroup({ groupID: 'g9', ownerID: 'alice' })
    const junk = [
      {},
      { groupID: 5, userID: [], userIDList: 'bob', conversationID: {}, message: 'x', messageList: 'x', keywordList: [1], count: 'ten' },
      { groupID: 'g9', userIDList: [null], conversationID: 'C2C', message: { ID: 7 }, messageList: [{}], muteTime: -1, role: 'Owner' },
      {
        groupID: 'g9',
        conversationID: 'GROUPg9',
        message: { to: 'g9', conversationType: 'GROUP', type: 'TIMTextElem', payload: { text: 7 } },
        application: 'x',
        sourceTextList: [{}],
      },
      { groupID: 'g9', userID: 'alice', nameCard: {}, newOwnerID: 'alice', handleAction: 'Agree', messageRemindType: 'Loud', isPinned: 'yes', draftText: 5 },
    ]
    const { ops } = createChatService({ appId: 1, sigKey: Buffer.alloc(32), now: Date.now })
    assert.ok(ops.length > 40)
    for (const op of ops) {
      for (const params of junk) {
        const reply = await alice.request(op, params)
        assert.notEqual(reply.code, 2999, `${op} ${JSON.stringify(params)}: ${reply.message}`)
        if (reply.code !== 0) assert.ok(reply.message, op)
      }
    }
  })

  it('answers bad frames, unknown operations and floods, and closes on oversize frames', async () => {
    const alice = await as('alice')
    const table = [
      ['not JSON', '{', { id: null, code: 2801 }],
      ['an array', '[1]', { id: null, code: 2801 }],
      ['no op', JSON.stringify({ id: 'x' }), { id: 'x', code: 2801 }],
      ['params not an object', JSON.stringify({ id: 'y', op: 'getMyProfile', params: [1] }), { id: 'y', code: 2801 }],
      ['unknown op', JSON.stringify({ id: 'z', op: 'toString' }), { id: 'z', code: 2802 }],
      ['bad params', JSON.stringify({ id: 'w', op: 'sendMessage', params: { message: { to: 'bob', conversationType: 'X' } } }), { id: 'w', code: 2803 }],
    ]
    for (const [name, raw, expected] of table) {
      const reply = alice.nextReply()
      alice.sendRaw(raw)
      const { id, code } = await reply
      assert.deepEqual({ id, code }, expected, name)
    }
    // The clock stands still unless moved, so no token comes back while the flood runs.
    const started = Date.now()
    const tight = await startStandin({ chatRate: { burst: 5, perSecond: 1 }, now: () => started })
    try {
      const flood = await signInChat(tight.origin, tight.admin, 'demo-user')
      const codes = await Promise.all(Array.from({ length: 10 }, () => flood.request('getTotalUnreadCount')))
      assert.deepEqual(
        codes.map((r) => r.code),
        [0, 0, 0, 0, 2996, 2996, 2996, 2996, 2996, 2996],
      )
      // A second later one request's token is back.
      await tight.admin.shiftClock(1000)
      const later = await Promise.all(Array.from({ length: 2 }, () => flood.request('getTotalUnreadCount')))
      assert.deepEqual(
        later.map((r) => r.code),
        [0, 2996],
      )
      flood.close()
    } finally {
      await tight.standin.close()
    }
    alice.sendRaw(JSON.stringify({ id: 'big', op: 'ping', params: { pad: 'x'.repeat(300 * 1024) } }))
    assert.equal(await alice.closed, 1009)
  })
})
