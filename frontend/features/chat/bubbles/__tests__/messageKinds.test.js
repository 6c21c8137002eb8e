import { describe, expect, it } from 'vitest'
import { businessCardOf, messageKindOf, transferCentsOf, walletPayloadOf } from '../messageKinds.js'

const custom = (fields) => ({ type: 'TIMCustomElem', customData: '', text: '', previewText: '', ...fields })
const envelope = (type, data) => JSON.stringify({ type, ver: 1, data })

describe('messageKindOf', () => {
  it.each([
    ['a revoked picture', { type: 'TIMImageElem', imageUrl: 'x', isRevoked: true }, 'system'],
    ['a group tip', { type: 'TIMGroupTipElem' }, 'system'],
    ['a system notice', { type: 'TIMGroupSystemNoticeElem' }, 'system'],
    ['a group notice payload', custom({ customData: envelope('zq_group_notice', { text: '公告' }) }), 'system'],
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
    ['a gift card', custom({ customData: envelope('zq_gift', { giftNo: 'g1', giftName: '火箭' }) }), 'business-card'],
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
    const message = custom({ customData: envelope('zq_gift', { giftNo: 'g1' }) })
    const first = businessCardOf(message)
    message.customData = 'changed'
    expect(businessCardOf(message)).toBe(first)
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
