// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { StorageKeys, storage } from '../../../app/storage.js'
import { configureChatAccounts } from '../chatAccounts.js'
import {
  buildDefaultEmojiToken,
  buildTovelMiniProgramData,
  buildTovelStickerData,
  buildTovelUserCardData,
  buildTypingStatusData,
  businessCardSummary,
  defaultEmojiPlainText,
  isPlatformNotice,
  isTypingStatusCustomData,
  miniProgramElement,
  orderProgressStatusLabel,
  orderProgressStep,
  orderProgressTone,
  parseBusinessNotice,
  parseGroupNotice,
  parseRealtimeSignal,
  parseRedPacketSeal,
  parseTovelBusinessCard,
  parseTovelMiniProgramData,
  parseTovelStickerData,
  parseTovelUserCardData,
  pushRecentDefaultEmoji,
  readRecentDefaultEmojiIds,
  realtimeSignalOfMessage,
  resolveRedPacketSealDisplayText,
  shortOrderNo,
  splitDefaultEmojiText,
  stickerElement,
  userCardElement,
} from '../payloads/index.js'

const envelope = (type, data, ver = 1) => JSON.stringify({ type, ver, data })

describe('business cards', () => {
  it.each([
    [
      envelope('zq_order_progress', { orderId: 'o1', orderNo: 'NO123456789', status: 'IN_SERVICE', title: '陪玩单', content: '已开始', at: 1700000000000 }),
      { kind: 'order-progress', orderId: 'o1', status: 'IN_SERVICE', atMs: 1700000000000 },
      '[订单进度] 陪玩单 · 已开始',
    ],
    [
      envelope('zq_order_quote', { quoteId: 'q1', title: '上分套餐', quoteKind: 'package', amount: '88.00', expireAt: '1700' }),
      { kind: 'order-quote', quoteKind: 'PACKAGE', expireAtMs: 1700 },
      '[套餐] 上分套餐 · ¥88.00',
    ],
    [envelope('zq_order_quote', { quoteId: 'q2', title: '代练' }), { quoteKind: 'CUSTOM', amount: '' }, '[自定义订单] 代练'],
    [envelope('zq_order_split', { orderId: 'o2', percent: '30', slotNo: 2 }), { kind: 'order-split', slotNo: 2, invitedAt: null }, '[订单分份] 邀请你分得 30%'],
    [
      envelope('zq_moment', { momentId: 'm1', authorName: '阿喵', content: '一二三四五六七八九十一二三四五六七八九十一二三四五😀' }),
      { kind: 'moment', mediaCount: 0 },
      '[社区动态] 阿喵：一二三四五六七八九十一二三四五六七八九十一二三四…',
    ],
    [
      envelope('zq_moment', { momentId: 'm2', content: '一二三四五六七八九十一二三四五六七八九十一二三😀' }),
      {},
      '[社区动态] 一二三四五六七八九十一二三四五六七八九十一二三😀',
    ],
    [envelope('zq_moment', { momentId: 'm3' }), {}, '[社区动态]'],
    // Upper-case type, version as text, data as JSON text holding only a gift number.
    ['{"type":" ZQ_GIFT ","ver":"1","data":"{\\"giftNo\\":\\"G1\\"}"}', { kind: 'gift', giftNo: 'G1', giftName: '礼物', quantity: 1 }, '[礼物] 礼物'],
    [envelope('zq_gift', { giftName: '火箭', quantity: 0, pngOssId: 'p', svgaOssId: 's' }), { quantity: 1, pngUrl: 'p', svgaUrl: 's' }, '[礼物] 火箭'],
    [envelope('zq_card', { provider: '1', userId: 'u9', nickname: '' }), { kind: 'provider-card', publicUserId: 'u9', displayName: 'u9' }, '[大神卡] u9'],
  ])('%s reads as its card', (payload, fields, summary) => {
    const card = parseTovelBusinessCard(payload)
    expect(card).toMatchObject(fields)
    expect(businessCardSummary(card)).toBe(summary)
  })

  it.each([
    ['version 2', envelope('zq_order_quote', { quoteId: 'q', title: 't' }, 2)],
    ['version 1.5 as text', envelope('zq_gift', { giftNo: 'g' }, '1.5')],
    ['no version', JSON.stringify({ type: 'zq_gift', data: { giftNo: 'g' } })],
    ['data as a non-object text', envelope('zq_gift', '[1]')],
    ['missing order id', envelope('zq_order_progress', { title: 't' })],
    ['missing split percent', envelope('zq_order_split', { orderId: 'o' })],
    ['gift without number or name', envelope('zq_gift', { quantity: 3 })],
    ['user card without provider flag', envelope('zq_card', { userId: 'u' })],
    ['unknown type', envelope('zq_other', { id: 1 })],
    ['not JSON', '[订单进度]'],
    ['truncated JSON', '{"type":"zq_gift","ver":1,"data":{"giftNo"'],
    ['not a text', { type: 'zq_gift', ver: 1, data: { giftNo: 'g' } }],
  ])('%s is no card', (_, payload) => {
    expect(parseTovelBusinessCard(payload)).toBeNull()
  })

  it('reads group notices separately', () => {
    expect(parseGroupNotice(envelope('zq_group_notice', { text: ' 群已解散 ', event: 'GROUP_DISMISSED' }))).toEqual({
      text: '群已解散',
      event: 'GROUP_DISMISSED',
    })
    expect(parseGroupNotice(envelope('zq_group_notice', { event: 'X' }))).toBeNull()
    expect(parseTovelBusinessCard(envelope('zq_group_notice', { text: 'x' }))).toBeNull()
  })

  it.each([
    ['ACCEPTED', 0, 'active', '已接单'],
    ['IN_SERVICE', 1, 'active', '服务中'],
    ['SUBMITTED', 2, 'active', '待确认'],
    ['REVIEW', 3, 'success', '待评价'],
    ['COMPLETED', 3, 'success', '已完成'],
    ['DISPUTE', null, 'danger', '纠纷中'],
    ['CANCELLED', null, 'closed', '已取消'],
    ['REFUNDED', null, 'closed', '已退款'],
    ['HALL_OPEN', null, 'active', '大厅待抢'],
    ['toString', null, 'active', ''],
    ['', null, 'active', ''],
  ])('order status %s: step %s, tone %s, label %s', (status, step, tone, label) => {
    expect([orderProgressStep(status), orderProgressTone(status), orderProgressStatusLabel(status)]).toEqual([step, tone, label])
  })

  it('shows long order numbers by their last six characters', () => {
    expect([shortOrderNo('ZQ20240101123456'), shortOrderNo('123456'), shortOrderNo(null)]).toEqual(['123456', '123456', ''])
  })
})

