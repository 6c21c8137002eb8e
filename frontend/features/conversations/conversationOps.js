/*
 * The conversation calls the list makes, in one place. Pin, mute, clear, delete, read
 * marks and drafts are the chat client's messaging operations; the user status calls go
 * to the SDK instance directly.
 */
import { normalizeSdkErrorMessage } from '../../session/chat/errorTexts.js'
import { imService } from '../../session/chat/imService.js'

const STATUS_BATCH = 100

const fail = (error, fallback) => {
  throw new Error(normalizeSdkErrorMessage(error, fallback) || fallback)
}

export function createConversationOps(chat = imService) {
  // The SDK instance once the client is signed in; an action without one fails plainly.
  const tim = (op) => {
    const instance = chat.getTimInstance?.()
    if (!instance || typeof instance[op] !== 'function') throw new Error('IM未初始化')
    return instance
  }
  const run = async (op, params, fallback) => {
    const instance = tim(op)
    try {
      return await instance[op](params)
    } catch (error) {
      return fail(error, fallback)
    }
  }
  const chunks = (ids, size) => Array.from({ length: Math.ceil(ids.length / size) }, (_, i) => ids.slice(i * size, i * size + size))

  return {
    pinConversation: (id, pinned) => chat.pinConversation(id, pinned),
    setConversationMuted: (record, muted) => chat.setConversationMuted({ conversationId: record.id, kind: record.kind, userId: record.userId }, muted),
    clearHistoryMessage: (id) => chat.clearHistoryMessage(id),
    deleteConversation: (id) => chat.deleteConversation(id),
    markConversationAsRead: (id) => chat.markConversationAsRead(id),
    // Saved on a started client only; a failure is logged there, the local draft stays.
    setConversationDraft: (id, draftText) => chat.setConversationDraft(id, draftText ?? ''),
    getConversationDraft: (id) => chat.getConversationDraft(id),
    async getUserStatus(ids) {
      const found = []
      for (const batch of chunks(ids, 500)) {
        const reply = await run('getUserStatus', { userIDList: batch }, '获取在线状态失败')
        found.push(...(reply?.data?.successUserList ?? []))
      }
      return found
    },
    async subscribeUserStatus(ids) {
      for (const batch of chunks(ids, STATUS_BATCH)) await run('subscribeUserStatus', { userIDList: batch }, '订阅在线状态失败')
    },
    async unsubscribeUserStatus(ids) {
      for (const batch of chunks(ids, STATUS_BATCH)) await run('unsubscribeUserStatus', { userIDList: batch }, '取消订阅失败')
    },
    async unsubscribeAllUserStatus() {
      await run('unsubscribeUserStatus', {}, '取消订阅失败')
    },
    isOnlineUserStatus: (type) => Number(type) === 1,
  }
}

export const conversationOps = createConversationOps()
