import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createApp, h, nextTick, ref } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import MessageList from '../MessageList.vue'

// An IntersectionObserver the test drives: `report(id, near, height)` tells the list's
// observer that the row `id` came within (or went beyond) its margin.
let observers = []
class FakeObserver {
  constructor(callback, options) {
    this.callback = callback
    this.options = options
    this.targets = new Set()
    observers.push(this)
  }
  observe(el) {
    this.targets.add(el)
  }
  unobserve(el) {
    this.targets.delete(el)
  }
  disconnect() {
    this.targets.clear()
  }
}
function report(id, near, height = 0) {
  for (const observer of observers) {
    const target = [...observer.targets].find((el) => el.dataset.slotId === id)
    if (target) observer.callback([{ target, isIntersecting: near, boundingClientRect: { height } }])
  }
}

const c2c = { id: 'C2Cu2', kind: 'c2c', title: '阿杰' }
const textMessage = (n) => ({
  messageID: `m${n}`,
  conversationID: 'C2Cu2',
  kind: 'text',
  type: 'TIMTextElem',
  from: 'u2',
  isSelf: false,
  status: 'success',
  text: `消息 ${n}`,
  timestampMs: 1_700_000_000_000 + n,
})
const rowIds = (root) => [...root.querySelectorAll('[data-testid="message-row"]')].map((el) => el.dataset.messageId)
const placeholder = (root, id) => root.querySelector(`[data-testid="message-row-placeholder"][data-message-id="${id}"]`)

beforeEach(() => {
  observers = []
  vi.stubGlobal('IntersectionObserver', FakeObserver)
})
afterEach(() => {
  unmountAll()
  vi.unstubAllGlobals()
})

describe('rows far from the viewport', () => {
  it('stand in at their last height and come back in full when near again', async () => {
    const { root, state } = mount(MessageList, { conversation: c2c, messages: [1, 2, 3].map(textMessage) })
    await nextTick()
    expect(rowIds(root)).toEqual(['m1', 'm2', 'm3'])
    expect(observers[0].options.rootMargin).toBe('2400px 0px')

    report('m1', false, 73)
    await nextTick()
    expect(rowIds(root)).toEqual(['m2', 'm3'])
    expect(placeholder(root, 'm1').style.height).toBe('73px')

    // A near report for a row drawn in full changes nothing; new messages come in full.
    report('m2', true)
    state.messages = [...state.messages, textMessage(4)]
    await nextTick()
    expect(rowIds(root)).toEqual(['m2', 'm3', 'm4'])
    expect(observers[0].targets.size).toBe(4)

    report('m1', true)
    await nextTick()
    expect(rowIds(root)).toEqual(['m1', 'm2', 'm3', 'm4'])
    expect(placeholder(root, 'm1')).toBeNull()
  })

  it('are drawn in full again in the next conversation', async () => {
    const { root, state } = mount(MessageList, { conversation: c2c, messages: [1, 2].map(textMessage) })
    await nextTick()
    report('m1', false, 50)
    await nextTick()
    expect(rowIds(root)).toEqual(['m2'])
    // Ids alike in the next conversation: nothing of the last one's placeholders carries over.
    state.conversation = { id: 'C2Cu3', kind: 'c2c', title: '小明' }
    state.messages = [1, 2].map(textMessage)
    await nextTick()
    await nextTick()
    expect(rowIds(root)).toEqual(['m1', 'm2'])
  })
})

describe('a page put in front of the list', () => {
  it('renders its own rows only: the placeholders below keep theirs', async () => {
    const { root, state } = mount(MessageList, { conversation: c2c, messages: [6, 7, 8, 9, 10].map(textMessage) })
    await nextTick()
    for (const n of [6, 7, 8]) report(`m${n}`, false, 40 + n)
    await nextTick()
    // The vnode the renderer last patched each slot with: a slot rendered again gets a new one.
    const slot = (id) => root.querySelector(`[data-slot-id="${id}"]`)
    const before = ['m6', 'm7', 'm8'].map((id) => slot(id).__vnode)
    expect(before.every(Boolean)).toBe(true)

    state.messages = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map(textMessage)
    await nextTick()
    expect(rowIds(root)).toEqual(['m1', 'm2', 'm3', 'm4', 'm5', 'm9', 'm10'])
    expect(['m6', 'm7', 'm8'].map((id, i) => slot(id).__vnode === before[i])).toEqual([true, true, true])
    expect(placeholder(root, 'm8').style.height).toBe('48px')

    // A placeholder whose row comes near is rendered again, in full.
    report('m7', true)
    await nextTick()
    expect(slot('m7').__vnode).not.toBe(before[1])
    expect(rowIds(root)).toEqual(['m1', 'm2', 'm3', 'm4', 'm5', 'm7', 'm9', 'm10'])
  })
})