describe('client cards', () => {
  it.each([
    [{ userId: ' u1 ', nickname: '小明', avatar: 'a.png' }, { userId: 'u1', nickname: '小明', avatar: 'a.png', bio: '', provider: false }, '[名片] 小明'],
    [
      { userId: 'u2', nickname: '', avatar: '', bio: '专业', provider: true, imUserId: 'im2', skillText: '上分', completedOrderCount: 3, rating: ' ' },
      { userId: 'u2', bio: '专业', provider: true, imUserId: 'im2', skillText: '上分', rating: '', completedOrderCount: 3 },
      '[大神卡] u2',
    ],
  ])('user card %j round-trips', (card, read, description) => {
    const element = userCardElement(card)
    expect(element).toMatchObject({ description, extension: 'zq_card' })
    expect(parseTovelUserCardData(element.data)).toMatchObject(read)
  })

  it('accepts the older user card field names and refuses cards without id and nickname', () => {
    expect(parseTovelUserCardData(envelope('zq_card', { userID: 'u', nick: 'n' }))).toMatchObject({ userId: 'u', nickname: 'n' })
    expect(parseTovelUserCardData(envelope('zq_card', { avatar: 'a' }))).toBeNull()
    expect(parseTovelUserCardData(envelope('zq_card', { userId: 'u' }, 2))).toBeNull()
    expect(() => buildTovelUserCardData({ avatar: 'a' })).toThrow('名片缺少用户ID和昵称')
  })

  it('writes digit-only sticker ids as JSON numbers and reads them back as texts', () => {
    const data = buildTovelStickerData({ source: 'store', packId: '12', assetId: '123', url: 'u' })
    expect(data).toBe('{"type":"zq_sticker","ver":1,"data":{"source":"store","packId":12,"assetId":123,"url":"u","hash":""}}')
    expect(parseTovelStickerData(data)).toEqual({ source: 'store', localKey: '', packId: '12', assetId: '123', url: 'u', hash: '' })
    expect(stickerElement({ source: 'default', localKey: 'k', assetId: 'a1' })).toMatchObject({ description: '[表情]', extension: 'zq_sticker' })
  })

  it.each([
    ['an id of 19 digits', '1234567890123456789'],
    ['an id with a leading zero', '0061'],
    ['an id with letters', 'abc'],
  ])('keeps %s exact', (_, assetId) => {
    expect(parseTovelStickerData(buildTovelStickerData({ source: 'favorite', assetId }))?.assetId).toBe(assetId)
  })

  it.each([
    ['unknown source', envelope('zq_sticker', { source: 'web', assetId: '1' })],
    ['wrong type', envelope('zq_card', { source: 'store' })],
    ['version 2', envelope('zq_sticker', { source: 'store' }, 2)],
    ['not JSON', 'zq_sticker'],
  ])('refuses a sticker with %s', (_, payload) => {
    expect(parseTovelStickerData(payload)).toBeNull()
  })

  it('refuses to build a sticker of an unknown source', () => {
    expect(() => buildTovelStickerData({ source: 'web' })).toThrow('表情来源无效')
  })

  it.each([
    [
      { title: ' 抽奖 ', entryType: 'WEB', url: 'https://m.example/x', extra: { ' k ': ' v ', e: ' ' } },
      { entryType: 'web', extra: { k: 'v' } },
      '[小程序] 抽奖',
    ],
    [{ title: '', entryType: 'App', appId: 'wx1' }, { entryType: 'app', appId: 'wx1', url: '', extra: {} }, '[小程序] 小程序'],
  ])('mini program %j round-trips', (program, read, description) => {
    const element = miniProgramElement(program)
    expect(element.description).toBe(description)
    expect(JSON.parse(element.data).data).not.toHaveProperty(read.entryType === 'app' ? 'url' : 'appId')
    expect(parseTovelMiniProgramData(element.data)).toMatchObject(read)
  })

  it('refuses mini programs whose entry cannot open', () => {
    expect(parseTovelMiniProgramData(envelope('zq_mini_program', { title: 't', entryType: 'other', appId: 'a' }))).toBeNull()
    expect(parseTovelMiniProgramData(envelope('zq_mini_program', { title: 't', entryType: 'app', url: 'u' }))).toBeNull()
    expect(() => buildTovelMiniProgramData({ title: 't' })).toThrow('网页小程序缺少链接')
    expect(() => buildTovelMiniProgramData({ title: 't', entryType: 'app' })).toThrow('应用小程序缺少AppID')
  })
})

