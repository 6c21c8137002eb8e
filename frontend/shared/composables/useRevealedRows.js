// Rows appended to a long list are mounted a few per task, so a page of heavy cards never
// makes one long task; each step waits for the frame after the last one, so a frame lays
// out and paints one step's cards rather than a page's. A list that is replaced (its
// first row changed) is drawn at once, one that shrinks is cut to its length.
// `complete` holds once every row is drawn.
import { computed, getCurrentScope, onScopeDispose, ref, watch } from 'vue'

export const REVEAL_STEP = 10

// Runs `fn` in a task of its own once the next frame has been drawn; answers its cancel.
export function afterNextFrame(fn) {
  let timer = null
  const frame = requestAnimationFrame(() => (timer = setTimeout(fn, 0)))
  return () => {
    cancelAnimationFrame(frame)
    clearTimeout(timer)
  }
}

export function useRevealedRows(rows, { step = REVEAL_STEP, rowKey = (row) => row.id, schedule = afterNextFrame, cancel = (stop) => stop() } = {}) {
  const count = ref(rows.value.length)
  let pending = null

  const stop = () => {
    if (pending !== null) cancel(pending)
    pending = null
  }
  const grow = () => {
    pending = null
    count.value = Math.min(rows.value.length, count.value + step)
    if (count.value < rows.value.length) pending = schedule(grow)
  }

  watch(rows, (next, previous) => {
    const replaced = !previous.length || !next.length || rowKey(next[0]) !== rowKey(previous[0])
    if (replaced || next.length <= count.value) {
      stop()
      count.value = next.length
    } else if (pending === null) {
      pending = schedule(grow)
    }
  })
  if (getCurrentScope()) onScopeDispose(stop)

  const complete = computed(() => count.value >= rows.value.length)
  const shown = computed(() => (complete.value ? rows.value : rows.value.slice(0, count.value)))
  return { shown, complete }
}

// Splits rows into groups of about `size` for the list to wrap, so the browser skips a
// whole group off screen instead of looking at each card. A row keeps the group it was
// first placed in, so removing one row does not move every later card to another group;
// a new list (first row changed) is grouped afresh. Each group is keyed by its first row,
// and a group whose rows are the ones it had last time keeps its array, so the list redraws
// only the groups that changed.
export function rowGrouper(size) {
  let placed = new Map()
  let lastRows = new Map()
  let firstId
  return (rows) => {
    if (rows[0]?.id !== firstId) {
      placed = new Map()
      lastRows = new Map()
    }
    firstId = rows[0]?.id
    const groups = []
    rows.forEach((row, index) => {
      if (!placed.has(row.id)) placed.set(row.id, Math.floor(index / size))
      const group = placed.get(row.id)
      const last = groups[groups.length - 1]
      if (last && last.group === group) last.rows.push(row)
      else groups.push({ key: row.id, group, rows: [row] })
    })
    const kept = new Map()
    for (const group of groups) {
      const before = lastRows.get(group.key)
      if (before?.length === group.rows.length && before.every((row, index) => row === group.rows[index])) group.rows = before
      kept.set(group.key, group.rows)
    }
    lastRows = kept
    return groups
  }
}
