// Groups far off screen are unmounted at the height they had and drawn again as they come
// back; a hidden list (no height) keeps its groups; a scroller drawn anew is observed anew.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, ref, withDirectives } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { useFarGroups } from '../useFarGroups.js'

// The browser's observer, driven by the test: report(element, near, height).
class FakeObserver {
  static all = []
  constructor(callback, options) {
    this.callback = callback
    this.root = options.root
    this.rootMargin = options.rootMargin
    this.watched = new Set()
    FakeObserver.all.push(this)
  }
  observe(element) {
    this.watched.add(element)
  }
  unobserve(element) {
    this.watched.delete(element)
  }
  disconnect() {
    this.watched.clear()
  }
}
const report = (element, near, height) => {
  const observer = FakeObserver.all.findLast((entry) => entry.watched.has(element))
  observer.callback([{ target: element, isIntersecting: near, boundingClientRect: { height } }])
}

const List = defineComponent({
  props: { groups: { type: Array, required: true }, shown: { type: Boolean, default: true } },
  setup(props) {
    const root = ref(null)
    const { vFarGroup, isFar, farStyle } = useFarGroups(root, { marginPx: 500 })
    return () =>
      props.shown
        ? h(
            'div',
            { ref: root, class: 'scroller' },
            props.groups.map((key) =>
              withDirectives(h('div', { key, class: 'group', 'data-key': key, style: farStyle(key) }, isFar(key) ? [] : [h('p', `cards of ${key}`)]), [
                [vFarGroup, key],
              ]),
            ),
          )
        : null
  },
})

beforeEach(() => {
  FakeObserver.all = []
  vi.stubGlobal('IntersectionObserver', FakeObserver)
})
afterEach(() => {
  unmountAll()
  vi.unstubAllGlobals()
})

describe('far groups', () => {
  it('unmounts a group far off screen at its height and draws it again as it comes back', async () => {
    const { root } = mount(List, { groups: ['a', 'b', 'c'] })
    await nextTick()
    const group = (key) => root.querySelector(`[data-key="${key}"]`)
    const [observer] = FakeObserver.all
    expect([observer.root, observer.rootMargin, observer.watched.size]).toEqual([root.querySelector('.scroller'), '500px 0px', 3])

    report(group('a'), false, 812.5)
    await nextTick()
    expect(group('a').textContent).toBe('')
    expect(group('a').style.height).toBe('812.5px')
    expect(group('b').textContent).toBe('cards of b')

    report(group('a'), true, 812.5)
    await nextTick()
    expect(group('a').textContent).toBe('cards of a')
    expect(group('a').style.height).toBe('')
  })

  it('keeps the groups of a hidden list drawn (no height), and forgets a group removed', async () => {
    const { root, state } = mount(List, { groups: ['a', 'b'] })
    await nextTick()
    const group = (key) => root.querySelector(`[data-key="${key}"]`)
    report(group('a'), false, 0)
    await nextTick()
    expect(group('a').textContent).toBe('cards of a')

    report(group('b'), false, 300)
    await nextTick()
    const element = group('b')
    state.groups = ['a']
    await nextTick()
    expect(FakeObserver.all[0].watched.has(element)).toBe(false)
    // The same key placed again is drawn until the observer says otherwise.
    state.groups = ['a', 'b']
    await nextTick()
    expect(group('b').textContent).toBe('cards of b')
  })

  it('observes the groups of a scroller drawn anew against the new scroller', async () => {
    const { root, state } = mount(List, { groups: ['a'] })
    await nextTick()
    state.shown = false
    await nextTick()
    state.shown = true
    await nextTick()
    const scroller = root.querySelector('.scroller')
    const last = FakeObserver.all.at(-1)
    expect(FakeObserver.all).toHaveLength(2)
    expect([last.root, last.watched.has(root.querySelector('[data-key="a"]'))]).toEqual([scroller, true])
    report(root.querySelector('[data-key="a"]'), false, 200)
    await nextTick()
    expect(root.querySelector('[data-key="a"]').style.height).toBe('200px')
  })
})
