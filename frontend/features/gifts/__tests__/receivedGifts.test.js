// @vitest-environment node
// Which received gift cards play their reward: a group's card reaches every member, and
// only the one it is meant for, or whoever has the group open, plays it.
import { describe, expect, it, vi } from 'vitest'
import { envelopeText } from '../../../session/chat/payloads/envelope.js'
import { createEmitter } from '../../../session/emitter.js'
import { createOpenConversation } from '../../../session/openConversation.js'
import { followReceivedGifts } from '../receivedGifts.js'

const msg = (conversationID, fields = {}) => ({
  messageID: `${conversationID}:${Math.random()}`,
  conversationID,
  kind: conversationID.startsWith('GROUP') ? 'group' : 'c2c',
  from: 'peer',
  isSelf: false,
  type: 'TIMTextElem',
  previewText: 'new text',
  isSilentDeleted: false,
  isTypingStatus: false,
  ...fields,
})
const giftCard = (receiverImUserId = '') =>
  envelopeText('zq_gift', JSON.stringify({ giftNo: 'g1', giftName: 'Rose', ...(receiverImUserId ? { receiverImUserId } : {}) }))
const gift = (conversationID, receiverImUserId, fields = {}) =>
  msg(conversationID, { type: 'TIMCustomElem', customData: giftCard(receiverImUserId), previewText: '[礼物]', isServiceWritten: true, ...fields })

// A chat client signed in as "me" that the test makes receive.
function setup() {
  const emitter = createEmitter({ name: 'chat' })
  const chat = { on: emitter.on, getLoginUserId: () => 'me' }
  const open = createOpenConversation()
  const reward = vi.fn()
  const refreshOrderGifts = vi.fn()
  const stop = followReceivedGifts({ chat, open, reward, refreshOrderGifts })
  return { receive: (records) => emitter.emit('messageReceived', records), open, reward, refreshOrderGifts, stop }
}

describe('gift rewards of received messages', () => {
  it.each([
    ['a card naming no receiver', true, 'GROUPg', '', {}],
    ['a card for the user', true, 'C2Ca', 'me', {}],
    ['a group gift to another member', false, 'GROUPg', 'other', {}],
    ['a group gift to another member in the open conversation', true, 'GROUPg', 'other', { open: 'GROUPg' }],
    ['a group gift to another member while another conversation is open', false, 'GROUPg', 'other', { open: 'C2Ca' }],
    ["the user's own gift", false, 'C2Ca', 'other', { isSelf: true }],
    ['a silently deleted card', false, 'C2Ca', 'me', { isSilentDeleted: true }],
    ['a card a peer wrote itself', false, 'C2Ca', 'me', { isServiceWritten: false, previewText: '[自定义消息]' }],
  ])('%s plays its reward: %s', (_, plays, conversationID, receiverImUserId, { open = '', ...fields }) => {
    const { receive, open: record, reward } = setup()
    record.id = open
    const card = gift(conversationID, receiverImUserId, fields)
    receive([card])
    expect(reward.mock.calls).toEqual(plays ? [[card]] : [])
  })

  it('plays the one gift of a mixed batch once, and nothing after the stop', () => {
    const { receive, reward, stop } = setup()
    const card = gift('C2Cm', '')
    const batch = [msg('C2Ca', { previewText: 'one' }), msg('GROUPg', { type: 'TIMGroupTipElem' }), card, msg('C2Cm', { previewText: 'muted' })]
    receive(batch)
    expect(reward.mock.calls).toEqual([[card]])
    stop()
    receive(batch)
    expect(reward).toHaveBeenCalledTimes(1)
  })
})

describe('order gifts announced by a platform notice', () => {
  const notice = (bizType, fields = {}) =>
    msg('C2Cnotices', { type: 'TIMCustomElem', isPlatformNotice: true, customData: JSON.stringify({ title: '收到礼物', bizType }), ...fields })
  it.each([
    ['an order review gift notice', notice('order_review_gift'), true],
    ['another platform notice', notice('ORDER_PAID'), false],
    ["a peer's look-alike (not the notice sender)", notice('ORDER_REVIEW_GIFT', { isPlatformNotice: false }), false],
  ])('%s refreshes the order gift effects: %s', (_, message, refreshes) => {
    const { receive, refreshOrderGifts } = setup()
    receive([msg('C2Ca'), message])
    expect(refreshOrderGifts).toHaveBeenCalledTimes(refreshes ? 1 : 0)
  })
})
