/*
 * Which of the message list's rows are drawn. A row far from the viewport stands in as an
 * empty block of its last height, so a long scrolled-back history keeps only the rows
 * around the reader as components. An older page's rows are drawn a few per frame,
 * nearest first, and so are the rows of a large arrival at the end, newest first, so no
 * single task renders and lays out a whole page.
 */
import { nextTick, shallowRef } from 'vue'
import { STAGED_ROWS_PER_FRAME, restoredScrollTop } from './messageScroll.js'
import { UNLOAD_MARGIN_PX } from './useNearViewport.js'

const requestFrame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 16))
const cancelFrame = (handle) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(handle) : clearTimeout(handle))

/**
 * `viewport` is the list's scrolling element (a ref); `isDisposed()` stops the frames once
 * the list is gone; `arrivalsDrawn()` runs after each frame that drew arrived rows (the
 * list follows its end from there).
 */
export function useMessageRows({ viewport, isDisposed, arrivalsDrawn = () => {} }) {
  // Ids of the rows drawn as placeholders, and the height each had when last drawn. A new
  // row is drawn in full; it becomes a placeholder once it lies UNLOAD_MARGIN_PX beyond
  // the viewport and is drawn again when it comes back within that.
  const farIds = shallowRef(new Set())
  const rowHeights = new Map()
  let rowObserver = null

  // Ids of prepended rows not drawn yet (empty slots), drawn from the end of the queue: the
  // rows next to what the reader sees come first. Arrived rows wait in their own queue,
  // drawn before the prepended ones, also from its end: the newest first.
  const staged = shallowRef(new Set())
  let stageQueue = []
  let arrivalQueue = []
  let stageFrame = 0
  const publishStaged = () => (staged.value = new Set([...stageQueue, ...arrivalQueue]))

  function onRowsSeen(entries) {
    let next = null
    for (const entry of entries) {
      const id = entry.target.dataset.slotId
      // An empty slot has no height to keep; the row's own report comes once it is drawn.
      if (staged.value.has(id)) continue
      const far = farIds.value.has(id)
      if (entry.isIntersecting === !far) continue
      next ??= new Set(farIds.value)
      if (entry.isIntersecting) next.delete(id)
      else {
        rowHeights.set(id, entry.boundingClientRect.height)
        next.add(id)
      }
    }
    if (next) farIds.value = next
  }

  // A placeholder is left as it is while its height holds (a re-render of a long history
  // then patches only the rows drawn in full); those are patched as usual.
  const slotMemo = (id) => (farIds.value.has(id) ? [rowHeights.get(id)] : staged.value.has(id) ? ['staged'] : [{}])

  const vObservedRow = {
    mounted: (el) => rowObserver?.observe(el),
    beforeUnmount: (el) => rowObserver?.unobserve(el),
  }

  // Starts watching the slots already drawn; later ones register through vObservedRow.
  function observe() {
    if (typeof IntersectionObserver !== 'function') return
    rowObserver = new IntersectionObserver(onRowsSeen, { root: viewport.value, rootMargin: `${UNLOAD_MARGIN_PX}px 0px` })
    viewport.value.querySelectorAll('[data-slot-id]').forEach((el) => rowObserver.observe(el))
  }

  function stagePrepended(ids) {
    if (ids.length <= STAGED_ROWS_PER_FRAME) return
    stageQueue = [...ids, ...stageQueue]
    publishStaged()
    if (!stageFrame) stageFrame = requestFrame(drawStaged)
  }

  // Rows that arrived at the end in one change, oldest first; the newest few are drawn at
  // once. `presentIds()` gives the list's ids: rows the cache cut meanwhile leave the queue.
  function stageArrived(ids, presentIds) {
    const added = ids.length > STAGED_ROWS_PER_FRAME ? ids.slice(0, ids.length - STAGED_ROWS_PER_FRAME) : []
    if (!added.length && !arrivalQueue.length) return
    const present = arrivalQueue.length ? presentIds() : null
    arrivalQueue = [...(present ? arrivalQueue.filter((id) => present.has(id)) : []), ...added]
    publishStaged()
    if (arrivalQueue.length && !stageFrame) stageFrame = requestFrame(drawStaged)
  }

  // Draws the next few arrived rows, else the next few prepended ones (all of them when
  // `all`), keeping the reading position.
  async function drawStaged(all = false) {
    stageFrame = 0
    if (arrivalQueue.length && all !== true) {
      arrivalQueue = arrivalQueue.slice(0, Math.max(0, arrivalQueue.length - STAGED_ROWS_PER_FRAME))
      publishStaged()
      await nextTick()
      if (isDisposed()) return
      arrivalsDrawn()
      if (arrivalQueue.length || stageQueue.length) stageFrame = requestFrame(drawStaged)
      return
    }
    if (all === true && arrivalQueue.length) {
      arrivalQueue = []
      if (!stageQueue.length) {
        publishStaged()
        await nextTick()
        return
      }
    }
    if (!stageQueue.length) return
    const drawn = all === true ? stageQueue.length : STAGED_ROWS_PER_FRAME
    stageQueue = stageQueue.slice(0, Math.max(0, stageQueue.length - drawn))
    const el = viewport.value
    const m = el ? { scrollTop: el.scrollTop, scrollHeight: el.scrollHeight } : null
    publishStaged()
    await nextTick()
    if (m && viewport.value)
      viewport.value.scrollTop = restoredScrollTop({ oldHeight: m.scrollHeight, oldTop: m.scrollTop, newHeight: viewport.value.scrollHeight })
    if (stageQueue.length && !isDisposed()) stageFrame = requestFrame(drawStaged)
  }

  // Every staged row at once: a jump needs the whole page laid out.
  async function drawAllStaged() {
    if (!stageQueue.length && !arrivalQueue.length) return
    if (stageFrame) cancelFrame(stageFrame)
    await drawStaged(true)
  }

  function dropStaged() {
    if (stageFrame) cancelFrame(stageFrame)
    stageFrame = 0
    stageQueue = []
    arrivalQueue = []
    if (staged.value.size) staged.value = new Set()
  }

  // Another conversation: every row starts drawn in full.
  function reset() {
    farIds.value = new Set()
    rowHeights.clear()
    dropStaged()
  }

  function dispose() {
    dropStaged()
    rowObserver?.disconnect()
  }

  return {
    farIds,
    rowHeights,
    staged,
    slotMemo,
    vObservedRow,
    observe,
    stagePrepended,
    stageArrived,
    // Rows still to be drawn: prepended ones lie above the reader, and a burst's empty slots
    // at the end can leave the list standing at its top for a few frames.
    hasStaged: () => stageQueue.length > 0 || arrivalQueue.length > 0,
    drawAllStaged,
    reset,
    dispose,
  }
}
