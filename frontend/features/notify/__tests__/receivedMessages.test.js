// What the conversation list's news does to the tray: attention items or the message sound
// for a batch, and the tray's side of reads, the unread count and the list's reset.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { applyChatBootstrapConfig, resetChatBootstrapConfig } from '../../../session/chat/bootstrapConfig.js'
import { envelopeText } from '../../../session/chat/payloads/envelope.js'
import { normalizeMessage } from '../../../session/chat/records/messageRecord.js'
import { createConversationListEvents } from '../../../session/conversationListEvents.js'
import { createOpenConversation } from '../../../session/openConversation.js'
import { mergeAttentionItems } from '../messageAttention.js'
import { attentionCounts, followConversationList } from '../receivedMessages.js'

const T0 = new Date(2026, 5, 15, 12, 0).getTime()
const row = (id, fields = {}) => ({ id, kind: id.startsWith('GROUP') ? 'group' : 'c2c', title: id, unread: 1, muted: false, ...fields })
const msg = (conversationID, fields = {}) => ({
  messageID: `${conversationID}:${Math.random()}`,
  conversationID,
  kind: conversationID.startsWith('GROUP') ? 'group' : 'c2c',
  from: conversationID.replace(/^C2C/, ''),
  isSelf: false,
  type: 'TIMTextElem',
  previewText: 'new text',
  timestampMs: T0 + 60_000,
  isPlatformNotice: false,
  ...fields,
})

function setup({ system = true, suppressed = false } = {}) {
  const events = createConversationListEvents()
  const open = createOpenConversation()
  const attention = {
    canUseSystemAttention: system,
    notify: vi.fn(),
    dismissMessageAttention: vi.fn(),
    syncTopBarUnread: vi.fn(),
    clearWindowsAttention: vi.fn(),
    reconcileWindowsAttention: vi.fn(),
    messagePopupItems: [],
  }
  const sound = { play: vi.fn() }
  const stop = followConversationList({ events, open, attention, sound, suppressTransientAttention: () => suppressed, now: () => T0 })
  const applied = (messages, rows = [], platformUnread = 0) => events.emit('messagesApplied', { messages, rows, platformUnread })
  return { events, open, attention, sound, stop, applied }
}

