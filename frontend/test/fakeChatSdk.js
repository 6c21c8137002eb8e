// A fake of the chat SDK the chat client loads: one instance whose calls answer empty
// pages, and `emit(name, data)` to raise the SDK's events on it as the service would.
import { vi } from 'vitest'

export const EVENT_NAMES = [
  'SDK_READY',
  'SDK_NOT_READY',
  'CONVERSATION_LIST_UPDATED',
  'TOTAL_UNREAD_MESSAGE_COUNT_UPDATED',
  'PROFILE_UPDATED',
  'GROUP_LIST_UPDATED',
  'GROUP_APPLICATION_LIST_UPDATED',
  'MESSAGE_RECEIVED',
  'MESSAGE_MODIFIED',
  'MESSAGE_REVOKED',
  'MESSAGE_READ_RECEIPT_RECEIVED',
  'USER_STATUS_UPDATED',
  'GROUP_ATTRIBUTES_UPDATED',
  'MY_FOLLOWERS_LIST_UPDATED',
  'BLACKLIST_UPDATED',
  'KICKED_OUT',
  'SIG_EXPIRED',
  'ERROR',
]

export function fakeSdk({ readyOnLogin = true } = {}) {
  const handlers = new Map()
  const emit = (name, data, extra = {}) => handlers.get(name)?.({ name, data, ...extra })
  const tim = {
    on: vi.fn((name, handler) => handlers.set(name, handler)),
    setLogLevel: vi.fn(),
    registerPlugin: vi.fn(),
    login: vi.fn(async () => {
      if (readyOnLogin) emit('SDK_READY')
      return { code: 0, data: {} }
    }),
    logout: vi.fn(async () => ({ code: 0, data: null })),
    joinGroup: vi.fn(async () => ({ code: 0, data: {} })),
    quitGroup: vi.fn(async () => ({ code: 0, data: {} })),
    sendMessageReadReceipt: vi.fn(async () => ({ code: 0, data: null })),
    getConversationList: vi.fn(async () => ({ code: 0, data: { conversationList: [], isFinished: true } })),
    getMessageList: vi.fn(async () => ({ code: 0, data: { messageList: [], isCompleted: true } })),
    getTotalUnreadCount: vi.fn(async () => ({ code: 0, data: 0 })),
    findMessage: vi.fn(() => null),
  }
  const EVENT = Object.fromEntries(EVENT_NAMES.map((name) => [name, name]))
  const module = { create: vi.fn(() => tim), EVENT, TYPES: { GRP_AVCHATROOM: 'AVChatRoom' } }
  return { tim, module, emit, handlers }
}