describe('a jump to a far row', () => {
  it('places the row that takes over from the placeholder', async () => {
    const rect = (top, height) => ({ top, height, bottom: top + height, left: 0, right: 0, width: 0, x: 0, y: top })
    let viewportEl = null
    // The target lies 1,000 px down the content; a node taken out of the document has no box.
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function () {
      if (!this.isConnected) return rect(0, 0)
      if (this === viewportEl) return rect(0, 400)
      if (this.dataset.messageId === 'm1') return rect(1000 - viewportEl.scrollTop, 50)
      return rect(0, 0)
    })
    const list = ref(null)
    const root = document.createElement('div')
    document.body.append(root)
    const app = createApp({ render: () => h(MessageList, { ref: list, conversation: c2c, messages: [1, 2].map(textMessage) }) })
    app.mount(root)
    try {
      await nextTick()
      viewportEl = root.querySelector('[data-testid="message-list-viewport"]')
      report('m1', false, 50)
      await nextTick()
      expect(placeholder(root, 'm1')).not.toBeNull()

      const focusing = list.value.focusMessage('m1')
      // Scrolled to the placeholder, the row is near and drawn in its place.
      report('m1', true)
      expect(await focusing).toBe(true)
      expect(rowIds(root)).toContain('m1')
      // (viewport height - row height) / 2 above the row.
      expect(viewportEl.scrollTop).toBe(1000 - 175)
    } finally {
      app.unmount()
      root.remove()
      vi.restoreAllMocks()
    }
  })
})

describe('an older page', () => {
  // Frames run when the test says; every row drawn in full is 50 px high.
  let frames = []
  const runFrame = async () => {
    for (const frame of frames.splice(0)) frame(0)
    for (let i = 0; i < 3; i++) await nextTick()
  }
  beforeEach(() => {
    frames = []
    vi.stubGlobal('requestAnimationFrame', (fn) => frames.push(fn))
    vi.stubGlobal('cancelAnimationFrame', () => {})
  })

  async function openAtTop(ids) {
    const view = mount(MessageList, { conversation: c2c, messages: ids.map(textMessage) })
    const el = view.root.querySelector('[data-testid="message-list-viewport"]')
    let top = 0
    Object.defineProperty(el, 'scrollTop', {
      configurable: true,
      get: () => top,
      set: (value) => {
        top = value
      },
    })
    Object.defineProperty(el, 'scrollHeight', { configurable: true, get: () => rowIds(view.root).length * 50 })
    Object.defineProperty(el, 'clientHeight', { configurable: true, get: () => 500 })
    // The opening scrolls to the end (its last step after two frames or 90 ms); the reader
    // then goes back to the top.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    for (let i = 0; i < 3; i++) await runFrame()
    await vi.advanceTimersByTimeAsync(150)
    vi.useRealTimers()
    await runFrame()
    top = 0
    return { ...view, el, top: () => top }
  }
  const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i)
  const loadsAsked = (events) => events.filter(([name]) => name === 'load-more-messages').length

  it('is drawn a few rows a frame, nearest first, keeping the reading position and the next page back', async () => {
    const { root, state, el, events, top } = await openAtTop(range(21, 40))
    state.messages = range(1, 40).map(textMessage)
    await nextTick()
    await nextTick()
    expect(rowIds(root)).toEqual(range(21, 40).map((n) => `m${n}`))
    // Rows still to draw lie above: no further page yet.
    el.dispatchEvent(new Event('scroll'))
    expect(loadsAsked(events)).toBe(0)

    await runFrame()
    expect(rowIds(root)).toEqual(range(16, 40).map((n) => `m${n}`))
    expect(top()).toBe(250)
    for (let i = 0; i < 3; i++) await runFrame()
    expect(rowIds(root)).toEqual(range(1, 40).map((n) => `m${n}`))
    expect(top()).toBe(1000)

    el.scrollTop = 0
    el.dispatchEvent(new Event('scroll'))
    expect(loadsAsked(events)).toBe(1)
  })

  it('of a few rows, or of another conversation, is drawn at once', async () => {
    const { root, state } = await openAtTop(range(6, 10))
    state.messages = range(1, 10).map(textMessage)
    await nextTick()
    await nextTick()
    expect(rowIds(root)).toEqual(range(1, 10).map((n) => `m${n}`))

    state.messages = range(11, 40).map(textMessage)
    state.conversation = { id: 'C2Cu3', kind: 'c2c', title: '小明' }
    await nextTick()
    await nextTick()
    expect(rowIds(root)).toHaveLength(30)
  })
})

