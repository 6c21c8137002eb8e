/*
 * Arrow keys inside a composite widget with one Tab stop (tabs, listbox, menu, radio
 * group): the arrows of its orientation move to the previous or next item, wrapping,
 * Home and End to the first and last. Tabs and radio groups also select the item they
 * move to.
 */

const KEYS = {
  horizontal: { ArrowLeft: -1, ArrowRight: 1 },
  vertical: { ArrowUp: -1, ArrowDown: 1 },
  both: { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1 },
}

// The index `key` moves to from `index` among `count` items, or -1 for a key the
// widget leaves alone.
export function rovingIndex(key, index, count, { orientation = 'vertical', wrap = true } = {}) {
  if (count <= 0) return -1
  if (key === 'Home') return 0
  if (key === 'End') return count - 1
  const step = KEYS[orientation]?.[key]
  if (!step) return -1
  if (index < 0) return step > 0 ? 0 : count - 1
  const next = index + step
  if (wrap) return (next + count) % count
  return Math.min(count - 1, Math.max(0, next))
}

// Moves the focus among `items` (elements, in order; disabled ones left out) for a
// keydown `event`; `activate` also clicks the item, for tabs and radio groups. Answers
// whether the key was taken.
export function moveFocusByKey(event, items, { orientation = 'vertical', wrap = true, activate = false } = {}) {
  if (event.altKey || event.ctrlKey || event.metaKey || event.isComposing) return false
  const list = [...items].filter((item) => item && !item.disabled)
  const current = list.findIndex((item) => item === event.target || item.contains(event.target))
  const next = rovingIndex(event.key, current, list.length, { orientation, wrap })
  if (next < 0) return false
  event.preventDefault()
  const item = list[next]
  item.focus()
  if (activate && next !== current) item.click()
  return true
}
