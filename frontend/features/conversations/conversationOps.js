/*
 * The conversation settings and presence calls the list makes, in one place: pin, mute,
 * clear, delete, drafts and user status. They go to the chat client's SDK instance
 * directly; when the chat client offers these operations itself, only this module
 * changes.
 */
import { imService, normalizeSdkErrorMessage } from '../chat/index.js'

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
    // Pinning, muting and clearing are the chat client's messaging operations.
    pinConversation: (id, pinned) => chat.pinConversation(id, pinned),
    setConversationMuted: (record, muted) => chat.setConversationMuted({ conversationId: record.id, kind: record.kind, userId: record.userId }, muted),
    clearHistoryMessage: (id) => chat.clearHistoryMessage(id),
    deleteConversation: (id) => run('deleteConversation', { conversationIDList: [id], clearHistoryMessage: false }, '删除会话失败'),
    markConversationAsRead: (id) => chat.markConversationAsRead(id),
    async setConversationDraft(id, draftText) {
      if (!chat.isInitialized) return
      await run('setConversationDraft', { conversationID: id, draftText: draftText ?? '' }, '保存草稿失败').catch(() => {})
    },
    async getConversationDraft(id) {
      const conversation = await chat.getConversation(id).catch(() => null)
      return typeof conversation?.draftText === 'string' ? conversation.draftText : ''
    },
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
