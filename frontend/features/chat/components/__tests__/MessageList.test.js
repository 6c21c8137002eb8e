import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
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