describe('a batch the list applied', () => {
  it('builds one attention item per conversation, skipping own, muted and tips; a sound without system attention', () => {
    const rows = [row('C2Ca', { title: 'Alice' }), row('GROUPg', { title: '' }), row('C2Cm', { muted: true })]
    const { attention, applied } = setup()
    const gift = envelopeText('zq_gift', JSON.stringify({ giftNo: 'g1', giftName: 'Rose' }))
    applied(
      [
        msg('C2Ca', { previewText: 'one' }),
        msg('C2Ca', { previewText: 'two' }),
        msg('C2Ca', { isSelf: true }),
        msg('GROUPg', { groupID: 'g', nick: 'Bob', previewText: 'hey' }),
        msg('GROUPg', { type: 'TIMGroupTipElem' }),
        msg('C2Cm', { previewText: 'muted' }),
        msg('C2Cm', { type: 'TIMCustomElem', customData: gift, previewText: '[礼物]', isServiceWritten: true }),
      ],
      rows,
    )
    expect(attention.notify).toHaveBeenCalledTimes(1)
    const items = attention.notify.mock.calls[0][0]
    expect(items.map((item) => [item.conversationId, item.targetValue, item.title, item.body])).toEqual([
      ['C2Cm', 'C2Cm', 'C2Cm', '[礼物]'],
      ['GROUPg', 'GROUPg', 'g', 'Bob：hey'],
      ['C2Ca', 'C2Ca', 'Alice', 'two'],
    ])
    // The attention service keys its items by conversation and orders them by time: none
    // may be dropped on the way in.
    expect(mergeAttentionItems([], items).map((item) => [item.conversationId, item.timestamp])).toEqual([
      ['C2Cm', T0 + 60_000],
      ['GROUPg', T0 + 60_000],
      ['C2Ca', T0 + 60_000],
    ])

    const quiet = setup({ system: false })
    quiet.applied([msg('C2Ca')], [row('C2Ca')])
    expect(quiet.sound.play).toHaveBeenCalledTimes(1)
    expect(quiet.attention.notify).not.toHaveBeenCalled()
    const suppressed = setup({ suppressed: true })
    suppressed.applied([msg('C2Ca')], [row('C2Ca')])
    expect(suppressed.attention.notify).not.toHaveBeenCalled()
    expect(suppressed.sound.play).not.toHaveBeenCalled()
  })

  // Without the system's attention the user is in the window: the conversation they look
  // at needs no sound.
  it.each([
    ['the open conversation while the chats section shows it', 'C2Ca', true, false],
    ['the open conversation while another section shows', 'C2Ca', false, true],
    ['another conversation', 'C2Cb', true, true],
  ])('without system attention, a message in %s sounds: %s', (_, openId, chatsVisible, sounds) => {
    const { open, sound, applied } = setup({ system: false })
    open.id = openId
    open.chatsVisible = chatsVisible
    applied([msg('C2Ca')], [row('C2Ca'), row('C2Cb')])
    expect(sound.play).toHaveBeenCalledTimes(sounds ? 1 : 0)
  })

  // Records as the chat client makes them: a gift card from the peer, vouched for by the
  // service (its modifier) or written by the peer alone.
  describe('a gift card', () => {
    afterEach(resetChatBootstrapConfig)
    const received = (modifier) => {
      applyChatBootstrapConfig({ appId: 1400, serverAdmin: 'administrator', businessNoticeSender: 'quillo_notice' })
      const data = envelopeText('zq_gift', JSON.stringify({ giftNo: 'g1', giftName: 'Rose' }))
      const sdk = {
        ID: `g-${modifier}`,
        conversationID: 'C2Cpeer',
        from: 'peer',
        modifier,
        time: T0 / 1000,
        type: 'TIMCustomElem',
        payload: { data },
      }
      return normalizeMessage(sdk, { loginUserId: 'me' })
    }
    it.each([
      ['vouched for, in a muted conversation', 'administrator', true, [['C2Cpeer', '[礼物] Rose']]],
      ['written by the peer, in a muted conversation', '', true, []],
      ['written by the peer, not muted', '', false, [['C2Cpeer', '[自定义消息]']]],
    ])('%s', (_, modifier, muted, items) => {
      const { attention, applied } = setup()
      applied([received(modifier)], [row('C2Cpeer', { muted })])
      expect((attention.notify.mock.calls[0]?.[0] ?? []).map((item) => [item.conversationId, item.body])).toEqual(items)
    })
  })

  it("writes a service wallet line alone as the body, and a peer's look-alike as its preview", () => {
    const { attention, applied } = setup()
    const transfer = envelopeText('zq_transfer', JSON.stringify({ amountCents: 1250, remark: '奶茶' }))
    applied(
      [
        msg('GROUPg', { nick: 'Bob', type: 'TIMCustomElem', customData: transfer, isServiceWritten: true, previewText: '[转账]' }),
        msg('GROUPh', { nick: 'Eve', type: 'TIMCustomElem', customData: transfer, previewText: '[自定义消息]' }),
      ],
      [row('GROUPg'), row('GROUPh')],
    )
    expect(attention.notify.mock.calls[0][0].map((item) => item.body)).toEqual(['Eve：[自定义消息]', '[转账] 12.50 金豆 · 奶茶'])
  })

  it("makes one platform item of the newest business notice, with the notices' unread count", () => {
    const { attention, applied } = setup()
    const notice = msg('C2Cnotice', {
      from: 'notice',
      isPlatformNotice: true,
      type: 'TIMCustomElem',
      customData: JSON.stringify({ title: '订单', content: '已接单', targetType: 'PROVIDER_ORDER_HALL' }),
    })
    applied([notice], [row('C2Ca', { unread: 0 })], 2)
    expect(attention.notify).toHaveBeenCalledWith([
      {
        conversationId: 'C2Cnotice',
        title: '奎洛通知',
        body: '订单：已接单',
        timestamp: T0 + 60_000,
        unread: 2,
        targetType: 'platform-notice',
        targetValue: 'provider-hall',
      },
    ])
  })
})

