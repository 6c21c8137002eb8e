// The four selection and display widgets at their edges: a negative amount, "全部" beside
// a disabled zone, the first child that overflows a row, and the chip track's keys.
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { fitRows, visibleCount } from '../FitRow/useFitRow.js'
import GroupChips from '../GroupChips/GroupChips.vue'
import { edgeArrows, keyTarget, scrollIntoView, scrollStep } from '../GroupChips/useGroupChips.js'
import { yuanText } from '../YuanAmount/useYuanAmount.js'
import YuanAmount from '../YuanAmount/YuanAmount.vue'
import ZonePicker from '../ZonePicker/ZonePicker.vue'

afterEach(unmountAll)

describe('YuanAmount', () => {
  it.each([
    [-3.5, '-¥3.50'],
    [0, '¥0.00'],
    [12.345, '¥12.35'],
    [Number.NaN, '¥0.00'],
    [Number.POSITIVE_INFINITY, '¥0.00'],
  ])('%s reads %s', (yuan, shown) => {
    expect(yuanText(yuan)).toBe(shown)
  })

  it('renders the text', () => {
    const { root } = mount(YuanAmount, { yuan: -3.5 })
    expect(root.textContent.trim()).toBe('-¥3.50')
  })
})

describe('FitRow', () => {
  it.each([
    ['everything fits', [40, 40, 40], 132, 3],
    ['half a pixel over still fits', [40, 40, 40], 131.5, 3],
    ['the third child overflows, so it and all after it hide', [40, 40, 40, 10], 120, 2],
    ['a later small child stays hidden after the first overflow', [40, 80, 5], 100, 1],
    ['the first child always shows', [300, 10], 100, 1],
  ])('%s', (_, widths, rowWidth, shown) => {
    expect(visibleCount(widths, rowWidth, 6)).toBe(shown)
  })

  it('fits many rows with every width read before anything is hidden or shown, a child hidden before measured again', () => {
    const log = []
    // Rows as the fitting sees them, noting each read of a size and each change of a child.
    const row = (rowWidth, widths) => ({
      get clientWidth() {
        log.push('read')
        return rowWidth
      },
      children: widths.map((width) => {
        let display = ''
        const style = {
          get display() {
            return display
          },
          set display(value) {
            log.push('write')
            display = value
          },
        }
        return { style, getBoundingClientRect: () => (log.push('read'), { width: display === 'none' ? 0 : width }) }
      }),
    })
    const shown = (element) => [...element.children].map((child) => child.style.display !== 'none')
    const a = row(100, [40, 40, 40])
    const b = row(200, [50, 50])
    a.children[1].style.display = 'none'
    log.length = 0
    fitRows([a, b])
    // One write first (the hidden child shown), then only reads, then the writes.
    expect(log.join(' ')).toMatch(/^write (read )+write$/)
    expect([shown(a), shown(b)]).toEqual([
      [true, true, false],
      [true, true],
    ])
  })
})

describe('ZonePicker', () => {
  const zones = [
    { id: 'a', zoneName: 'QQ区' },
    { id: 'b', zoneName: '微信区' },
    { id: 'c', zoneName: '安卓区' },
  ]
  const chip = (root, name) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === name)

  it('"全部" chooses only the enabled zones, and clears once they are all chosen', async () => {
    const { root, state, events } = mount(ZonePicker, {
      zones,
      modelValue: [],
      multiple: true,
      allShortcut: true,
      disabledIds: ['b'],
      disabledTitle: '暂不可接',
    })
    expect(chip(root, '微信区').disabled).toBe(true)
    expect(chip(root, '微信区').title).toBe('暂不可接')
    chip(root, '全部').click()
    expect(events.at(-1)).toEqual(['update:modelValue', ['a', 'c']])
    state.modelValue = ['a', 'c']
    await nextTick()
    chip(root, '全部').click()
    expect(events.at(-1)).toEqual(['update:modelValue', []])
  })

  it('keeps zone order when toggling, and a single choice emits the id', async () => {
    const multi = mount(ZonePicker, { zones, modelValue: ['c'], multiple: true })
    chip(multi.root, 'QQ区').click()
    expect(multi.events.at(-1)).toEqual(['update:modelValue', ['a', 'c']])
    expect(chip(multi.root, '全部')).toBeUndefined()
    const single = mount(ZonePicker, { zones, modelValue: 'a' })
    chip(single.root, 'QQ区').click()
    chip(single.root, '安卓区').click()
    expect(single.events).toEqual([['update:modelValue', 'c']])
    const blocked = mount(ZonePicker, { zones, modelValue: 'a', disabled: true })
    chip(blocked.root, '安卓区').click()
    expect(blocked.events).toEqual([])
  })
})

describe('GroupChips', () => {
  const items = [
    { value: 'all', label: '全部' },
    { value: '1', label: '王者荣耀', count: 3 },
    { value: '2', label: '和平精英', count: 0 },
  ]

  it('makes the chosen chip the one Tab stop, moves with the arrow keys, and ignores a press on the chosen one', async () => {
    const { root, events, state } = mount(GroupChips, { items, modelValue: '1', ariaLabel: '按游戏筛选' })
    const tabs = [...root.querySelectorAll('[role="tab"]')]
    expect(root.querySelector('[role="tablist"]').getAttribute('aria-label')).toBe('按游戏筛选')
    expect(tabs.map((tab) => tab.tabIndex)).toEqual([-1, 0, -1])
    expect(tabs[2].textContent).toContain('0')
    tabs[1].click()
    expect(events).toEqual([])
    tabs[1].dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }))
    expect(events).toEqual([['update:modelValue', '2']])
    state.modelValue = '2'
    await nextTick()
    tabs[2].dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }))
    expect(events).toHaveLength(1)
  })

  it('shows arrows only past a pixel of overflow, steps at least 120 px and reveals a chip with a 24 px margin', () => {
    expect(edgeArrows({ scrollLeft: 1, scrollWidth: 301, clientWidth: 300 })).toEqual({ left: false, right: false })
    expect(edgeArrows({ scrollLeft: 2, scrollWidth: 400, clientWidth: 300 })).toEqual({ left: true, right: true })
    expect([scrollStep(100), scrollStep(400)]).toEqual([120, 280])
    expect(keyTarget('ArrowLeft', 0, 3)).toBe(0)
    expect(keyTarget('Enter', 1, 3)).toBe(-1)
    expect(scrollIntoView({ chipLeft: 500, chipWidth: 60, scrollLeft: 0, clientWidth: 300 })).toBe(284)
    expect(scrollIntoView({ chipLeft: 10, chipWidth: 60, scrollLeft: 100, clientWidth: 300 })).toBe(0)
    expect(scrollIntoView({ chipLeft: 120, chipWidth: 60, scrollLeft: 0, clientWidth: 300 })).toBeNull()
  })
})
