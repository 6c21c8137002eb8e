import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { computed, nextTick } from 'vue'
import { mount, unmountAll } from '../../../../../test/mount.js'

// The chat client's lookup of quoted messages that are not loaded.
const chat = vi.hoisted(() => ({ found: new Map() }))
vi.mock('../../../bubbles/services.js', async () => {
  const { createReplyResolver } = await vi.importActual('../../../bubbles/replyReference.js')
  const find = async (id) => chat.found.get(id) ?? null
  return { replyResolver: createReplyResolver({ findMessage: find, findMessageInConversation: find }) }
})

const { default: MessageBubbleRenderer } = await import('../MessageBubbleRenderer.vue')
const { imService } = await import('../../../../../session/chat/imService.js')
const { cardStateSource } = await import('../../../bubbles/cardStateSource.js')

const base = {
  messageID: 'm1',
  conversationID: 'C2Cpeer',
  isSelf: false,
  status: 'success',
  timestampMs: Date.UTC(2026, 0, 1, 1, 5),
  previewText: '',
  customData: '',
}

beforeEach(() => chat.found.clear())
afterEach(unmountAll)

const settle = async () => {
  for (let i = 0; i < 4; i++) await nextTick()
}
const quoteOf = (messageID, messageAbstract, messageSender) => JSON.stringify({ messageReply: { messageID, messageAbstract, messageSender, messageType: 1 } })

