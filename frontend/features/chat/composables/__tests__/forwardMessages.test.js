// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { forwardFavorites, forwardMessages, shareMomentCard, shareProviderCard } from '../forwardMessages.js'
import { createMessageCache } from '../../stores/messageCache.js'

const text = (id, extra = {}) => ({ messageID: id, type: 'TIMTextElem', text: id, status: 'success', ...extra })
const targets = [
  { id: 'C2Ca', kind: 'c2c', title: '阿杰', userId: 'a' },
  { id: 'GROUPg', kind: 'group', title: '车队\u202E', userId: '' },
]

// forwardChatMessage that shows a local copy first and fails for the targets named.
function fakeChat(failing = []) {
  let n = 0
  return {
    forwardChatMessage: vi.fn(async (message, target, { onCreated }) => {
      onCreated({ ...message, messageID: `local-${++n}`, conversationID: target.conversationID, status: 'unSend' })
      if (failing.includes(target.conversationID)) throw new Error('refused')
      return { ...message, messageID: `sent-${n}`, conversationID: target.conversationID }
    }),
  }
}

describe('forwarding', () => {
  it.each([
    ['every target', [], { level: 'success', text: '已转发到 \u2068阿杰\u2069、\u2068车队\u2069' }],
    ['one target refused', ['GROUPg'], { level: 'warning', text: '已转发 1 条，其余失败，请单独重试失败内容' }],
    ['every target refused', ['C2Ca', 'GROUPg'], { level: 'error', text: '转发失败' }],
  ])('%s', async (_, failing, result) => {
    const chat = fakeChat(failing)
    const cache = createMessageCache({ chat: {} })
    cache.setOpen('GROUPg')
    cache.adaptor.insertLocal('C2Ca', text('old'))
    expect(await forwardMessages({ chat, cache, messages: [text('m1')], targets })).toEqual(result)
    const statuses = cache.read('GROUPg').messages.map((message) => [message.messageID.split('-')[0], message.status])
    expect(statuses).toEqual([failing.includes('GROUPg') ? ['local', 'fail'] : ['sent', 'success']])
  })

  it('forwards nothing that may not be forwarded', async () => {
    const chat = fakeChat()
    const messages = [
      text('r', { isRevoked: true }),
      text('f', { status: 'fail' }),
      text('', {}),
      text('v', { type: 'TIMCustomElem', customData: '{"type":"vote"}' }),
    ]
    expect(await forwardMessages({ chat, cache: createMessageCache({ chat: {} }), messages, targets })).toEqual({ level: 'info', text: '请先选择可转发的消息' })
    expect(chat.forwardChatMessage).not.toHaveBeenCalled()
  })
})

describe('sharing a provider card', () => {
  const card = { userId: '10002', nickname: '阿杰', imUserId: 'im_10002' }

  it.each([
    ['every target', [], { level: 'success', text: '已分享大神卡' }],
    ['one target refused', ['GROUPg'], { level: 'error', text: '发送失败：1 个' }],
  ])('%s', async (_, failing, result) => {
    let n = 0
    const chat = {
      sendUserCardMessage: vi.fn(async ({ conversationID, onCreated, payload }) => {
        onCreated({ messageID: `local-${++n}`, conversationID, status: 'unSend', payload })
        if (failing.includes(conversationID)) throw new Error('refused')
        return { messageID: `sent-${n}`, conversationID, status: 'success' }
      }),
    }
    const cache = createMessageCache({ chat: {} })
    cache.setOpen('GROUPg')
    expect(await shareProviderCard({ chat, cache, card, targets })).toEqual(result)
    // The card goes as a provider's, to each target's own peer.
    expect(chat.sendUserCardMessage.mock.calls.map(([request]) => [request.conversationID, request.userID, request.payload.provider])).toEqual([
      ['C2Ca', 'a', true],
      ['GROUPg', '', true],
    ])
    expect(cache.read('GROUPg').messages.map((message) => message.status)).toEqual([failing.length ? 'fail' : 'success'])
  })
})

