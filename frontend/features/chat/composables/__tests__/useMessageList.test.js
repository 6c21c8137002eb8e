// The message list's rules without the component: older pages near the top, following
// the end or counting new messages, the reading position after a prepended page, and the
// avatar menu.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import { runInScope, stopScopes } from '../../../../test/scope.js'
import { useMessageList } from '../useMessageList.js'

const c2c = { id: 'C2Cu2', kind: 'c2c', title: '阿杰', userId: 'u2' }
const message = (n, fields = {}) => ({ messageID: `m${n}`, type: 'TIMTextElem', from: 'u2', isSelf: false, status: 'success', text: `第 ${n} 条`, ...fields })

// A viewport 500 px high over `box.height` px of content; scrollTop is clamped like a browser's.
function fakeViewport() {
  const el = document.createElement('div')
  const box = { top: 0, height: 2000 }
  Object.defineProperty(el, 'scrollTop', {
    get: () => box.top,
    set: (value) => {
      box.top = Math.max(0, Math.min(value, box.height - 500))
    },
  })
  Object.defineProperty(el, 'scrollHeight', { get: () => box.height })
  Object.defineProperty(el, 'clientHeight', { get: () => 500 })
  el.scrollTo = vi.fn()
  return { el, box }
}

async function setup(overrides = {}) {
  const props = reactive({
    conversation: c2c,
    messages: [message(1), message(2)],
    loading: false,
    loadingOlder: false,
    olderFailed: false,
    finished: false,
    pending: false,
    jumping: false,
    searchJumpActive: false,
    sidebarOpen: false,
    menuContext: {},
    canMention: false,
    canOpenProfile: true,
    officialUserIds: [],
    ...overrides,
  })
  const events = []
  const { el, box } = fakeViewport()
  const list = runInScope(() => useMessageList(props, (...event) => events.push(event)))
  list.viewport.value = el
  // The opening scroll to the end and its follow-ups.
  await vi.runAllTimersAsync()
  events.length = 0
  const scrollTo = (top) => {
    el.scrollTop = top
    list.onScroll()
  }
  return { props, events, list, el, box, scrollTo }
}

const arrive = async (props, ...added) => {
  props.messages = [...props.messages, ...added]
  await nextTick()
  await nextTick()
}

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] }))
afterEach(() => {
  stopScopes()
  vi.useRealTimers()
})

describe('older pages', () => {
  it.each([
    ['at the top with nothing under way', 0, {}, true],
    ['away from the top', 600, {}, false],
    ['with no messages yet', 0, { messages: [] }, false],
    ['while the cache still sends', 0, { pending: true }, false],
    ['while a page loads', 0, { loadingOlder: true }, false],
    ['after a failed page (the retry button asks)', 0, { olderFailed: true }, false],
    ['once the history is complete', 0, { finished: true }, false],
  ])('a scroll %s: asks for a page %s', async (_, top, overrides, wanted) => {
    const { events, scrollTo } = await setup(overrides)
    scrollTo(top)
    expect(events.some(([name]) => name === 'load-more-messages')).toBe(wanted)
  })

  it.each([
    ['a page loading', { loadingOlder: true }, 'loadingOlder', true],
    ['the cache sending', { pending: true }, 'pending', true],
    ['a page that failed', { loadingOlder: true }, 'olderFailed', false],
  ])('a top reached during %s asks once the list is idle, if still due', async (_, busy, key, wanted) => {
    const { props, events, scrollTo } = await setup(busy)
    scrollTo(0)
    expect(events).toEqual([])
    if (key === 'olderFailed') props.olderFailed = true
    props.loadingOlder = false
    props.pending = false
    await nextTick()
    await nextTick()
    expect(events.filter(([name]) => name === 'load-more-messages').length).toBe(wanted ? 1 : 0)
  })

  // A burst's rows wait as empty slots while the window cuts the rows above them: the list
  // briefly stands at its top although the reader never left the end.
  it('asks for no page while a burst at the end is still being drawn', async () => {
    const { props, events, box, scrollTo } = await setup()
    const burst = Array.from({ length: 30 }, (_, i) => message(i + 3))
    await arrive(props, ...burst)
    box.height = 1200
    scrollTo(0)
    await vi.runAllTimersAsync()
    expect(events.filter(([name]) => name === 'load-more-messages')).toEqual([])
  })

  it('keeps the first message shown where it was when a page is put in front', async () => {
    const { props, el, box } = await setup({ messages: [message(3), message(4)] })
    el.scrollTop = 30
    props.messages = [message(1), message(2), ...props.messages]
    await nextTick()
    // The page is drawn after the list took its measures.
    box.height = 2400
    await nextTick()
    expect(el.scrollTop).toBe(430)
    expect(el.scrollTo).not.toHaveBeenCalled()
  })
})