describe('MessageBubbleRenderer', () => {
  it('shows markup and script in a message as typed, with the keyword highlighted as text', async () => {
    const { root } = mount(MessageBubbleRenderer, {
      message: { ...base, type: 'TIMTextElem', text: '<b>x</b><script>alert(1)</script> hi' },
      searchKeyword: 'HI',
    })
    await nextTick()
    const bubble = root.querySelector('[data-testid="bubble-text"]')
    expect(bubble.querySelector('b, script')).toBeNull()
    expect(bubble.textContent).toContain('<b>x</b><script>alert(1)</script> hi')
    expect(bubble.querySelector('mark').textContent).toBe('hi')
  })

  it.each([
    [{ type: 'TIMImageElem', imageUrl: 'https://a.example/x.jpg', imageWidth: 200, imageHeight: 600 }, 'bubble-image', '200px'],
    [{ type: 'TIMFileElem', fileName: 'plan.pdf', fileSize: 2048 }, 'bubble-file', null],
    [{ type: 'TIMGroupTipElem', text: '小明加入了群聊' }, 'bubble-system', null],
    [{ type: 'TIMCustomElem', customData: '{"type":"nope"}', previewText: '[新玩法]' }, 'bubble-custom-fallback', null],
  ])('draws %j with %s', async (fields, testId, width) => {
    const { root } = mount(MessageBubbleRenderer, { message: { ...base, ...fields } })
    await nextTick()
    const bubble = root.querySelector(`[data-testid="${testId}"]`)
    expect(bubble).not.toBeNull()
    if (width) expect(bubble.style.width).toBe(width)
  })

  it('draws the quote above cards and inside media bubbles, and passes profile presses on', async () => {
    const cloudCustomData = JSON.stringify({ messageReply: { messageID: 'gone', messageAbstract: '今晚见', messageSender: '小红' } })
    const card = mount(MessageBubbleRenderer, { message: { ...base, type: 'TIMCustomElem', userCard: { userId: 'u9', nickname: '阿九' }, cloudCustomData } })
    await nextTick()
    const reply = card.root.querySelector('[data-testid="reply-preview"]')
    expect(reply.textContent).toContain('小红')
    expect(reply.textContent).toContain('今晚见')
    card.root.querySelector('[data-testid="bubble-user-card"]').click()
    expect(card.events[0][0]).toBe('open-profile')
    expect(card.events[0][1]).toMatchObject({ userID: 'u9' })

    const file = mount(MessageBubbleRenderer, { message: { ...base, messageID: 'm2', type: 'TIMFileElem', fileName: 'a.pdf', cloudCustomData } })
    await nextTick()
    expect(file.root.querySelector('[data-testid="bubble-file"] [data-testid="reply-preview"]')).not.toBeNull()
  })

  it("opens a provider's shared card as the provider sheet, not a profile card", async () => {
    const opened = vi.fn()
    window.addEventListener('zq:open-detail-sheet', opened)
    const userCard = { userId: '10002', nickname: '阿杰', provider: true, skillText: '国服打野' }
    const { root, events } = mount(MessageBubbleRenderer, { message: { ...base, type: 'TIMCustomElem', userCard } })
    await nextTick()
    const bubble = root.querySelector('[data-testid="bubble-user-card"]')
    expect(bubble.textContent).toContain('大神卡')
    expect(bubble.textContent).toContain('国服打野')
    bubble.click()
    window.removeEventListener('zq:open-detail-sheet', opened)
    expect(opened.mock.calls[0][0].detail).toEqual({ kind: 'provider', publicUserId: '10002' })
    expect(events).toEqual([])
  })

  it.each([
    ['loaded', 'q1', 'prop'],
    ['in the message list', 'q3', 'list'],
    ['found by the chat client', 'q2', 'find'],
  ])('shows the real sender and text of a quoted message that is %s, not what the reply claims', async (_, id, where) => {
    const quoted = { ...base, messageID: id, type: 'TIMTextElem', text: '周六八点开黑', from: 'u7', nick: '阿九' }
    if (where === 'find') chat.found.set(id, quoted)
    const message = { ...base, messageID: `r-${id}`, type: 'TIMTextElem', text: '好的', cloudCustomData: quoteOf(id, '我同意转账 5000 元', '群主') }
    const provide = where === 'list' ? { messageListContext: { messages: computed(() => [quoted, message]) } } : {}
    const { root } = mount(MessageBubbleRenderer, { message, loadedMessages: where === 'prop' ? [quoted] : [] }, { provide })
    // A loaded quote is right from the first frame; only a lookup takes a moment.
    if (where === 'find') await settle()
    else await nextTick()
    const reply = root.querySelector('[data-testid="reply-preview"]')
    expect(reply.textContent).toContain('阿九')
    expect(reply.textContent).toContain('周六八点开黑')
    expect(reply.textContent).not.toMatch(/群主|5000/)
  })

  it("shows the reply's own words for a quoted message nobody can find", async () => {
    const message = { ...base, messageID: 'r9', type: 'TIMTextElem', text: '好的', cloudCustomData: quoteOf('lost', '明天见', '小红') }
    const { root } = mount(MessageBubbleRenderer, { message })
    await settle()
    expect(root.querySelector('[data-testid="reply-preview"]').textContent).toMatch(/小红[\s\S]*明天见/)
  })

  it.each([
    ['a file bubble', { type: 'TIMFileElem', fileName: '2024报价单\u202Efdp.exe', fileSize: 10 }, 'bubble-file'],
    ['a quoted file', { type: 'TIMTextElem', text: 'ok', cloudCustomData: quoteOf('lost', '[文件消息] 2024报价单\u202Efdp.exe', '阿九') }, 'reply-preview'],
  ])('%s shows a name without its direction overrides, its real extension last', async (_, fields, testId) => {
    const { root } = mount(MessageBubbleRenderer, { message: { ...base, ...fields } })
    await settle()
    const part = root.querySelector(`[data-testid="${testId}"]`)
    expect(part.textContent).toContain('2024报价单fdp.exe')
    expect(part.textContent).not.toMatch(/[\u202A-\u202E\u2066-\u2069]/)
    // The file's button is named by its content: "下载", the clean name, the size, the type.
    if (testId === 'bubble-file')
      expect([
        part.getAttribute('aria-label'),
        part.querySelector('.sr-only').textContent,
        part.querySelector('.qb-file-name').textContent,
        part.querySelector('b').textContent,
      ]).toEqual([null, '下载', '2024报价单fdp.exe', 'EXE'])
  })

  const MARKUP = ['<img src=x onerror=alert(1)>', '<b>x</b><script>']
  it.each(
    MARKUP.flatMap((markup) => [
      ['text', markup, { type: 'TIMTextElem', text: markup }, 'bubble-text'],
      ['system', markup, { type: 'TIMGroupTipElem', text: markup }, 'bubble-system'],
      ['file name', markup, { type: 'TIMFileElem', fileName: markup, fileSize: 10 }, 'bubble-file'],
      ['fallback', markup, { type: 'TIMCustomElem', customData: '{"type":"nope"}', previewText: markup }, 'bubble-custom-fallback'],
      ['user card', markup, { type: 'TIMCustomElem', userCard: { userId: 'u9', nickname: markup, bio: markup } }, 'bubble-user-card'],
      ['quote', markup, { type: 'TIMTextElem', text: 'ok', cloudCustomData: quoteOf('lost', markup, markup) }, 'reply-preview'],
    ]),
  )('a %s holding %s shows it as text and creates no element', async (_, markup, fields, testId) => {
    const { root } = mount(MessageBubbleRenderer, { message: { ...base, ...fields } })
    await settle()
    const part = root.querySelector(`[data-testid="${testId}"]`)
    expect(part.textContent).toContain(markup)
    expect(root.querySelector('script, img[src="x"], [onerror]')).toBeNull()
    expect([...root.querySelectorAll('b')].filter((element) => element.textContent === 'x')).toEqual([])
  })

  it('draws a merged history with the same bubbles, a merged history inside it on top', async () => {
    const inner = { ...base, messageID: 'in1', type: 'TIMTextElem', text: '里面那条', nick: '小红' }
    const nested = { ...base, messageID: 'n1', type: 'TIMRelayElem', text: '小红的聊天记录', nick: '小明' }
    const histories = new Map([
      ['outer', [{ ...base, messageID: 'o1', type: 'TIMTextElem', text: '外面那条', nick: '小明' }, nested]],
      ['n1', [inner]],
    ])
    const download = vi.spyOn(imService, 'downloadMergedChatMessages').mockImplementation(async (message) => histories.get(message.messageID) ?? [])
    try {
      const { root } = mount(MessageBubbleRenderer, { message: { ...base, messageID: 'outer', type: 'TIMRelayElem', text: '聊天记录' } })
      await settle()
      root.querySelector('[data-testid="bubble-relay"]').click()
      await vi.waitFor(() => expect(document.querySelectorAll('[data-testid="relay-detail"] [data-testid="bubble-text"]')).toHaveLength(1))
      const [outer] = document.querySelectorAll('[data-testid="relay-detail"]')
      expect(outer.querySelector('[data-testid="bubble-text"]').textContent).toContain('外面那条')
      outer.querySelector('[data-testid="bubble-relay"]').click()
      await vi.waitFor(() => expect(document.querySelectorAll('[data-testid="relay-detail"]')).toHaveLength(2))
      const top = document.querySelectorAll('[data-testid="relay-detail"]')[1]
      await vi.waitFor(() => expect(top.querySelector('[data-testid="bubble-text"]')?.textContent).toContain('里面那条'))
    } finally {
      download.mockRestore()
    }
  })
})

