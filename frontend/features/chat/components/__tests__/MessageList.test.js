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
    vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] })
    const { root, state } = mount(MessageList, { conversation: { id: 'C2Cu2', kind: 'c2c', title: '阿杰', userId: 'u2' }, messages: [peer(1), peer(2)] })
    const view = fakeViewport(root)
    // The opening scroll's steps (frames and its 90 ms fallback) run out.
    await vi.advanceTimersByTimeAsync(300)
    view.scrollTo(1500) // the end after the opening scroll

    view.box.height = 2400
    state.messages = [...state.messages, peer(3)]
    await vi.advanceTimersByTimeAsync(0)
    expect(view.el.scrollTo).toHaveBeenCalledTimes(1)
    // The smooth scroll on its way, 400 px short of the end (or the user back up).
    view.scrollTo(1500)
    view.scrollTo(stepTop)
    view.box.height = 2800
    state.messages = [...state.messages, peer(4)]
    await vi.advanceTimersByTimeAsync(0)
    expect(root.querySelector('[data-testid="new-message-prompt"]') !== null).toBe(prompted)
    expect(view.el.scrollTo).toHaveBeenCalledTimes(prompted ? 1 : 2)
  })
})

describe('the message list from the keyboard', () => {
  const peer = (n) => ({ ...own, messageID: `k${n}`, isSelf: false, from: 'u2', timestampMs: SENT_AT + n, text: `第 ${n} 条` })
  const rows = (root) => [...root.querySelectorAll('[data-testid="message-row"]')]
  const press = (target, key, init = {}) => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init })
    target.dispatchEvent(event)
    return event
  }
  const settle = async () => {
    for (let i = 0; i < 4; i++) await nextTick()
  }

  async function list() {
    const view = mount(MessageList, {
      conversation: { id: 'C2Cu2', kind: 'c2c', title: '阿杰', userId: 'u2' },
      messages: [peer(1), peer(2), own],
      menuContext: { now: Date.now() },
    })
    await settle()
    return view
  }

  it('gives the rows one Tab stop, the newest, and moves it with the arrows, Home and End', async () => {
    const { root } = await list()
    expect(rows(root).map((row) => row.tabIndex)).toEqual([-1, -1, 0])
    rows(root)[2].focus()

    // [key, focused row after it]
    const steps = [
      ['ArrowUp', 'k2'],
      ['ArrowUp', 'k1'],
      ['ArrowUp', 'k1'],
      ['End', 'm1'],
      ['ArrowDown', 'm1'],
      ['Home', 'k1'],
      ['ArrowDown', 'k2'],
    ]
    for (const [key, expected] of steps) {
      const event = press(document.activeElement, key)
      await settle()
      expect([key, document.activeElement.dataset.messageId]).toEqual([key, expected])
      // The arrows move the focus, never the list.
      expect(event.defaultPrevented).toBe(true)
    }
    // The Tab stop follows the focus.
    expect(rows(root).map((row) => row.tabIndex)).toEqual([-1, 0, -1])
  })

  it.each([['ContextMenu'], ['F10', { shiftKey: true }]])(
    'opens the message menu on %s with the focus inside; arrows move, Escape gives it back',
    async (key, init) => {
      const { root } = await list()
      const row = rows(root)[2]
      row.focus()
      press(row, key, init)
      await settle()
      const menu = document.querySelector('[data-testid="message-menu"]')
      expect(menu).not.toBeNull()
      const items = [...menu.querySelectorAll('[role="menuitem"]:not([disabled])')]
      expect(document.activeElement).toBe(items[0])
      press(document.activeElement, 'ArrowDown')
      expect(document.activeElement).toBe(items[1])
      press(document.activeElement, 'ArrowUp')
      press(document.activeElement, 'ArrowUp')
      expect(document.activeElement).toBe(items.at(-1))

      // The list moving under it (a new message, the keyboard) leaves it open.
      root.querySelector('[data-testid="message-list-viewport"]').dispatchEvent(new Event('scroll'))
      await settle()
      expect(document.querySelector('[data-testid="message-menu"]')).not.toBeNull()

      press(document.activeElement, 'Escape')
      await settle()
      expect(document.querySelector('[data-testid="message-menu"]')).toBeNull()
      expect(document.activeElement).toBe(row)
    },
  )

  it('closes the menu on Tab, back on its row; a menu opened by the pointer closes when the list scrolls', async () => {
    const { root } = await list()
    const row = rows(root)[1]
    row.focus()
    press(row, 'ContextMenu')
    await settle()
    press(document.activeElement, 'Tab')
    await settle()
    expect(document.querySelector('[data-testid="message-menu"]')).toBeNull()
    expect(document.activeElement).toBe(row)

    row.querySelector('.msg-bubble').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 40, clientY: 40 }))
    await settle()
    expect(document.querySelector('[data-testid="message-menu"]')).not.toBeNull()
    root.querySelector('[data-testid="message-list-viewport"]').dispatchEvent(new Event('scroll'))
    await settle()
    expect(document.querySelector('[data-testid="message-menu"]')).toBeNull()
  })
})

