// The themed tooltip: beside its element, never under the pointer, never in the way.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, withDirectives } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import { placeTooltip } from '../placement.js'
import { TOOLTIP_DELAY_MS, shownTooltip, vTip } from '../vTip.js'

const VIEWPORT = { width: 1000, height: 700 }
const SIZE = { width: 60, height: 24 }
// A side-navigation item at the left edge, 48 pixels square, and the next one below it.
const NAV_ITEM = { left: 8, top: 100, right: 56, bottom: 148 }

describe('where the tooltip goes', () => {
  it.each([
    ['beside a nav item, right of it', NAV_ITEM, { x: 30, y: 140 }, ['right'], { side: 'right', x: 64, y: 112 }],
    // The engine's box opened under the pointer, over the next nav item, and took its click.
    ['never under the pointer', NAV_ITEM, { x: 30, y: 160 }, ['bottom', 'right'], { side: 'right', x: 64, y: 112 }],
    [
      'the next side when the first leaves the window',
      { left: 940, top: 300, right: 990, bottom: 330 },
      null,
      ['right', 'bottom'],
      { side: 'bottom', x: 935, y: 338 },
    ],
    ['slid inside the window on its cross axis', { left: 8, top: 2, right: 56, bottom: 20 }, null, ['right'], { side: 'right', x: 64, y: 4 }],
    [
      'under a wide anchor, away from the pointer',
      { left: 100, top: 100, right: 700, bottom: 120 },
      { x: 400, y: 110 },
      ['bottom'],
      { side: 'bottom', x: 370, y: 128 },
    ],
  ])('%s', (_, anchor, pointer, sides, expected) => {
    expect(placeTooltip({ anchor, size: SIZE, viewport: VIEWPORT, pointer, sides })).toEqual(expected)
  })

  it('is not shown where every side would cover the pointer or leave the window', () => {
    // The pointer rests where the only side places it (an element that moved under it).
    expect(placeTooltip({ anchor: NAV_ITEM, size: SIZE, viewport: VIEWPORT, pointer: { x: 90, y: 124 }, sides: ['right'] })).toBeNull()
    expect(placeTooltip({ anchor: { left: 0, top: 0, right: 1000, bottom: 700 }, size: SIZE, viewport: VIEWPORT })).toBeNull()
  })
})

describe('the tooltip directive', () => {
  afterEach(() => {
    unmountAll()
    vi.useRealTimers()
  })

  const Button = defineComponent({
    props: { tip: { type: null, default: '' }, label: { type: String, default: '' } },
    setup: (props) => () => withDirectives(h('button', { type: 'button', 'data-testid': 'target' }, props.label), [[vTip, props.tip]]),
  })
  const target = () => document.querySelector('[data-testid="target"]')
  const pointer = (type, init = {}) =>
    target().dispatchEvent(new PointerEvent(type, { bubbles: type !== 'pointerenter', pointerType: 'mouse', clientX: 500, clientY: 500, ...init }))

  it('shows after a rest of the mouse and goes on a press', async () => {
    vi.useFakeTimers()
    mount(Button, { tip: '消息' })
    pointer('pointerenter')
    vi.advanceTimersByTime(TOOLTIP_DELAY_MS - 1)
    expect(shownTooltip()).toBeNull()
    vi.advanceTimersByTime(1)
    expect(shownTooltip().textContent).toBe('消息')
    expect(shownTooltip().classList.contains('zq-tooltip')).toBe(true)
    pointer('pointerdown')
    expect(shownTooltip()).toBeNull()
  })

  it('stays away while a menu is open and when the pointer leaves first', async () => {
    vi.useFakeTimers()
    mount(Button, { tip: '更多' })
    pointer('pointerenter')
    pointer('pointerleave')
    vi.advanceTimersByTime(TOOLTIP_DELAY_MS)
    expect(shownTooltip()).toBeNull()
    const menu = document.createElement('div')
    menu.setAttribute('role', 'menu')
    document.body.append(menu)
    pointer('pointerenter')
    vi.advanceTimersByTime(TOOLTIP_DELAY_MS)
    expect(shownTooltip()).toBeNull()
    menu.remove()
  })

  it('names an element that has no name of its own, and leaves a named one alone', async () => {
    const { state } = mount(Button, { tip: '搜索消息' })
    expect(target().getAttribute('aria-label')).toBe('搜索消息')
    state.tip = '群成员'
    await nextTick()
    expect(target().getAttribute('aria-label')).toBe('群成员')
    unmountAll()
    mount(Button, { tip: '王小明的完整昵称', label: '王小明' })
    expect(target().hasAttribute('aria-label')).toBe(false)
  })
})
