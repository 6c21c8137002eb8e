/*
 * Only the rows inside the viewport (and a few around it) are rendered: thousands of
 * conversations cost what a screenful does. Rows have one height, measured from a
 * rendered row so that the font scale counts; spacers keep the scroll height right.
 */
import { computed, nextTick, onBeforeUnmount, ref, toValue } from 'vue'
import { rovingIndex } from './rovingFocus.js'

export const DEFAULT_ROW_HEIGHT = 68
export const OVERSCAN_ROWS = 6

// The rendered window of a list: [start, end) and the spacers around it.
export function rowWindow({ count, rowHeight, scrollTop, viewportHeight, overscan = OVERSCAN_ROWS }) {
  const height = rowHeight > 0 ? rowHeight : DEFAULT_ROW_HEIGHT
  const first = Math.floor(Math.max(0, scrollTop) / height)
  const visible = Math.ceil(Math.max(0, viewportHeight) / height) + 1
  const start = Math.max(0, Math.min(count, first - overscan))
  const end = Math.max(start, Math.min(count, first + visible + overscan))
  return { start, end, padTop: start * height, padBottom: (count - end) * height }
}

/*
 * onFrame(reading): called once a frame after scrolling (or `refresh()`), with the
 * viewport's geometry { scrollTop, clientHeight, scrollHeight } read before the window
 * moves: every read of a frame comes before the rows are patched, so the frame lays
 * the list out once instead of once more for a read after the patch.
 */
export function useWindowedRows(rows, { rowHeight = DEFAULT_ROW_HEIGHT, onFrame = null } = {}) {
  const viewport = ref(null)
  const scrollTop = ref(0)
  const viewportHeight = ref(600)
  const measured = ref(rowHeight)
  let frame = 0

  const range = computed(() =>
    rowWindow({ count: toValue(rows).length, rowHeight: measured.value, scrollTop: scrollTop.value, viewportHeight: viewportHeight.value }),
  )
  const windowRows = computed(() => toValue(rows).slice(range.value.start, range.value.end))

  // Scroll events, and changes of the list, are read once a frame.
  function onScroll() {
    if (frame) return
    frame = requestAnimationFrame(() => {
      frame = 0
      const reading = measure()
      if (reading) onFrame?.(reading)
    })
  }

  // Reads the geometry, then moves the window (the rows are patched after this task).
  function measure() {
    const el = viewport.value
    if (!el) return null
    const reading = { scrollTop: el.scrollTop, clientHeight: el.clientHeight, scrollHeight: el.scrollHeight }
    const row = el.querySelector('[data-row-index]')
    const height = row?.getBoundingClientRect?.().height
    scrollTop.value = reading.scrollTop
    viewportHeight.value = reading.clientHeight || viewportHeight.value
    if (height > 0 && Math.abs(height - measured.value) > 0.5) measured.value = height
    return reading
  }

  // Back to the first row for a new list (a new query): the window moves at once, the
  // viewport is scrolled only when it is away from the top (or a scroll waits for its
  // frame), and the geometry is read in the next frame, so a keystroke forces no layout.
  function toTop() {
    const el = viewport.value
    if (el && (scrollTop.value > 0 || frame)) el.scrollTop = 0
    scrollTop.value = 0
    onScroll()
  }

  function scrollToIndex(index, behavior = 'auto') {
    const el = viewport.value
    if (!el) return
    el.scrollTo?.({ top: Math.max(0, index) * measured.value, behavior })
  }

  // How far the viewport's end is from the list's end.
  const distanceToEnd = (reading = viewport.value) => (reading ? reading.scrollHeight - reading.scrollTop - reading.clientHeight : Infinity)

  onBeforeUnmount(() => frame && cancelAnimationFrame(frame))

  // Keyboard: the rows hold one Tab stop; the arrows, Home and End move along every row,
  // drawn or not (one outside the window is scrolled in first). When the focused row has
  // scrolled out of the window, the first drawn row holds the Tab stop, so Tab still
  // reaches the list.
  const focusIndex = ref(0)
  const tabStop = computed(() => {
    const { start, end } = range.value
    return focusIndex.value >= start && focusIndex.value < end ? focusIndex.value : start
  })

  async function focusRow(index) {
    focusIndex.value = index
    const find = () => viewport.value?.querySelector(`[data-row-index="${index}"]`)
    if (!find()) {
      scrollToIndex(index)
      measure()
    }
    await nextTick()
    find()?.focus()
  }

  function onRowsKeydown(event) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.isComposing) return
    if (!event.target.matches?.('[data-row-index]')) return
    const current = Number(event.target.getAttribute('data-row-index'))
    const next = rovingIndex(event.key, Number.isInteger(current) ? current : focusIndex.value, toValue(rows).length, { orientation: 'vertical', wrap: false })
    if (next < 0) return
    event.preventDefault()
    void focusRow(next)
  }

  return {
    viewport,
    range,
    windowRows,
    onScroll,
    refresh: onScroll,
    measure,
    toTop,
    scrollToIndex,
    distanceToEnd,
    rowHeight: measured,
    focusIndex,
    tabStop,
    focusRow,
    onRowsKeydown,
  }
}
