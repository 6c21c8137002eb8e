import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import { ELEMENT_TYPES as E } from '../../../../session/chat/records/messageRecord.js'
import MessageList from '../MessageList.vue'

const SENT_AT = Date.UTC(2026, 0, 5, 12, 0, 0)
const own = {
  messageID: 'm1',
  conversationID: 'C2Cu2',
  kind: 'c2c',
  type: E.text,
  isSelf: true,
  from: 'u1',
  status: 'success',
  timestampMs: SENT_AT,
  text: '撤回我',
}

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
    const { root } = mount(MessageList, {
      conversation: { id: 'C2Cu2', kind: 'c2c', title: '阿杰', userId: 'u2' },
      messages: [own],
      menuContext: { now: Date.now() },
    })
    await nextTick()
    expect(await menuItems(root)).toContain('revoke')
    vi.setSystemTime(SENT_AT + 121_000)
    await nextTick()
    const later = await menuItems(root)
    expect(later).not.toContain('revoke')
    expect(later).toContain('delete')
  })
})

describe('messages arriving while the list scrolls smoothly to its end', () => {
  const peer = (n) => ({
    messageID: `p${n}`,
    conversationID: 'C2Cu2',
    kind: 'c2c',
    type: E.text,
    isSelf: false,
    from: 'u2',
    status: 'success',
    timestampMs: SENT_AT + n,
    text: `第 ${n} 条`,
  })

  // The viewport's numbers as the test sets them; a smooth scroll only records its call.
  function fakeViewport(root) {
    const el = root.querySelector('[data-testid="message-list-viewport"]')
    const box = { top: 0, height: 2000 }
    Object.defineProperty(el, 'scrollTop', {
      configurable: true,
      get: () => box.top,
      set: (value) => {
        box.top = Math.min(value, box.height - 500)
      },
    })
    Object.defineProperty(el, 'scrollHeight', { configurable: true, get: () => box.height })
    Object.defineProperty(el, 'clientHeight', { configurable: true, get: () => 500 })
    el.scrollTo = vi.fn()
    const scrollTo = (top) => {
      box.top = top
      el.dispatchEvent(new Event('scroll'))
    }
    return { el, box, scrollTo }
  }

  it.each([
    ['keeps following while the scroll moves on towards the end', 1700, false],
    ['shows the prompt once the user scrolled back up', 1300, true],
  ])('%s', async (_, stepTop, prompted) => {
    vi.useRealTimers()
    const { root, state } = mount(MessageList, { conversation: { id: 'C2Cu2', kind: 'c2c', title: '阿杰', userId: 'u2' }, messages: [peer(1), peer(2)] })
    const view = fakeViewport(root)
    await new Promise((resolve) => setTimeout(resolve, 300))
    view.scrollTo(1500) // the end after the opening scroll

    view.box.height = 2400
    state.messages = [...state.messages, peer(3)]
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(view.el.scrollTo).toHaveBeenCalledTimes(1)
    // The smooth scroll on its way, 400 px short of the end (or the user back up).
    view.scrollTo(1500)
    view.scrollTo(stepTop)
    view.box.height = 2800
    state.messages = [...state.messages, peer(4)]
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(root.querySelector('[data-testid="new-message-prompt"]') !== null).toBe(prompted)
    expect(view.el.scrollTo).toHaveBeenCalledTimes(prompted ? 1 : 2)
  })
})
