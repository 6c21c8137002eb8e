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
  const peerOf = (id) => String(id).replace(/^C2C/, '')
  const groupOf = (id) => String(id).replace(/^GROUP/i, '')
  const chunks = (ids, size) => Array.from({ length: Math.ceil(ids.length / size) }, (_, i) => ids.slice(i * size, i * size + size))

  return {
    pinConversation: (id, pinned) => run('pinConversation', { conversationID: id, isPinned: pinned === true }, pinned ? '置顶失败' : '取消置顶失败'),
    setConversationMuted: (record, muted) => {
      const params = record.kind === 'group' ? { groupID: groupOf(record.id) } : { userIDList: [record.userId || peerOf(record.id)] }
      return run(
        'setMessageRemindType',
        { ...params, messageRemindType: muted ? 'AcceptNotNotify' : 'AcceptAndNotify' },
        muted ? '设置免打扰失败' : '取消免打扰失败',
      )
    },
    clearHistoryMessage: (id) => run('clearHistoryMessage', id, '清空聊天记录失败'),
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
