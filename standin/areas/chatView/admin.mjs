// The chat view's admin calls, under /__admin/chat-view/ (loopback only): the forbidden-word
// list, and long histories seeded for paging.
import { badRequest, ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { chatId, shortText } from './routes.mjs'

const wordsBody = {
  type: 'object',
  required: ['words'],
  properties: { words: { type: 'array', maxItems: 500, items: { type: 'string', minLength: 1, maxLength: 64 } }, tip: shortText(200) },
  additionalProperties: false,
}
const historyBody = {
  type: 'object',
  required: ['userID', 'count'],
  properties: {
    userID: chatId,
    peerID: chatId,
    groupID: chatId,
    count: { type: 'integer', minimum: 1, maximum: 2000 },
    prefix: shortText(40),
  },
  additionalProperties: false,
}

export default async function chatViewAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  app.post('/forbidden-words', { schema: { body: wordsBody } }, async (request) => {
    const { version, words, tip } = state.chatView.setForbidden(request.body)
    return ok({ version, words, tip })
  })

  // `count` messages, oldest first: in a one-to-one chat the peer and the user take
  // turns, in a group every member in turn (the group must exist).
  app.post('/history', { schema: { body: historyBody } }, async (request) => {
    const { userID, peerID, groupID, count, prefix = '历史消息' } = request.body
    if (!peerID === !groupID) throw badRequest('需要 peerID 或 groupID 之一')
    const chat = state.chat.admin
    chat.addUsers(peerID ? [{ userID }, { userID: peerID }] : [{ userID }])
    let senders
    if (peerID) senders = [peerID, userID]
    else {
      if (!chat.isGroupMember(groupID, userID)) throw new Refusal(404, '群聊不存在或该用户不在群中')
      senders = chat
        .snapshot()
        .groups.find((group) => group.groupID === groupID)
        .members.map((member) => member.userID)
    }
    for (let i = 0; i < count; i++) {
      const from = senders[i % senders.length]
      const target = peerID ? { conversationType: 'C2C', to: from === userID ? peerID : userID } : { conversationType: 'GROUP', to: groupID }
      chat.inject(from, { ...target, type: 'TIMTextElem', payload: { text: `${prefix} ${i + 1}` } })
    }
    return ok({ count })
  })
}
