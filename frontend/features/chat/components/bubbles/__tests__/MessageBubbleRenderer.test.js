import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../../test/mount.js'
import MessageBubbleRenderer from '../MessageBubbleRenderer.vue'

const base = {
  messageID: 'm1',
  conversationID: 'C2Cpeer',
  isSelf: false,
  status: 'success',
  timestampMs: Date.UTC(2026, 0, 1, 1, 5),
  previewText: '',
  customData: '',
}

afterEach(unmountAll)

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
})