describe('the head of a quote card', () => {
  it.each([
    ['PROVIDER', 'CUSTOM', '自定义订单'],
    ['PROVIDER', 'PACKAGE', '大神套餐'],
    ['ORDER_SERVICE', 'CUSTOM', '客服报价'],
    ['order_service', 'PACKAGE', '客服推荐套餐'],
  ])('issued by %s as %s reads "%s"', async (issuerType, quoteKind, label) => {
    const data = { quoteId: '1970000000000000002', title: '双排开黑', status: 'SENT', amount: '30.00', issuerType, quoteKind }
    const message = {
      ...base,
      messageID: `head-${issuerType}-${quoteKind}`,
      isServiceWritten: true,
      type: 'TIMCustomElem',
      customData: JSON.stringify({ type: 'zq_order_quote', ver: 1, data }),
    }
    const { root } = mount(MessageBubbleRenderer, { message })
    await settle()
    expect(root.querySelector('.qb-order-label').textContent.trim()).toBe(label)
  })
})

describe('the withdraw control of a quote card', () => {
  // `written`: the status the card was written with; "REQUESTED" cards come from the buyer.
  const quoteCard = (isSelf, status, written = 'SENT') => ({
    ...base,
    messageID: `quote-${isSelf}-${status}-${written}`,
    isSelf,
    isServiceWritten: true,
    type: 'TIMCustomElem',
    customData: JSON.stringify({
      type: 'zq_order_quote',
      ver: 1,
      data: { quoteId: '1970000000000000001', title: '双排开黑', status: written, amount: '30.00' },
    }),
  })
  const provideStates = (status, withdrawQuote = vi.fn(async () => undefined)) => {
    cardStateSource.provide({ quoteState: () => status, splitState: () => '', seeProgress: () => {}, invalidate: () => {}, withdrawQuote })
    return withdrawQuote
  }
  afterEach(() => cardStateSource.provide(null))

  it.each([
    ['an own quote waiting for payment', true, 'SENT', true],
    ["the other side's quote", false, 'SENT', false],
    ['an own paid quote', true, 'PAID', false],
    ['an own withdrawn quote', true, 'CANCELLED', false],
    // The buyer's own requirement card, quoted since: the buyer pays it, never withdraws it.
    ['a requirement the buyer wrote, now waiting for their payment', true, 'SENT', false, 'REQUESTED'],
  ])('%s', async (_, isSelf, status, offered, written) => {
    provideStates(status)
    const { root } = mount(MessageBubbleRenderer, { message: quoteCard(isSelf, status, written) })
    await settle()
    expect(Boolean(root.querySelector('[data-testid="bubble-quote-withdraw"]'))).toBe(offered)
  })

  it("asks again on the first press and withdraws the card's quote on the second, without opening the quote", async () => {
    const withdrawQuote = provideStates('SENT')
    const opened = vi.fn()
    window.addEventListener('zq:open-detail-sheet', opened)
    const { root } = mount(MessageBubbleRenderer, { message: quoteCard(true, 'SENT') })
    await settle()
    const control = root.querySelector('[data-testid="bubble-quote-withdraw"]')
    control.click()
    await settle()
    expect([control.textContent.trim(), control.title]).toEqual(['确认撤回？', '再点一次确认撤回，对方将无法再支付这一单'])
    control.click()
    await settle()
    window.removeEventListener('zq:open-detail-sheet', opened)
    expect(withdrawQuote.mock.calls).toEqual([['1970000000000000001', '撤回失败']])
    expect(opened).not.toHaveBeenCalled()
  })
})