describe('red packet seals', () => {
  const sticker = { source: 'store', pack_id: 7, asset_id: '8', url: 'u' }
  it.each([
    [{ sealType: 'TEXT', sealText: '恭喜发财' }, { type: 'text', text: '恭' }, '恭'],
    [{ seal_type: 'text', seal_text: '😀好' }, { type: 'text', text: '😀' }, '😀'],
    [{ sealType: 'text' }, { type: 'text', text: '福' }, '福'],
    [{ sealType: 'avatar' }, { type: 'default', text: '福' }, '福'],
    [{ sealType: 'avatar', seal_avatar_url: ' https://a/x.png ' }, { type: 'avatar', avatarUrl: 'https://a/x.png' }, '福'],
    [{ sealType: 'sticker', sealSticker: sticker }, { type: 'sticker', sticker: { source: 'store', packId: '7', assetId: '8' } }, '福'],
    [{ sealType: 'sticker', seal_sticker_json: JSON.stringify(sticker) }, { type: 'sticker' }, '福'],
    [{ sealType: 'sticker', sealSticker: { source: 'nope' } }, { type: 'default' }, '福'],
    [{ sealType: 'glitter' }, { type: 'default' }, '福'],
    [{}, { type: 'default', text: '福', avatarUrl: '' }, '福'],
  ])('%j gives the seal %j', (fields, seal, shown) => {
    const parsed = parseRedPacketSeal(fields)
    expect(parsed).toMatchObject(seal)
    expect(resolveRedPacketSealDisplayText(parsed)).toBe(shown)
  })

  it('reads the seal from a wallet payload text', () => {
    expect(parseRedPacketSeal(JSON.stringify({ type: 'zq_red_packet', data: { sealType: 'text', sealText: '喜' } })).text).toBe('喜')
  })
})

