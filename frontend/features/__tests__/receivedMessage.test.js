// A message the chat client receives from its SDK reaches each area that takes it in while
// the workspace shows (the conversation list, the message cache, notify through the list's
// news, the gift rewards) once, and none of them after their services stopped.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fakeSdk } from '../../test/fakeChatSdk.js'
import { memoryStorage } from '../../test/memoryStorage.js'
import { applyChatBootstrapConfig, resetChatBootstrapConfig } from '../../session/chat/bootstrapConfig.js'
import { ImService } from '../../session/chat/imService.js'
import { envelopeText } from '../../session/chat/payloads/envelope.js'
import { createConversationListEvents } from '../../session/conversationListEvents.js'
import { createOpenConversation } from '../../session/openConversation.js'
import { ARRIVAL_FRAME_MS, createMessageCache } from '../chat/stores/messageCache.js'
import { createConversationListStore } from '../conversations/stores/conversationListStore.js'
import { followReceivedGifts } from '../gifts/receivedGifts.js'
import { mergeAttentionItems } from '../notify/messageAttention.js'
import { followConversationList } from '../notify/receivedMessages.js'

const PEER = 'C2Cbob'
const T0 = Date.UTC(2026, 5, 15, 4, 0)
const sdkMessage = (id, fields = {}) => ({
  ID: id,
  type: 'TIMTextElem',
  conversationID: PEER,
  conversationType: 'C2C',
  from: 'bob',
  to: 'me',
  flow: 'in',
  time: T0 / 1000 + 60,
  payload: { text: `text ${id}` },
  ...fields,
})

// Signed in as "me" with one conversation, Bob's; the list started, its first page and
// the prefetch of Bob's messages done; every consumer subscribed as its area does.
async function workspace() {
  const sdk = fakeSdk()
  sdk.tim.getConversationList.mockResolvedValue({
    code: 0,
    data: { conversationList: [{ conversationID: PEER, type: 'C2C', userProfile: { userID: 'bob', nick: 'Bob' }, unreadCount: 0 }], isFinished: true },
  })
  const chat = new ImService({
    loadSdk: async () => sdk.module,
    loadUploadPlugin: async () => ({}),
    appId: () => 1400000001,
    storage: { get: () => null },
    debugLog: () => {},
    raiseEvent: () => {},
  })
  expect(await chat.login('me', 'sig')).toBe(true)

  const open = createOpenConversation()
  const events = createConversationListEvents()
  const cache = createMessageCache({ chat, open })
  const list = createConversationListStore({
    chat,
    ops: { markConversationAsRead: vi.fn(async () => {}), unsubscribeAllUserStatus: vi.fn(async () => {}) },
    storage: memoryStorage({ active_user_id: '42' }),
    relations: { state: {} },
    notices: { unreadTotal: { value: 0 }, bumpNoticeRevision: vi.fn(async () => {}) },
    communityNotices: { unreadTotal: { value: 0 } },
    open,
    events,
    messageCache: cache,
    presenceAllowed: () => false,
    windowActive: () => false,
  })
  const attention = {
    canUseSystemAttention: true,
    notify: vi.fn(),
    dismissMessageAttention: vi.fn(),
    syncTopBarUnread: vi.fn(),
    clearWindowsAttention: vi.fn(),
  }
  const reward = vi.fn()
  // Notify follows the list from start-up on; the others run while the workspace shows.
  followConversationList({ events, open, attention, sound: { play: vi.fn() } })
  const running = list.start()
  await running.loading
  expect(cache.isSynced(PEER)).toBe(true)
  const stops = [running.stop, cache.followReceivedMessages(), followReceivedGifts({ chat, open, reward })]
  const row = () => list.conversations.value.find((record) => record.id === PEER)
  const cached = () => cache.read(PEER).messages.map((message) => message.text)
  return { sdk, list, row, cached, attention, reward, stop: () => stops.forEach((stop) => stop()) }
}

// The SDK's batch, then the frame at which the cache applies what arrived.
function receive(sdk, messages) {
  sdk.emit('MESSAGE_RECEIVED', messages)
  vi.advanceTimersByTime(ARRIVAL_FRAME_MS)
}

beforeEach(() => vi.useFakeTimers({ now: T0 }))
afterEach(() => {
  vi.useRealTimers()
  resetChatBootstrapConfig()
})

describe('a received message', () => {
  it('reaches the list, the cache and notify once each', async () => {
    const { sdk, row, cached, attention, stop } = await workspace()
    receive(sdk, [sdkMessage('m1')])
    expect(row()).toMatchObject({ unread: 1, preview: 'text m1' })
    expect(cached()).toEqual(['text m1'])
    expect(attention.notify.mock.calls.map(([items]) => items.map((item) => [item.conversationId, item.title, item.body, item.unread]))).toEqual([
      [[PEER, 'Bob', 'text m1', 1]],
    ])

    // The cache keeps one copy of an id, and notify makes one item per conversation and
    // batch, which the attention service merges with the one it holds. (The row's count is
    // the service's again after the sync that follows.)
    receive(sdk, [sdkMessage('m2'), sdkMessage('m2')])
    receive(sdk, [sdkMessage('m2')])
    expect(cached()).toEqual(['text m1', 'text m2'])
    const [, twice, again] = attention.notify.mock.calls.map(([items]) => items)
    expect(twice.map((item) => item.conversationId)).toEqual([PEER])
    expect(mergeAttentionItems(mergeAttentionItems([], twice), again).map((item) => [item.conversationId, item.body])).toEqual([[PEER, 'text m2']])
    stop()
  })

  it('reaches none of them once their services stopped', async () => {
    const { sdk, row, cached, attention, reward, stop } = await workspace()
    // A gift card plays only when the service vouches for it (its modifier).
    applyChatBootstrapConfig({ appId: 1400, serverAdmin: 'administrator', businessNoticeSender: 'quillo_notice' })
    const gift = (id) =>
      sdkMessage(id, {
        modifier: 'administrator',
        type: 'TIMCustomElem',
        payload: { data: envelopeText('zq_gift', JSON.stringify({ giftNo: id, giftName: 'Rose', receiverImUserId: 'me' })) },
      })
    receive(sdk, [gift('g1')])
    expect([row().unread, cached().length, attention.notify.mock.calls.length, reward.mock.calls.length]).toEqual([1, 1, 1, 1])

    stop()
    receive(sdk, [gift('g2'), sdkMessage('m3')])
    expect(row()).toBeUndefined()
    expect(cached()).toHaveLength(1)
    expect(attention.notify).toHaveBeenCalledTimes(1)
    expect(reward).toHaveBeenCalledTimes(1)
  })
})