describe("a group member's avatar from the keyboard", () => {
  const group = { id: 'GROUPg1', kind: 'group', title: '周末上分车队', groupId: 'g1' }
  const member = (n, from, nick) => ({
    ...own,
    messageID: `g${n}`,
    conversationID: 'GROUPg1',
    kind: 'group',
    isSelf: false,
    from,
    nick,
    timestampMs: SENT_AT + n,
    text: `第 ${n} 条`,
  })
  const mine = { ...own, messageID: 'g9', conversationID: 'GROUPg1', kind: 'group', timestampMs: SENT_AT + 9 }
  const avatars = (root) => [...root.querySelectorAll('[data-testid="message-row"]')].map((row) => row.querySelector('[data-testid="message-avatar"]'))
  const settle = async () => {
    for (let i = 0; i < 4; i++) await nextTick()
  }
  const press = (target, key, init = {}) => target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }))

  it('is a Tab stop only in the row holding the list’s stop, and never on the user’s own', async () => {
    const { root, state } = mount(MessageList, { conversation: group, messages: [member(1, 'u2', '阿杰'), member(2, 'u3', '小鹿')], canMention: true })
    await settle()
    expect(avatars(root).map((el) => el.tabIndex)).toEqual([-1, 0])
    state.messages = [...state.messages, mine]
    await settle()
    expect(avatars(root).map((el) => el?.tabIndex ?? null)).toEqual([-1, -1, -1])
  })

  it.each([['ContextMenu'], ['F10', { shiftKey: true }]])('opens the member menu on %s with the focus inside; Escape gives it back', async (key, init) => {
    const { root, events } = mount(MessageList, { conversation: group, messages: [member(1, 'u2', '阿杰')], canMention: true })
    await settle()
    const avatar = avatars(root)[0]
    avatar.focus()
    press(avatar, key, init)
    await settle()
    const menu = document.querySelector('[data-testid="message-menu"]')
    expect(menu.getAttribute('aria-label')).toBe('阿杰')
    const items = [...menu.querySelectorAll('[role="menuitem"]')]
    expect(items.map((item) => item.textContent.trim())).toEqual(['@TA', '查看资料'])
    expect(document.activeElement).toBe(items[0])
    press(document.activeElement, 'ArrowDown')
    expect(document.activeElement).toBe(items[1])
    press(document.activeElement, 'Escape')
    await settle()
    expect(document.querySelector('[data-testid="message-menu"]')).toBeNull()
    expect(document.activeElement).toBe(avatar)

    press(avatar, key, init)
    await settle()
    document.activeElement.click()
    await settle()
    expect(events.filter(([name]) => name === 'mention-user')).toEqual([['mention-user', { userId: 'u2', label: '阿杰' }]])
  })
})

// Pictures load as rows are drawn while the reader scrolls: a load reads no size of the
// list at once (a layout of it each), its growth reaches the scrollbars with the content's.
describe('a picture loading in the list', () => {
  it('makes the scrollbars read no sizes', async () => {
    const { root } = mount(MessageList, {
      conversation: { id: 'C2Cu2', kind: 'c2c', title: '阿杰', userId: 'u2' },
      messages: [own],
      menuContext: { now: Date.now() },
    })
    await nextTick()
    const picture = document.createElement('img')
    root.querySelector('.msg-bubble').append(picture)
    // The library's observer has seen the picture come in.
    await nextTick()
    const reads = vi.spyOn(window, 'getComputedStyle')
    picture.dispatchEvent(new Event('load'))
    expect(reads).not.toHaveBeenCalled()
    reads.mockRestore()
  })
})
