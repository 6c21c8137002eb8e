import { describe, expect, it, vi } from 'vitest'
import { forwardMessages, shareProviderCard } from '../forwardMessages.js'
import { createMessageCache } from '../../stores/messageCache.js'

const text = (id, extra = {}) => ({ messageID: id, type: 'TIMTextElem', text: id, status: 'success', ...extra })
const targets = [
  { id: 'C2Ca', kind: 'c2c', title: '阿杰', userId: 'a' },
  { id: 'GROUPg', kind: 'group', title: '车队', userId: '' },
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
    ['every target', [], { level: 'success', text: '已转发到 阿杰、车队' }],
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
