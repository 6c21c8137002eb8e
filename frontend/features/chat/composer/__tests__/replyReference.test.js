// @vitest-environment node
// The reply reference's summary and element type of each kind of quoted message.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { configureChatAccounts } from '../../../../session/chat/chatAccounts.js'
import { envelopeText } from '../../../../session/chat/payloads/envelope.js'
import { replyElemType, replySummary } from '../replyReference.js'

beforeEach(() => configureChatAccounts({ serverAdmin: 'admin', businessNoticeSender: 'notice' }))
afterEach(() => configureChatAccounts({}))

const progress = envelopeText(
  'zq_order_progress',
  JSON.stringify({ orderId: 'o1', orderNo: 'SO1', status: 'COMPLETED', title: '订单已完成', content: '请确认' }),
)
const custom = (fields) => ({ type: 'TIMCustomElem', previewText: '[自定义消息]', ...fields })

describe('a quoted message', () => {
  it.each([
    ['a user card with a nickname', custom({ userCard: { nickname: '小明', userId: 'u1' } }), '名片：小明', 2],
    ['a user card without one', custom({ userCard: { userId: 'u1' } }), '名片', 2],
    ['a sticker', custom({ stickerAssetId: 'a1' }), '表情', 2],
    ['a mini program', custom({ miniProgram: { title: '赛程' } }), '小程序：赛程', 2],
    [
      "the service's business card",
      custom({ customData: progress, isServiceWritten: true, previewText: '[订单进度] 订单已完成 · 请确认' }),
      '[订单进度] 订单已完成 · 请确认',
      2,
    ],
    ["a member's look-alike card", custom({ customData: progress }), '[自定义消息]', 0],
    ['a text', { type: 'TIMTextElem', text: '\n第一行\n第二行' }, '第一行', 1],
  ])('%s: "%s", element type %s', (_, message, summary, elemType) => {
    expect([replySummary(message), replyElemType(message)]).toEqual([summary, elemType])
  })
})
