import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import { ELEMENT_TYPES as E } from '../../records/messageRecord.js'
import MessageList from '../MessageList.vue'

const SENT_AT = Date.UTC(2026, 0, 5, 12, 0, 0)
const own = { messageID: 'm1', conversationID: 'C2Cu2', kind: 'c2c', type: E.text, isSelf: true, from: 'u1', status: 'success', timestampMs: SENT_AT, text: '撤回我' }

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(SENT_AT + 1000)
})
afterEach(() => {
  unmountAll()
  vi.useRealTimers()
})

async function menuItems(root) {
  root.querySelector('.msg-bubble').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 40, clientY: 40 }))
  await nextTick()
  const items = [...document.querySelectorAll('[data-testid^="message-menu-"]')].map((el) => el.dataset.testid.replace('message-menu-', ''))
  document.querySelector('[data-testid="message-menu"]')?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
  return items
}

describe('the message menu of a list left open', () => {
  it('drops the revoke item once two minutes passed, whatever context the pane computed earlier', async () => {
    // The context a parent computed when the conversation opened, then kept.
    const { root } = mount(MessageList, { conversation: { id: 'C2Cu2', kind: 'c2c', title: '阿杰', userId: 'u2' }, messages: [own], menuContext: { now: Date.now() } })
    await nextTick()
    expect(await menuItems(root)).toContain('revoke')
    vi.setSystemTime(SENT_AT + 121_000)
    await nextTick()
    const later = await menuItems(root)
    expect(later).not.toContain('revoke')
    expect(later).toContain('delete')
  })
})
