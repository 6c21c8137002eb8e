import { describe, expect, it, vi } from 'vitest'
import { nextTick, shallowRef } from 'vue'
import { OVERSCAN_ROWS, rowWindow, useWindowedRows } from '../useWindowedRows.js'

// Used outside a component here: no unmount to hook.
vi.mock('vue', async (importOriginal) => ({ ...(await importOriginal()), onBeforeUnmount: () => {} }))

describe('rowWindow', () => {
  // 5,000 rows of 50 px in a 500 px viewport: ten rows show, eleven are drawn (one cut in
  // half at each edge), six more on either side.
  it.each([
    ['at the top', { scrollTop: 0 }, { start: 0, end: 11 + OVERSCAN_ROWS }],
    ['a row boundary', { scrollTop: 5000 }, { start: 100 - OVERSCAN_ROWS, end: 111 + OVERSCAN_ROWS }],
    ['inside a row', { scrollTop: 5049 }, { start: 100 - OVERSCAN_ROWS, end: 111 + OVERSCAN_ROWS }],
    ['at the end', { scrollTop: 5000 * 50 - 500 }, { start: 4990 - OVERSCAN_ROWS, end: 5000 }],
    // A stale scroll position after the rows were replaced by a shorter list.
    ['past the end', { scrollTop: 10_000_000 }, { start: 5000, end: 5000 }],
    ['an overscrolled bounce', { scrollTop: -80 }, { start: 0, end: 11 + OVERSCAN_ROWS }],
  ])('%s', (_, { scrollTop }, expected) => {
    const range = rowWindow({ count: 5000, rowHeight: 50, scrollTop, viewportHeight: 500 })
    expect(range).toMatchObject(expected)
    // The spacers and the drawn rows always add up to the full list's height.
    expect(range.padTop + (range.end - range.start) * 50 + range.padBottom).toBe(5000 * 50)
    expect(range.padTop).toBe(range.start * 50)
  })

  it.each([
    ['no rows', { count: 0, rowHeight: 50, scrollTop: 0, viewportHeight: 500 }, { start: 0, end: 0, padTop: 0, padBottom: 0 }],
    ['fewer rows than fit', { count: 3, rowHeight: 50, scrollTop: 0, viewportHeight: 500 }, { start: 0, end: 3, padTop: 0, padBottom: 0 }],
    ['a viewport not laid out yet', { count: 100, rowHeight: 50, scrollTop: 0, viewportHeight: 0 }, { start: 0, end: 1 + OVERSCAN_ROWS }],
    // An unmeasured (zero) height must not divide by zero and draw every row.
    ['a row height of zero', { count: 5000, rowHeight: 0, scrollTop: 0, viewportHeight: 680 }, { start: 0, end: 11 + OVERSCAN_ROWS, padTop: 0 }],
  ])('%s', (_, input, expected) => {
    expect(rowWindow(input)).toMatchObject(expected)
  })
})

// A viewport whose geometry the test sets; rows report the height given.
function fakeViewport({ scrollTop = 0, clientHeight = 400, rowHeight = 40, count }) {
  const el = {
    scrollTop,
    clientHeight,
    get scrollHeight() {
      return count() * rowHeight
    },
    scrollTo: vi.fn(({ top }) => (el.scrollTop = top)),
    querySelector: (selector) => (selector === '[data-row-index]' && count() ? { getBoundingClientRect: () => ({ height: rowHeight }) } : null),
  }
  return el
}

describe('useWindowedRows', () => {
  it('measures the row height (the font scale), follows the scroll once a frame and reports the distance to the end', async () => {
    const frames = []
    vi.stubGlobal('requestAnimationFrame', (fn) => frames.push(fn))
    const rows = shallowRef(Array.from({ length: 200 }, (_, id) => ({ id })))
    const onFrame = vi.fn()
    const list = useWindowedRows(rows, { rowHeight: 30, onFrame })
    // At font scale 1.3 a row of 30 px lays out at 39.
    list.viewport.value = fakeViewport({ rowHeight: 39, clientHeight: 390, count: () => rows.value.length })
    list.viewport.value.scrollTop = 39 * 100
    list.onScroll()
    list.onScroll()
    expect(frames).toHaveLength(1)
    frames.shift()()
    await nextTick()
    expect(list.rowHeight.value).toBe(39)
    expect([list.range.value.start, list.range.value.end]).toEqual([100 - OVERSCAN_ROWS, 111 + OVERSCAN_ROWS])
    expect(list.windowRows.value[0].id).toBe(100 - OVERSCAN_ROWS)
    expect(onFrame).toHaveBeenCalledWith({ scrollTop: 3900, clientHeight: 390, scrollHeight: 7800 })
    expect(list.distanceToEnd(onFrame.mock.calls[0][0])).toBe(7800 - 3900 - 390)

    list.scrollToIndex(150)
    expect(list.viewport.value.scrollTo).toHaveBeenCalledWith({ top: 150 * 39, behavior: 'auto' })
    vi.unstubAllGlobals()
  })
})

