/*
 * The message list from the keyboard: one Tab stop among the rows (the last one focused,
 * else the newest), Up and Down to the previous and next message, Home and End to the
 * first and last loaded, the menu key or Shift+F10 for the message's menu at its row, and
 * Enter to open its picture, video or file. Rows far from the reader are drawn as empty
 * blocks; a row moved to is found by id and drawn first, so the focus survives recycling.
 */
import { computed, nextTick, ref } from 'vue'

export const MESSAGE_ROW = '[data-testid="message-row"]'
// How long a row brought near may take to be drawn.
const DRAW_FRAMES = 12
// What Enter opens in a row: the picture, video or file bubble.
const OPENABLE = '[data-testid="bubble-image"], [data-testid="bubble-video"], [data-testid="bubble-file"]'

// What a key on a focused row does: "previous", "next", "first", "last", "menu", "open",
// or "" for a key the row leaves alone.
export function rowKeyAction(event) {
  if (event.isComposing) return ''
  if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) return 'menu'
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return ''
  return { ArrowUp: 'previous', ArrowDown: 'next', Home: 'first', End: 'last', Enter: 'open' }[event.key] ?? ''
}

// `messages()` the loaded messages, oldest first; `content` the element holding the rows;
// `openMenu({message, clientX, clientY, opener})` the list's message menu; `reveal(id)`
// draws and scrolls to a row not in the page.
export function useMessageKeys({ messages, content, openMenu, reveal }) {
  const activeId = ref('')
  const tabStopId = computed(() => {
    const list = messages()
    return list.some((message) => message.messageID === activeId.value) ? activeId.value : (list.at(-1)?.messageID ?? '')
  })

  const rowOf = (id) => content.value?.querySelector(`${MESSAGE_ROW}[data-message-id="${CSS.escape(id)}"]`) ?? null

  async function focusRow(id) {
    activeId.value = id
    await nextTick()
    let row = rowOf(id)
    if (!row) {
      // A far row stands in as an empty block: brought near, it is drawn a few frames later.
      await reveal(id)
      for (let frame = 0; !row && frame < DRAW_FRAMES; frame++) {
        row = rowOf(id)
        if (!row) await new Promise((resolve) => requestAnimationFrame(resolve))
      }
    }
    if (!row || activeId.value !== id) return
    row.focus({ preventScroll: true })
    row.scrollIntoView?.({ block: 'nearest' })
  }

  function onFocusIn(event) {
    const row = event.target.closest?.(MESSAGE_ROW)
    if (row?.dataset.messageId) activeId.value = row.dataset.messageId
  }

  function onKeydown(event) {
    const row = event.target
    // Keys inside a bubble (links, buttons) stay the bubble's.
    if (!row.matches?.(MESSAGE_ROW)) return
    const action = rowKeyAction(event)
    if (!action) return
    const list = messages()
    const index = list.findIndex((message) => message.messageID === row.dataset.messageId)
    if (index < 0) return
    if (action === 'open') {
      const target = row.querySelector(OPENABLE)
      if (!target) return
      event.preventDefault()
      target.click()
      return
    }
    event.preventDefault()
    if (action === 'menu') {
      const box = (row.querySelector('.msg-bubble') ?? row).getBoundingClientRect()
      openMenu({ message: list[index], clientX: box.left + 16, clientY: box.top + 16, opener: row })
      return
    }
    const to = { previous: index - 1, next: index + 1, first: 0, last: list.length - 1 }[action]
    if (to >= 0 && to < list.length && to !== index) focusRow(list[to].messageID)
  }

  return { tabStopId, onFocusIn, onKeydown, focusRow }
}