describe('messages arriving at the end', () => {
  it.each([
    ['follow while the list is at its end', 1500, [message(3)], {}, 'scroll', 0],
    ['are counted while the user reads further up', 200, [message(3), message(4)], {}, 'prompt', 2],
    ['of the user follow also from further up', 200, [message(3, { isSelf: true })], {}, 'scroll', 0],
    ['do nothing while an older page loads', 200, [message(3)], { loadingOlder: true }, 'none', 0],
    ['do nothing during a jump', 200, [message(3)], { jumping: true }, 'none', 0],
  ])('%s', async (_, top, added, during, expected, prompt) => {
    const { props, list, el, scrollTo } = await setup()
    scrollTo(top)
    Object.assign(props, during)
    await arrive(props, ...added)
    expect(el.scrollTo).toHaveBeenCalledTimes(expected === 'scroll' ? 1 : 0)
    expect(list.pendingNew.value).toBe(prompt)
  })

  // Content that grows under the reader (a long text drawn piece by piece once expanded).
  it.each([
    ['follows its end as the content grows', false, 2500],
    ['stays where the reader is once the reading position is held', true, 1500],
  ])('the list at its end %s', async (_, hold, top) => {
    let resized = null
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback) {
          resized = callback
        }
        observe() {}
        disconnect() {}
      },
    )
    try {
      const { list, el, box, scrollTo } = await setup()
      list.attach()
      scrollTo(1500)
      if (hold) list.holdReadingPosition()
      box.height = 3000
      resized([])
      expect([el.scrollTop, list.atEnd.value]).toEqual([top, !hold])
    } finally {
      vi.unstubAllGlobals()
    }
  })

  // On a busy page the event of the list's own scroll to its end can come after rows were
  // drawn below: only a move up from where the last scroll left it is the user's.
  it.each([
    ['rows drawn below since the last scroll keep it following', 1500, true],
    ['a move up by the user ends it', 1400, false],
  ])('at its end, %s', async (_, top, atEnd) => {
    const { list, el, box } = await setup()
    box.height = 2255
    el.scrollTop = top
    list.onScroll()
    expect(list.atEnd.value).toBe(atEnd)
  })

  it('adds to the count, and "back to the latest" clears it and scrolls down', async () => {
    const { props, list, el, events, scrollTo } = await setup()
    scrollTo(200)
    await arrive(props, message(3))
    await arrive(props, message(4), message(5))
    expect(list.pendingNew.value).toBe(3)
    list.returnLatest()
    expect(events).toEqual([['return-latest']])
    expect(el.scrollTo).toHaveBeenCalledWith({ top: 2000, behavior: 'smooth' })
    expect(list.pendingNew.value).toBe(0)
  })

  // The cache keeps the open conversation within its window: as many rows go above as arrive.
  it.each([
    ['at the end it follows', 1500, 1, 0],
    ['further up it stays where the user is and counts them', 200, 0, 2],
  ])('with the rows above cut, %s', async (_, top, scrolls, prompt) => {
    const { props, list, el, scrollTo } = await setup({ messages: [message(1), message(2), message(3)] })
    scrollTo(top)
    props.messages = [message(3), message(4), message(5)]
    await nextTick()
    await nextTick()
    expect([el.scrollTo.mock.calls.length, el.scrollTop, list.pendingNew.value]).toEqual([scrolls, top, prompt])
  })

  it('tells the cache whether the end shows, and counts what the cache held back', async () => {
    const onAtEnd = vi.fn()
    const { props, list, scrollTo } = await setup({ onAtEnd, unseen: 0 })
    scrollTo(200)
    expect(onAtEnd.mock.calls).toEqual([[false]])
    await arrive(props, message(3))
    props.unseen = 4
    expect(list.pendingNew.value).toBe(5)
    list.returnLatest()
    expect(onAtEnd.mock.calls).toEqual([[false], [true]])
  })

  it.each([
    ['a cut of the rows above keeps following', 1200, 100, [[false], [true]]],
    ['a step back up by the user ends it', 2000, 150, [[false], [true], [false]]],
  ])('during the smooth scroll to the end, %s', async (_, height, top, calls) => {
    const onAtEnd = vi.fn()
    const { list, box, scrollTo } = await setup({ onAtEnd })
    scrollTo(200)
    list.returnLatest()
    box.height = height
    scrollTo(top)
    expect(onAtEnd.mock.calls).toEqual(calls)
  })

  it('forgets the count and the menu in another conversation', async () => {
    const { props, list, scrollTo } = await setup()
    scrollTo(200)
    await arrive(props, message(3))
    list.openAvatarMenu({ userId: 'u2', label: '阿杰', clientX: 10, clientY: 10 })
    props.conversation = { ...c2c, id: 'C2Cu3' }
    await nextTick()
    expect([list.pendingNew.value, list.menu.value]).toEqual([0, null])
  })
})

describe('the avatar menu', () => {
  it.each([
    [true, true, ['mentionUser', 'viewProfile']],
    [false, true, ['viewProfile']],
    [true, false, ['mentionUser']],
    [false, false, null],
  ])('with mention %s and profile %s offers %j', async (canMention, canOpenProfile, ids) => {
    const { list } = await setup({ canMention, canOpenProfile })
    list.openAvatarMenu({ userId: 'u2', label: '阿杰', clientX: 10, clientY: 10 })
    expect(list.menu.value?.sections[0].items.map((item) => item.id) ?? null).toEqual(ids)
  })

  it.each([
    ['mentionUser', ['mention-user', { userId: 'u2', label: '阿杰' }]],
    ['viewProfile', ['open-profile', { userId: 'u2', anchorEl: null, preferredPlacement: 'right' }]],
  ])('%s tells the pane about the member and closes', async (id, event) => {
    const { list, events } = await setup({ canMention: true })
    list.openAvatarMenu({ userId: 'u2', label: '阿杰', clientX: 10, clientY: 10 })
    list.onMenuAction(id)
    expect(events).toEqual([event])
    expect(list.menu.value).toBeNull()
  })
})
