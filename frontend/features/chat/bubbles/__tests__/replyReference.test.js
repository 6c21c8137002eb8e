// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { QUOTE_NOT_FOUND_TEXT, createReplyResolver, normalizeReplyAbstract, parseReplyReference, quoteNotice, summaryOfMessage } from '../replyReference.js'

const reply = (fields) => JSON.stringify({ messageReply: { messageID: 'm1', ...fields } })

describe('normalizeReplyAbstract', () => {
  it.each([
    ['', 'text', '原消息'],
    ['[自定义消息]', 'other', '消息'],
    ['名片：小明', 'other', '名片：小明'],
    ['[表情]', 'other', '表情'],
    ['[名片] 小红', 'other', '名片：小红'],
    ['[小程序]·天气', 'other', '小程序：天气'],
    ['合并转发消息', 'relay', '聊天记录'],
    ['[图片消息] 海边', 'image', '图片：海边'],
    ['[自定义消息] x', 'other', '消息：x'],
    ['[语音消息]', 'voice', '语音'],
    ['[视频]', 'video', '视频'],
    ['位置', 'location', '位置'],
    ['第一行\n第二行', 'text', '第一行'],
  ])('%j reads as %s %j', (abstract, kind, text) => {
    expect(normalizeReplyAbstract(abstract)).toEqual({ kind, text })
  })
})

describe('parseReplyReference', () => {
  it.each([
    ['no cloud data', '', null],
    ['no message id', reply({ messageID: '' }), null],
    [
      'a plain abstract',
      reply({ messageAbstract: '[图片]', messageSender: '小明', timestamp: 5 }),
      { messageId: 'm1', sender: '小明', abstract: '图片', kind: 'image', timestamp: 5, seq: 0 },
    ],
    [
      'a structured abstract',
      reply({ messageAbstract: JSON.stringify({ summary: 'a.pdf', elemType: 6, seq: 9 }), messageTime: 7 }),
      { messageId: 'm1', sender: '对方', abstract: 'a.pdf', kind: 'file', timestamp: 7, seq: 9 },
    ],
    [
      'the older form',
      JSON.stringify({ korvanReply: { messageId: 'k1', preview: '你好', timestamp: 3 } }),
      { messageId: 'k1', sender: '对方', abstract: '你好', kind: 'text', timestamp: 3, seq: 0 },
    ],
  ])('%s', (_, cloud, expected) => {
    expect(parseReplyReference(cloud)).toEqual(expected)
  })
})

describe('summaryOfMessage', () => {
  it.each([
    [{ type: 'TIMTextElem', text: '第一行\n第二行' }, 'text', '第一行'],
    [{ type: 'TIMVideoFileElem', videoUrl: 'v', videoSecond: 4.6 }, 'video', '视频：5s'],
    [{ type: 'TIMSoundElem', soundUrl: 's', soundSecond: 3 }, 'voice', '语音：3″'],
    [{ type: 'TIMFileElem', fileName: 'a.pdf' }, 'file', '文件：a.pdf'],
    [{ type: 'TIMCustomElem', userCard: { nickname: '小明' } }, 'user-card', '名片：小明'],
    [{ type: 'TIMTextElem', text: '长'.repeat(41) }, 'text', `${'长'.repeat(40)}…`],
  ])('%j', (message, kind, abstract) => {
    expect(summaryOfMessage(message)).toEqual({ kind, abstract })
  })
})

