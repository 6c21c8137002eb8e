import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { signInChat } from './chatClient.mjs'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()
const tagsPath = (ids) => `/app/providers/service-tags?${new URLSearchParams({ imUserIds: ids })}`

describe('service tags', () => {
  it('answers the types of the asked users that have any, to a signed-in caller only', async () => {
    await served.admin.setServiceTags('p1', ['COMPANION', 'COACHING'])
    await served.admin.setServiceTags('p2', ['COACHING'])
    await served.admin.setServiceTags('p2', [])
    const { access_token: token } = await signIn(served.origin, 'demo')
    const answer = await getJson(served.origin, tagsPath('p1,p2,p1,nobody'), bearer(token))
    assert.deepEqual(answer.body, { code: 200, msg: '操作成功', data: [{ imUserId: 'p1', serviceTypes: ['COMPANION', 'COACHING'] }] })
    const anonymous = await getJson(served.origin, tagsPath('p1'))
    assert.equal(anonymous.body.code, 401)
  })

  it('refuses malformed id lists and unknown types', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    for (const ids of ['', 'a,,b', 'a b', Array.from({ length: 201 }, (_, i) => `u${i}`).join(',')]) {
      const answer = await getJson(served.origin, tagsPath(ids), bearer(token))
      assert.notEqual(answer.body.code, 200, ids.slice(0, 20))
    }
    await assert.rejects(served.admin.setServiceTags('p1', ['MASSAGE']), /400/)
  })
})

describe('seeded conversations', () => {
  it('gives the user one conversation per seeded peer, each with one unread message', async () => {
    await served.admin.seedConversations('reader', 250, 'bench')
    const chat = await signInChat(served.origin, served.admin, 'reader')
    try {
      const first = await chat.call('getConversationList', { count: 100 })
      assert.equal(first.conversationList.length, 100)
      const last = await chat.call('getConversationList', { count: 100, nextReqMessageID: '200' })
      assert.equal(last.conversationList.length, 50)
      assert.equal(last.isFinished, true)
      const seen = [...first.conversationList, ...last.conversationList]
      assert.ok(seen.every((c) => /^C2Cbench\d{5}$/.test(c.conversationID) && c.unreadCount === 1))
      assert.equal(await chat.call('getTotalUnreadCount', {}), 250)
    } finally {
      chat.close()
    }
  })

  it("shows in the admin state what the user's pins, mutes and deletions left", async () => {
    await served.admin.seedConversations('keeper', 3, 'kept')
    const chat = await signInChat(served.origin, served.admin, 'keeper')
    try {
      await chat.call('pinConversation', { conversationID: 'C2Ckept00001', isPinned: true })
      await chat.call('setMessageRemindType', { userIDList: ['kept00002'], messageRemindType: 'AcceptNotNotify' })
      await chat.call('deleteConversation', { conversationIDList: ['C2Ckept00003'] })
    } finally {
      chat.close()
    }
    const held = Object.fromEntries((await served.admin.chat.state()).conversations.keeper.map(({ conversationID, ...rest }) => [conversationID, rest]))
    assert.deepEqual(held, {
      C2Ckept00001: { isPinned: true, messageRemindType: 'AcceptAndNotify', hidden: false, unreadCount: 1 },
      C2Ckept00002: { isPinned: false, messageRemindType: 'AcceptNotNotify', hidden: false, unreadCount: 1 },
      C2Ckept00003: { isPinned: false, messageRemindType: 'AcceptAndNotify', hidden: true, unreadCount: 0 },
    })
  })

  it('refuses counts out of range', async () => {
    for (const count of [0, 10_001, 1.5]) await assert.rejects(served.admin.seedConversations('reader', count), /400/)
  })
})