describe('typing state, signals and notices', () => {
  it.each([
    [buildTypingStatusData({ isTyping: true }), true],
    [buildTypingStatusData({ isTyping: false }), true],
    ['{"businessID":"user_typing_status","typingStatus":1,"userAct', true],
    ['{"businessID":"other","note":"user_typing_status"}', false],
    ['{"businessID":"user_typing_status"} trailing', true],
    ['hello', false],
  ])('%s is typing state: %s', (payload, typing) => {
    expect(isTypingStatusCustomData(payload)).toBe(typing)
  })

  it('writes the typing fields other clients read', () => {
    expect(JSON.parse(buildTypingStatusData({ isTyping: true }))).toEqual({
      businessID: 'user_typing_status',
      typingStatus: 1,
      userAction: 14,
      version: 0,
      actionParam: 'EIMAMSG_InputStatus_Ing',
    })
  })

  const signal = JSON.stringify({ schema: 'sarvon.hall.signal.v1', event: 'OPEN', orderId: 'o1', gameId: 'g', serviceType: 'COACHING' })
  const channelMessage = (fields) => ({ type: 'TIMCustomElem', conversationType: 'GROUP', conversationID: 'GROUPhall', payload: { data: signal }, ...fields })

  it('parses hall signals only with the quoted schema key and a known schema', () => {
    expect(parseRealtimeSignal(signal)).toEqual({ schema: 'sarvon.hall.signal.v1', event: 'OPEN', orderId: 'o1', gameId: 'g', serviceType: 'COACHING' })
    expect(parseRealtimeSignal("{schema:'sarvon.hall.signal.v1'}")).toBeNull()
    expect(parseRealtimeSignal(JSON.stringify({ schema: 'sarvon.other.v1' }))).toBeNull()
  })

  it.each([
    ['a joined channel', channelMessage({}), true],
    ['a joined channel named by groupID', channelMessage({ conversationID: '', groupID: 'hall' }), true],
    ['a group not joined', channelMessage({ conversationID: 'GROUPother' }), false],
    ['a one-to-one chat from a peer named like the channel', channelMessage({ conversationType: 'C2C', conversationID: 'C2Chall', to: 'hall' }), false],
    ['a text element', channelMessage({ type: 'TIMTextElem' }), false],
  ])('a signal in %s is recognised: %s', (_, message, recognised) => {
    const signal = realtimeSignalOfMessage(message, new Set(['hall']))
    expect(signal === null ? null : signal.groupId).toBe(recognised ? 'hall' : null)
  })

  it('takes platform notices only from the configured notice sender', () => {
    configureChatAccounts({ serverAdmin: 'Admin', businessNoticeSender: 'notice' })
    const data = JSON.stringify({
      schema: 'sarvon.biz.notice.v1',
      title: '上新',
      content: 'c',
      targetType: 'provider_order_hall',
      bizType: 'order_review_gift',
    })
    expect(isPlatformNotice({ from: 'notice', payload: { data } })).toBe(true)
    expect(isPlatformNotice({ from: 'peer', payload: { data } })).toBe(false)
    expect(isPlatformNotice({ from: 'Admin', payload: { data } })).toBe(false)
    expect(parseBusinessNotice(data)).toEqual({ title: '上新', content: 'c', targetType: 'PROVIDER_ORDER_HALL', bizType: 'ORDER_REVIEW_GIFT' })
    expect(parseBusinessNotice('not json')).toBeNull()
    configureChatAccounts({})
    expect(isPlatformNotice({ from: '', payload: { data } })).toBe(false)
  })
})