describe('useWindowedRows back to the top', () => {
  // The viewport counts its scroll writes: each one makes the engine lay the page out.
  function watchedViewport(list, rows, scrollTop) {
    const el = fakeViewport({ scrollTop, clientHeight: 400, rowHeight: 40, count: () => rows.value.length })
    let top = scrollTop
    const writes = []
    Object.defineProperty(el, 'scrollTop', {
      get: () => top,
      set: (value) => {
        writes.push(value)
        top = value
      },
    })
    list.viewport.value = el
    return writes
  }

  it.each([
    ['at the top already: no write', 0, false, []],
    ['scrolled down: one write', 4000, false, [0]],
    // The frame that reads a scroll has not come yet: the last reading is not to be trusted.
    ['a scroll waiting for its frame', 0, true, [0]],
  ])('%s; the window moves at once and the geometry is read next frame', async (_, scrollTop, scrolling, expected) => {
    const frames = []
    vi.stubGlobal('requestAnimationFrame', (fn) => frames.push(fn))
    const rows = shallowRef(Array.from({ length: 500 }, (_, id) => ({ id })))
    const list = useWindowedRows(rows, { rowHeight: 40 })
    const writes = watchedViewport(list, rows, scrollTop)
    list.measure()
    if (scrolling) list.onScroll()
    list.toTop()
    expect(writes).toEqual(expected)
    expect(list.range.value.start).toBe(0)
    expect(frames).toHaveLength(1)
    vi.unstubAllGlobals()
  })
})

describe('useWindowedRows keyboard', () => {
  // The rows drawn are those of the window; focusing one records it.
  function drawnList(count) {
    const rows = shallowRef(Array.from({ length: count }, (_, id) => ({ id })))
    const list = useWindowedRows(rows, { rowHeight: 40 })
    const focused = []
    const el = fakeViewport({ rowHeight: 40, clientHeight: 400, count: () => rows.value.length })
    el.querySelector = (selector) => {
      const index = Number(/data-row-index="(\d+)"/.exec(selector)?.[1] ?? list.range.value.start)
      const { start, end } = list.range.value
      return index >= start && index < end ? { getBoundingClientRect: () => ({ height: 40 }), focus: () => focused.push(index) } : null
    }
    list.viewport.value = el
    const key = (key, from) => {
      const event = { key, target: { matches: () => true, getAttribute: () => String(from) }, preventDefault: vi.fn() }
      list.onRowsKeydown(event)
      return event
    }
    return { list, focused, key }
  }

  it('moves along every row, scrolling one outside the window in before focusing it', async () => {
    const { list, focused, key } = drawnList(500)
    key('ArrowDown', 0)
    await vi.waitFor(() => expect(focused).toEqual([1]))
    key('End', 1)
    await vi.waitFor(() => expect(focused).toEqual([1, 499]))
    expect(list.viewport.value.scrollTo).toHaveBeenCalledWith({ top: 499 * 40, behavior: 'auto' })
    expect(list.tabStop.value).toBe(499)
    // At the ends the arrows stay; keys the list does not use are left alone.
    expect(key('ArrowDown', 499).preventDefault).toHaveBeenCalled()
    expect(key('a', 499).preventDefault).not.toHaveBeenCalled()
    expect(key('ArrowUp', 499).preventDefault).toHaveBeenCalled()
    await vi.waitFor(() => expect(focused.at(-1)).toBe(498))
  })

  it('hands the Tab stop to the first drawn row when the focused one scrolled away', async () => {
    const { list } = drawnList(500)
    list.focusIndex.value = 3
    expect(list.tabStop.value).toBe(3)
    list.viewport.value.scrollTop = 200 * 40
    list.measure()
    await nextTick()
    expect(list.tabStop.value).toBe(list.range.value.start)
    expect(list.range.value.start).toBe(200 - OVERSCAN_ROWS)
  })
})
