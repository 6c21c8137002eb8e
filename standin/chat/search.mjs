// The cloud search operations over messages, users, groups and members.
import { idList } from './model.mjs'

export function installSearch(c) {
  const { users, conversations, userConversations, groups } = c
  const { conversationIdFor, groupSummary, keyOfConversationId, memberView, messageView, profile, recipientsOf, visibleTo } = c.late

  // ---- search -------------------------------------------------------------------------

  function keywords(params) {
    const list = idList(params.keywordList ?? [], 'keywordList', 5).map((k) => k.toLowerCase())
    const all = params.keywordListMatchType === 'and'
    return (text) => {
      const lower = String(text ?? '').toLowerCase()
      return list.length > 0 && (all ? list.every((k) => lower.includes(k)) : list.some((k) => lower.includes(k)))
    }
  }
  function page(list, params) {
    const count = Number.isInteger(params.count) && params.count > 0 ? Math.min(params.count, 100) : 20
    const offset = /^\d+$/.test(String(params.cursor ?? '')) ? Number(params.cursor) : 0
    const slice = list.slice(offset, offset + count)
    return { totalCount: list.length, cursor: offset + count < list.length ? String(offset + count) : '', searchResultList: slice }
  }
  const searchableText = (message) =>
    message.type === 'TIMTextElem'
      ? message.payload.text
      : message.type === 'TIMCustomElem'
        ? `${message.payload.description ?? ''} ${message.payload.data ?? ''}`
        : message.type === 'TIMFileElem'
          ? message.payload.fileName
          : ''

  const ops = {
    searchCloudMessages(userID, p) {
      const match = keywords(p)
      const only = p.conversationID ? keyOfConversationId(userID, p.conversationID) : null
      const byConversation = new Map()
      for (const [key, conversation] of conversations) {
        if (only && key !== only) continue
        for (const message of conversation.messages) {
          if (message.isRevoked || !recipientsOf(message).includes(userID)) continue
          const conversationID = conversationIdFor(message, userID)
          if (!visibleTo(userID, message, userConversations.get(userID)?.get(conversationID)) || !match(searchableText(message))) continue
          if (!byConversation.has(conversationID)) byConversation.set(conversationID, [])
          byConversation.get(conversationID).push(messageView(message, userID))
        }
      }
      return page(
        [...byConversation].map(([conversationID, messageList]) => ({ conversationID, messageCount: messageList.length, messageList: messageList.reverse() })),
        p,
      )
    },
    searchCloudUsers(userID, p) {
      const match = keywords(p)
      return page(
        [...users.values()].filter((u) => match(u.userID) || match(u.nick)).map((u) => profile(u.userID)),
        p,
      )
    },
    searchCloudGroups(userID, p) {
      const match = keywords(p)
      return page([...groups.values()].filter((g) => g.type !== 'AVChatRoom' && (match(g.groupID) || match(g.name))).map(groupSummary), p)
    },
    searchCloudGroupMembers(userID, p) {
      const match = keywords(p)
      const ids = p.groupIDList === undefined ? [...groups.keys()] : idList(p.groupIDList, 'groupIDList', 20)
      const results = ids
        .map((id) => groups.get(id))
        .filter((g) => g?.members.has(userID))
        .map((g) => ({
          groupInfo: { groupID: g.groupID, name: g.name },
          memberList: [...g.members.keys()]
            .filter((id) => match(id) || match(profile(id)?.nick) || match(g.members.get(id).nameCard))
            .map((id) => memberView(g, id)),
        }))
        .filter((r) => r.memberList.length > 0)
      return page(results, p)
    },
  }

  return { keywords, page, searchableText, ops }
}
