// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { configureChatAccounts } from '../../../../session/chat/chatAccounts.js'
import { businessCardSummary, parseTovelBusinessCard } from '../../../../session/chat/payloads/businessCards.js'
import { normalizeMergedMessages, normalizeMessage } from '../../../../session/chat/records/index.js'
import { businessCardOf, messageKindOf, transferCentsOf, walletPayloadOf } from '../messageKinds.js'

const custom = (fields) => ({ type: 'TIMCustomElem', customData: '', text: '', previewText: '', ...fields })
const envelope = (type, data) => JSON.stringify({ type, ver: 1, data })

describe('messageKindOf', () => {
  it.each([
    ['a revoked picture', { type: 'TIMImageElem', imageUrl: 'x', isRevoked: true }, 'system'],
    ['a group tip', { type: 'TIMGroupTipElem' }, 'system'],
    ['a system notice', { type: 'TIMGroupSystemNoticeElem' }, 'system'],
    ['a group notice payload', custom({ customData: envelope('zq_group_notice', { text: '公告' }), isServiceWritten: true }), 'system'],
    ['a picture', { type: 'TIMImageElem', imageUrl: 'https://a/x.jpg' }, 'image'],
    ['a picture without address', { type: 'TIMImageElem', imageUrl: '' }, 'text'],
    ['a video with only a snapshot', { type: 'TIMVideoFileElem', videoSnapshotUrl: 's.jpg' }, 'video'],
    ['a voice', { type: 'TIMSoundElem', soundUrl: 'v.m4a' }, 'audio'],
    ['a file named only', { type: 'TIMFileElem', fileName: 'a.pdf' }, 'file'],
    ['a file with nothing', { type: 'TIMFileElem' }, 'text'],
    ['merged messages', { type: 'TIMRelayElem' }, 'relay'],
    ['a sticker by asset id', custom({ stickerAssetId: '5' }), 'sticker'],
    ['a sticker by local key', custom({ stickerLocalKey: 'k' }), 'sticker'],
    ['a user card', custom({ userCard: { userId: '1' } }), 'user-card'],
    ['a mini program', custom({ miniProgram: { title: 't' } }), 'mini-program'],
    ['a gift card', custom({ customData: envelope('zq_gift', { giftNo: 'g1', giftName: '火箭' }), isServiceWritten: true }), 'business-card'],
    ['a red packet', custom({ customData: JSON.stringify({ type: 'ZQ_RED_PACKET', data: { greeting: 'hi' } }) }), 'wallet-app-guide'],
    ['a hongbao without JSON', custom({ customData: 'legacy 红包 payload' }), 'wallet-app-guide'],
    ['a transfer', custom({ customData: JSON.stringify({ type: 'transfer', amountCents: 100 }) }), 'wallet-app-guide'],
    ['a wallet tip', custom({ customData: JSON.stringify({ type: 'zq_wallet_tip', data: {} }) }), 'custom-fallback'],
    ['a call record', custom({ text: '[视频通话]' }), 'text'],
    ['a group creation by data', custom({ customData: 'group_create' }), 'text'],
    ['a group dismissal by text', custom({ text: '群主已解散群聊' }), 'text'],
    ['an unknown custom payload', custom({ customData: '{"type":"unknown"}' }), 'custom-fallback'],
    ['a location', { type: 'TIMLocationElem', text: '[位置] x' }, 'text'],
    ['plain text', { type: 'TIMTextElem', text: 'hi' }, 'text'],
  ])('%s is %s', (_, message, kind) => {
    expect(messageKindOf(message)).toBe(kind)
  })

  it('parses a business card once per message object', () => {
    const message = custom({ customData: envelope('zq_gift', { giftNo: 'g1' }), isServiceWritten: true })
    const first = businessCardOf(message)
    expect(first).toMatchObject({ kind: 'gift' })
    message.customData = 'changed'
    expect(businessCardOf(message)).toBe(first)
  })
})