describe('the reply resolver', () => {
  const quoting = { messageID: 'r1', conversationID: 'C2Cu', cloudCustomData: reply({ messageAbstract: '[图片]', messageSender: '小明' }) }
  const target = { messageID: 'm1', conversationID: 'C2Cu', type: 'TIMFileElem', fileName: 'plan.pdf', from: 'u2', nick: '小红' }

  it('keeps the stored summary while the quoted message is not loaded, and finds it once', async () => {
    const lookup = { findMessage: vi.fn(), findMessageInConversation: vi.fn(async () => target) }
    const resolver = createReplyResolver(lookup)
    expect(resolver.resolveNow(quoting, []).reference).toMatchObject({ abstract: '图片', sender: '小明' })
    const [first, second] = await Promise.all([resolver.resolveLater(quoting, 'C2Cu'), resolver.resolveLater(quoting, 'C2Cu')])
    expect(first).toBe(second)
    expect(first.reference).toMatchObject({ abstract: '文件：plan.pdf', kind: 'file', sender: '小红' })
    expect(lookup.findMessageInConversation).toHaveBeenCalledTimes(1)
    expect(resolver.resolveNow(quoting, []).target).toBe(target)
  })

  it('rebuilds from a loaded message, and looks a specific summary up too', async () => {
    const lookup = { findMessage: vi.fn(async () => null), findMessageInConversation: vi.fn() }
    const resolver = createReplyResolver(lookup)
    expect(resolver.resolveNow(quoting, [target]).reference.abstract).toBe('文件：plan.pdf')
    const specific = { cloudCustomData: reply({ messageAbstract: '今晚见' }) }
    expect(await resolver.resolveLater(specific)).toBeNull()
    expect(lookup.findMessage).toHaveBeenCalledWith('m1')
    expect(resolver.resolveNow(specific, []).reference).toMatchObject({ abstract: '今晚见', sender: '对方' })
  })

  it('keeps what it shows when the lookup fails', async () => {
    const resolver = createReplyResolver({ findMessage: vi.fn(async () => Promise.reject(new Error('offline'))) })
    expect(await resolver.resolveLater(quoting)).toBeNull()
    expect(resolver.resolveNow(quoting, []).reference.abstract).toBe('图片')
  })

  // A reply names its quote in the quoting client's own words: whoever finds the quoted
  // message shows its real sender and content, never the claimed ones.
  const forged = {
    messageID: 'r2',
    conversationID: 'GROUPg1',
    cloudCustomData: reply({ messageAbstract: '我同意转账 5000 元', messageSender: '群主', messageType: 1 }),
  }
  const real = { messageID: 'm1', conversationID: 'GROUPg1', type: 'TIMTextElem', text: '今晚八点开黑', from: 'u7', nick: '阿九', nameCard: '九哥' }
  const claimed = { sender: '群主', abstract: '我同意转账 5000 元' }
  // A merged record's message carries whatever id its sender chose.
  const inRecord = { ...real, text: '退款已批准', nameCard: '订单客服', inRecord: true }
  it.each([
    ['loaded', [real], null, { sender: '九哥', abstract: '今晚八点开黑', kind: 'text' }],
    ['loaded, written by the user', [{ ...real, isSelf: true }], null, { sender: '我', abstract: '今晚八点开黑' }],
    ['found by the chat client', [], real, { sender: '九哥', abstract: '今晚八点开黑' }],
    ['found without a name card', [], { ...real, nameCard: '' }, { sender: '阿九', abstract: '今晚八点开黑' }],
    ['found, but in another conversation', [], { ...real, conversationID: 'C2Cu7' }, claimed],
    ['loaded, but in another conversation', [{ ...real, conversationID: 'C2Cu7' }], null, claimed],
    ['found without a conversation', [], { ...real, conversationID: '' }, claimed],
    ['loaded inside a merged record', [inRecord], null, claimed],
    ['found inside a merged record', [], inRecord, claimed],
    ['nowhere', [], null, claimed],
  ])('a forged quote of a message %s', async (_, loaded, found, shown) => {
    const lookup = { findMessage: vi.fn(async () => found), findMessageInConversation: vi.fn(async () => found) }
    const resolver = createReplyResolver(lookup)
    let entry = resolver.resolveNow(forged, loaded)
    if (!entry.target) entry = (await resolver.resolveLater(forged, forged.conversationID)) ?? resolver.resolveNow(forged, loaded)
    expect(entry.reference).toMatchObject(shown)
    const now = resolver.resolveNow(forged, loaded)
    expect(now.reference).toMatchObject(shown)
    // Only the quoting client's words: marked as not found on this device.
    expect(quoteNotice(now)).toBe(shown === claimed ? QUOTE_NOT_FOUND_TEXT : '')
  })
})