describe('forwarding favourites and sharing moments', () => {
  const favorites = [
    { id: '1', elemType: 1, textContent: 'a' },
    { id: '', elemType: 1 },
  ]
  it.each([
    ['every target', [], { level: 'success', text: '已转发收藏' }],
    ['one target refused', ['GROUPg'], { level: 'error', text: '转发失败：1 个' }],
  ])('favourites: %s', async (_, failing, result) => {
    const chat = {
      sendFavoriteMessage: vi.fn(async (favorite, target, { onCreated }) => {
        onCreated({ messageID: 'local', conversationID: target.conversationID, status: 'unSend' })
        if (failing.includes(target.conversationID)) throw new Error('refused')
        return { messageID: `sent-${target.conversationID}`, conversationID: target.conversationID, status: 'success' }
      }),
    }
    expect(await forwardFavorites({ chat, cache: createMessageCache({ chat: {} }), favorites, targets })).toEqual(result)
    // Only the favourite with an id goes, once per target.
    expect(chat.sendFavoriteMessage.mock.calls.map(([favorite, target]) => [favorite.id, target.conversationID])).toEqual([
      ['1', 'C2Ca'],
      ['1', 'GROUPg'],
    ])
  })

  it('refuses favourites without an id', async () => {
    const chat = { sendFavoriteMessage: vi.fn() }
    expect(await forwardFavorites({ chat, cache: createMessageCache({ chat: {} }), favorites: [{ id: '' }], targets })).toEqual({
      level: 'info',
      text: '请先选择要转发的收藏',
    })
    expect(chat.sendFavoriteMessage).not.toHaveBeenCalled()
  })

  const card = { payload: { type: 'zq_moment', ver: 1, data: { momentId: '7' } }, description: '[社区动态] 阿杰' }
  it.each([
    ['every target', targets, [], { level: 'success', text: '已分享动态' }],
    ['one target, its error named as a share', targets.slice(0, 1), ['C2Ca'], { level: 'error', text: '分享动态失败：对方已拒收' }],
    ['several targets', targets, ['C2Ca', 'GROUPg'], { level: 'error', text: '发送失败：2 个' }],
  ])('moment card: %s', async (_, chosen, failing, result) => {
    const chat = {
      sendGiftMessage: vi.fn(async ({ conversationID }) => {
        if (failing.includes(conversationID)) throw new Error('发送礼物失败：对方已拒收')
        return { messageID: 's', conversationID, status: 'success' }
      }),
    }
    expect(await shareMomentCard({ chat, cache: createMessageCache({ chat: {} }), card, targets: chosen })).toEqual(result)
    expect(chat.sendGiftMessage.mock.calls[0][0]).toMatchObject({ customElemData: JSON.stringify(card.payload), summary: card.description })
  })
})

describe('read receipts on forwarded and shared sends', () => {
  // Receipts are asked only where the target's conversation keeps them: here the
  // one-to-one chat does and the group does not.
  const asksReceipt = ({ id, kind }) => kind === 'c2c' && id === 'C2Ca'
  const sent = (conversationID, onCreated) => {
    onCreated?.({ messageID: `local-${conversationID}`, conversationID, status: 'unSend' })
    return { messageID: `sent-${conversationID}`, conversationID, status: 'success' }
  }
  it.each([
    [
      'messages',
      'forwardChatMessage',
      (chat) => forwardMessages({ chat, cache: createMessageCache({ chat: {} }), messages: [text('m1')], targets, asksReceipt }),
      (_, t, o) => [t.conversationID, o.needReadReceipt],
    ],
    [
      'favourites',
      'sendFavoriteMessage',
      (chat) => forwardFavorites({ chat, cache: createMessageCache({ chat: {} }), favorites: [{ id: '1' }], targets, asksReceipt }),
      (_, t, o) => [t.conversationID, o.needReadReceipt],
    ],
    [
      'a provider card',
      'sendUserCardMessage',
      (chat) => shareProviderCard({ chat, cache: createMessageCache({ chat: {} }), card: { userId: '1' }, targets, asksReceipt }),
      (r) => [r.conversationID, r.needReadReceipt],
    ],
    [
      'a moment card',
      'sendGiftMessage',
      (chat) => shareMomentCard({ chat, cache: createMessageCache({ chat: {} }), card: { payload: {}, description: 'd' }, targets, asksReceipt }),
      (r) => [r.conversationID, r.needReadReceipt],
    ],
  ])('%s', async (_, operation, run, asked) => {
    const send = vi.fn(async (first, second, third) => {
      const request = operation === 'sendUserCardMessage' || operation === 'sendGiftMessage' ? first : second
      return sent(request.conversationID, (third ?? first).onCreated)
    })
    await run({ [operation]: send })
    expect(send.mock.calls.map((call) => asked(...call))).toEqual([
      ['C2Ca', true],
      ['GROUPg', false],
    ])
  })
})