describe('the keyboard over rows far from the viewport', () => {
  it('moves the focus onto a row drawn as an empty block once it is drawn again', async () => {
    const { root } = mount(MessageList, { conversation: c2c, messages: [1, 2, 3].map(textMessage) })
    await nextTick()
    report('m1', false, 73)
    await nextTick()
    const row = (id) => root.querySelector(`[data-testid="message-row"][data-message-id="${id}"]`)
    row('m2').focus()
    row('m2').dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true, cancelable: true }))
    // The list scrolls the block into view; the observer then reports it near.
    await vi.waitFor(() => expect(placeholder(root, 'm1')).not.toBeNull())
    report('m1', true)
    await vi.waitFor(() => expect(document.activeElement).toBe(row('m1')))
    expect(row('m1').tabIndex).toBe(0)
    expect(row('m2').tabIndex).toBe(-1)
  })
})

describe('a large arrival at the end', () => {
  // Frames run when the test says; every row drawn in full is 50 px high, the viewport 500.
  let frames = []
  const runFrame = async () => {
    for (const frame of frames.splice(0)) frame(0)
    for (let i = 0; i < 3; i++) await nextTick()
  }
  beforeEach(() => {
    frames = []
    vi.stubGlobal('requestAnimationFrame', (fn) => frames.push(fn))
    vi.stubGlobal('cancelAnimationFrame', () => {})
  })
  const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i)
  const ids = (from, to) => range(from, to).map((n) => `m${n}`)

  async function openAtEnd(numbers) {
    const view = mount(MessageList, { conversation: c2c, messages: numbers.map(textMessage) })
    const el = view.root.querySelector('[data-testid="message-list-viewport"]')
    let top = 0
    const height = () => rowIds(view.root).length * 50
    Object.defineProperty(el, 'scrollTop', {
      configurable: true,
      get: () => top,
      set: (value) => {
        top = Math.max(0, Math.min(value, height() - 500))
      },
    })
    Object.defineProperty(el, 'scrollHeight', { configurable: true, get: height })
    Object.defineProperty(el, 'clientHeight', { configurable: true, get: () => 500 })
    el.scrollTo = ({ top: to }) => (el.scrollTop = to)
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    for (let i = 0; i < 3; i++) await runFrame()
    await vi.advanceTimersByTimeAsync(150)
    vi.useRealTimers()
    await runFrame()
    return { ...view, el, atEnd: () => top === height() - 500 }
  }

  it('draws the newest rows at once and the rest a few a frame, newest first, following the end', async () => {
    const { root, state, atEnd } = await openAtEnd(range(1, 20))
    expect(atEnd()).toBe(true)
    state.messages = range(1, 40).map(textMessage)
    await nextTick()
    await nextTick()
    expect(rowIds(root)).toEqual([...ids(1, 20), ...ids(36, 40)])
    expect(atEnd()).toBe(true)
    await runFrame()
    expect(rowIds(root)).toEqual([...ids(1, 20), ...ids(31, 40)])
    expect(atEnd()).toBe(true)
    for (let i = 0; i < 3; i++) await runFrame()
    expect(rowIds(root)).toEqual(ids(1, 40))
    expect(atEnd()).toBe(true)
    // Drawn whole: a frame still asked for (the scrollbars' debounced update, which a slow
    // machine lets run) changes no row.
    await runFrame()
    expect(rowIds(root)).toEqual(ids(1, 40))
    expect(atEnd()).toBe(true)
  })

  it('drops from its queue the rows the window cut, and draws a few arrivals at once', async () => {
    const { root, state } = await openAtEnd(range(1, 10))
    // The window moved past every row shown: all 40 are new.
    state.messages = range(21, 60).map(textMessage)
    await nextTick()
    await nextTick()
    expect(rowIds(root)).toEqual(ids(56, 60))
    await runFrame()
    // Cut again before the rest were drawn, with three more at the end drawn at once.
    state.messages = range(44, 63).map(textMessage)
    await nextTick()
    await nextTick()
    expect(rowIds(root)).toEqual(ids(51, 63))
    for (let i = 0; i < 3; i++) await runFrame()
    expect(rowIds(root)).toEqual(ids(44, 63))
    expect(frames).toHaveLength(0)
  })
})