describe('who may write a card', () => {
  beforeEach(() => configureChatAccounts({ serverAdmin: 'admin', businessNoticeSender: 'notice' }))
  afterEach(() => configureChatAccounts({}))

  const PAYLOADS = {
    progress: envelope('zq_order_progress', { orderId: 'o1', orderNo: 'NO123456789', status: 'COMPLETED', title: '订单已完成' }),
    quote: envelope('zq_order_quote', { quoteId: 'q1', title: '代练', amount: '88' }),
    split: envelope('zq_order_split', { orderId: 'o1', percent: '30' }),
    gift: envelope('zq_gift', { giftNo: 'g1', giftName: '火箭' }),
    provider: envelope('zq_card', { provider: true, userId: 'u9', nickname: '大神' }),
    moment: envelope('zq_moment', { momentId: 'm1', authorName: '小明', content: '上分' }),
    notice: envelope('zq_group_notice', { text: '本群已解散', event: 'GROUP_DISMISSED' }),
  }
  // What the service reports as a message's writer: its sender, and the account it vouches with.
  const SENDERS = {
    admin: { from: 'admin' },
    notice: { from: 'notice' },
    user: { from: 'peer' },
    vouched: { from: 'peer', modifier: 'admin' },
    'user naming a group admin': { from: 'peer', modifier: 'peer', modifierRole: 'Admin' },
  }
  const record = (payload, sender) =>
    normalizeMessage({ ID: 'x', conversationID: 'C2Cpeer', type: 'TIMCustomElem', payload: { data: payload }, time: 1, ...sender }, { loginUserId: 'me' })

  it.each([
    ['progress', 'admin', 'business-card'],
    ['progress', 'notice', 'business-card'],
    ['progress', 'user', 'custom-fallback'],
    ['progress', 'user naming a group admin', 'custom-fallback'],
    ['quote', 'admin', 'business-card'],
    ['quote', 'user', 'custom-fallback'],
    ['split', 'admin', 'business-card'],
    ['split', 'user', 'custom-fallback'],
    // A paid gift's card is delivered by the payer; the service vouches for it.
    ['gift', 'vouched', 'business-card'],
    ['gift', 'admin', 'business-card'],
    ['gift', 'user', 'custom-fallback'],
    // A provider's own card from a user is the user card clients write.
    ['provider', 'admin', 'business-card'],
    ['provider', 'user', 'user-card'],
    // Users share community moments themselves.
    ['moment', 'user', 'business-card'],
    ['moment', 'admin', 'business-card'],
    ['notice', 'admin', 'system'],
    ['notice', 'user', 'custom-fallback'],
    ['notice', 'user naming a group admin', 'custom-fallback'],
  ])('a %s card from %s is drawn as %s, and the list preview agrees', (payload, sender, kind) => {
    const message = record(PAYLOADS[payload], SENDERS[sender])
    expect(messageKindOf(message)).toBe(kind)
    const card = parseTovelBusinessCard(PAYLOADS[payload])
    if (card && kind !== 'user-card') expect(message.previewText === businessCardSummary(card)).toBe(kind === 'business-card')
  })

  it('believes nothing of a merged record: its messages claim the service as sender or modifier', () => {
    const inner = normalizeMergedMessages({ conversationID: 'C2Cpeer', kind: 'c2c', userID: 'peer' }, [
      { ID: 'i1', from: 'admin', type: 'TIMCustomElem', payload: { data: PAYLOADS.progress } },
      { ID: 'i2', from: 'peer', modifier: 'admin', type: 'TIMCustomElem', payload: { data: PAYLOADS.gift } },
      { ID: 'i3', from: 'admin', type: 'TIMCustomElem', payload: { data: PAYLOADS.notice } },
    ])
    expect(inner.map(messageKindOf)).toEqual(['custom-fallback', 'custom-fallback', 'custom-fallback'])
    expect(inner.map((entry) => [entry.isServiceWritten, entry.fromServiceAccount, entry.isPlatformNotice, entry.inRecord])).toEqual(
      Array(3).fill([false, false, false, true]),
    )
  })
})

describe('wallet payloads', () => {
  it.each([
    ['fields under data', '{"type":"zq_transfer","data":{"amountCents":250}}', 'transfer', { amountCents: 250 }],
    ['fields under a data text', '{"type":"zq_red_packet","data":"{\\"greeting\\":\\"好\\"}"}', 'red-packet', { greeting: '好' }],
    ['fields at the top', '{"type":"redpacket","greeting":"g"}', 'red-packet', { type: 'redpacket', greeting: 'g' }],
    ['a raw transfer word', 'x "transfer" y', 'transfer', {}],
  ])('%s', (_, data, kind, fields) => {
    expect(walletPayloadOf(data)).toEqual({ kind, fields })
  })

  it.each([
    [{ amountCents: 250, amount: 9 }, 250],
    [{ amount: '120' }, 120],
    [{ amountCents: '', amount: 7 }, 7],
    [{}, 0],
  ])('transfer cents of %j', (fields, cents) => {
    expect(transferCentsOf(fields)).toBe(cents)
  })
})