describe('what was unread before attention is raised', () => {
  it('joins the new items: unread conversations and notices the popup did not list yet, so it counts what the tray counts', () => {
    applyChatBootstrapConfig({ appId: 1400, serverAdmin: 'administrator', businessNoticeSender: 'quillo_notice' })
    try {
      const { attention, applied } = setup()
      attention.messagePopupItems = [{ conversationId: 'C2Cshown', targetType: 'conversation' }]
      const rows = [
        row('C2Ca', { title: 'Alice' }),
        row('GROUPorder', { title: '订单群 000002', unread: 3, preview: '[订单进度] 大神已接单', sortTimeMs: T0 }),
        row('C2Cshown', { unread: 2 }),
        row('C2Cmuted', { muted: true, unread: 4 }),
        row('C2Cread', { unread: 0 }),
      ]
      applied([msg('C2Ca', { previewText: 'hi' })], rows, 5)
      const items = attention.notify.mock.calls[0][0]
      expect(items.map((item) => [item.conversationId, item.title, item.body, item.unread, item.targetType])).toEqual([
        ['C2Cquillo_notice', '奎洛通知', '你有未读的平台通知', 5, 'platform-notice'],
        ['GROUPorder', '订单群 000002', '[订单进度] 大神已接单', 3, 'conversation'],
        ['C2Ca', 'Alice', 'hi', 1, 'conversation'],
      ])
    } finally {
      resetChatBootstrapConfig()
    }
  })
})

describe("the tray's side of the list", () => {
  it.each([
    ['a conversation read here dismisses its item', 'conversationRead', ['C2Ca'], 'dismissMessageAttention', ['C2Ca']],
    ['the unread count is the tray count', 'unreadChanged', [5], 'syncTopBarUnread', [5]],
    ['a reset clears every item', 'reset', [], 'clearWindowsAttention', []],
  ])('%s, until the stop', (_, event, args, call, expected) => {
    const { events, attention, stop } = setup()
    events.emit(event, ...args)
    expect(attention[call].mock.calls).toEqual([expected])
    stop()
    events.emit(event, ...args)
    events.emit('messagesApplied', { messages: [msg('C2Ca')], rows: [], platformUnread: 0 })
    expect(attention[call]).toHaveBeenCalledTimes(1)
    expect(attention.notify).not.toHaveBeenCalled()
  })
})

describe('popup rows reconciled with the unread counts', () => {
  const item = (conversationId, unread = 1, targetType = 'conversation') => ({ conversationId, unread, targetType })
  it.each([
    ['read elsewhere: its count is gone', [item('C2Ca', 2)], [row('C2Ca', { unread: 0 })], 0, {}],
    ['still unread: the list count', [item('C2Ca', 1)], [row('C2Ca', { unread: 3 })], 0, { C2Ca: 3 }],
    ['a brand-new conversation the list has not loaded keeps its count', [item('C2Cnew', 2)], [row('C2Ca', { unread: 0 })], 0, { C2Cnew: 2 }],
    ['the platform notice follows the notices count', [item('C2Cnotice', 1, 'platform-notice')], [], 4, {}],
  ])('%s', (_, items, rows, platformUnread, conversationUnreadById) => {
    expect(attentionCounts(items, { rows, platformUnread })).toEqual({ conversationUnreadById, platformNoticeUnread: platformUnread })
  })

  it('reconciles while the popup holds rows, with the counts the list tells', () => {
    const { events, attention } = setup()
    events.emit('unreadCountsChanged', { rows: [row('C2Ca', { unread: 0 })], platformUnread: 0 })
    expect(attention.reconcileWindowsAttention).not.toHaveBeenCalled()
    attention.messagePopupItems = [item('C2Ca'), item('C2Cnew')]
    events.emit('unreadCountsChanged', { rows: [row('C2Ca', { unread: 0 })], platformUnread: 0 })
    expect(attention.reconcileWindowsAttention.mock.calls).toEqual([[{ conversationUnreadById: { C2Cnew: 1 }, platformNoticeUnread: 0 }]])
  })
})