describe('built-in emoji', () => {
  it.each([
    [
      '[e:001]你好[e:]',
      [
        { type: 'emoji', value: '001' },
        { type: 'text', value: '你好' },
        { type: 'text', value: '[e:]' },
      ],
    ],
    ['', [{ type: 'text', value: '' }]],
    [
      'a[e:0061][e:x y]',
      [
        { type: 'text', value: 'a' },
        { type: 'emoji', value: '0061' },
        { type: 'text', value: '[e:x y]' },
      ],
    ],
  ])('%j splits into segments', (value, segments) => {
    expect(splitDefaultEmojiText(value)).toEqual(segments)
  })

  it('writes tokens and plain texts', () => {
    expect([buildDefaultEmojiToken(' 001 '), buildDefaultEmojiToken('  ')]).toEqual(['[e:001]', ''])
    expect(defaultEmojiPlainText('hi[e:001][e:]!')).toBe('hi[表情][表情]!')
  })

  beforeEach(() => storage.remove(StorageKeys.activeUserId))

  it('keeps the recent list per user, newest first, within the limit', () => {
    storage.set(StorageKeys.activeUserId, 'u1')
    for (let i = 0; i < 30; i++) pushRecentDefaultEmoji(String(i).padStart(3, '0'))
    expect(readRecentDefaultEmojiIds()).toHaveLength(24)
    expect(pushRecentDefaultEmoji('020')[0]).toBe('020')
    expect(readRecentDefaultEmojiIds(3)).toEqual(['020', '029', '028'])
    expect(readRecentDefaultEmojiIds(0)).toEqual(['020'])
    pushRecentDefaultEmoji('  ')
    expect(readRecentDefaultEmojiIds()).toHaveLength(24)
    expect(storage.get('recent_default_emoji_u1')).toContain('020')
    storage.set(StorageKeys.activeUserId, 'u2')
    expect(readRecentDefaultEmojiIds()).toEqual([])
    storage.set('recent_default_emoji_u2', '{broken')
    expect(readRecentDefaultEmojiIds()).toEqual([])
  })

  it('loads the emoji ids once, and an empty list for the page after a failure', async () => {
    vi.resetModules()
    const { loadDefaultEmojiIds } = await import('../payloads/emoji.js')
    const fetchImpl = vi.fn(async () => ({ ok: true, json: async () => ['assets/emoji_default/72-72/001.png', 'x/72-72/0061.png', 'other.txt'] }))
    const [first, second] = await Promise.all([loadDefaultEmojiIds(fetchImpl), loadDefaultEmojiIds(fetchImpl)])
    expect(first).toEqual(['001', '0061'])
    expect(second).toBe(first)
    expect(fetchImpl).toHaveBeenCalledTimes(1)

    vi.resetModules()
    const fresh = await import('../payloads/emoji.js')
    const failing = vi.fn(async () => ({ ok: false }))
    expect(await fresh.loadDefaultEmojiIds(failing)).toEqual([])
    expect(await fresh.loadDefaultEmojiIds(failing)).toEqual([])
    expect(failing).toHaveBeenCalledTimes(1)
  })
})
