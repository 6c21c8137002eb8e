/*
 * The popup page's behaviour: it starts from the stored copy of the popup state, follows
 * the main window's state events, says when it is ready and when the pointer is on it,
 * and turns the footer buttons and the rows into events for the main window. Every step
 * is best effort: a failed call leaves the page as it is. Plain, without Vue: the view
 * calls start() when it is on the page and stop() when it leaves, and draws each state
 * it is handed through subscribe().
 */
import { emitTo, getCurrentWindow, listen } from '../../../app/bridge/index.js'
import {
  DISMISS_NOTIFY_POPUP_EVENT,
  NOTIFY_POPUP_HOVER_EVENT,
  NOTIFY_POPUP_READY_EVENT,
  NOTIFY_POPUP_STATE_EVENT,
  OPEN_NOTIFY_CONVERSATION_EVENT,
} from '../../../app/events.js'
import { isWindowsPlatform } from '../../../app/platform.js'
import { applyWindowsRoundedCorners, bringWindowToFront } from '../../../app/shell.js'
import { normalizePopupState, readPersistedPopupState } from '../messageAttention.js'

const MAIN_LABEL = 'main'

const quietly = async (run) => {
  try {
    return await run()
  } catch {
    return undefined
  }
}

/**
 * deps: store (the web view's local storage), isWindows()
 */
export function useNotifyPopup(deps = {}) {
  const { store, isWindows = isWindowsPlatform } = deps
  let state = readPersistedPopupState(store)
  const subscribers = new Set()
  let unlisten = null
  let stopped = false

  function setState(next) {
    state = next
    for (const subscriber of [...subscribers]) subscriber(state)
  }

  // fn(state) for every later state; returns the remover.
  function subscribe(fn) {
    subscribers.add(fn)
    return () => subscribers.delete(fn)
  }

  const toMain = (event, payload) => quietly(() => emitTo(MAIN_LABEL, event, payload))
  const hideSelf = () => quietly(() => getCurrentWindow().hide())

  async function start() {
    await quietly(async () => {
      const stopListening = await listen(NOTIFY_POPUP_STATE_EVENT, ({ payload }) => setState(normalizePopupState(payload)))
      if (stopped) stopListening()
      else unlisten = stopListening
    })
    if (isWindows()) await quietly(applyWindowsRoundedCorners)
    if (!stopped) await toMain(NOTIFY_POPUP_READY_EVENT)
  }

  function stop() {
    stopped = true
    unlisten?.()
    unlisten = null
  }

  const setHovered = (hovered) => toMain(NOTIFY_POPUP_HOVER_EVENT, { hovered })

  // The popup hides itself: the pointer is no longer on it whatever the page heard.
  async function leave() {
    await setHovered(false)
    await hideSelf()
  }

  async function dismissAll() {
    setState({ items: [], totalCount: 0, updatedAt: state.updatedAt })
    await toMain(DISMISS_NOTIFY_POPUP_EVENT)
    await leave()
  }

  async function openMain() {
    await quietly(() => bringWindowToFront(MAIN_LABEL))
    await leave()
  }

  async function openItem(item) {
    if (!item?.conversationId) return
    await toMain(OPEN_NOTIFY_CONVERSATION_EVENT, {
      conversationId: item.conversationId,
      targetType: item.targetType || 'conversation',
      targetValue: item.targetValue || item.conversationId,
    })
    await openMain()
  }

  return { state: () => state, subscribe, start, stop, setHovered, dismissAll, openMain, openItem }
}

// ---- what a row shows ----

export const PLACEHOLDER_LETTER = '新'
export const EMPTY_TITLE = '新消息'
export const EMPTY_BODY = '你收到一条新消息'

export const rowTitle = (item) => item.title || EMPTY_TITLE

export function avatarLetter(item) {
  const first = Array.from(item.title ?? '')[0]
  return first ? first.toUpperCase() : PLACEHOLDER_LETTER
}

export const unreadBadge = (unread) => (unread > 99 ? '99+' : String(Math.max(1, unread)))

const two = (value) => String(value).padStart(2, '0')

// Local hours and minutes; nothing for a missing time.
export function rowTime(timestamp) {
  if (!(timestamp > 0)) return ''
  const date = new Date(timestamp)
  return `${two(date.getHours())}:${two(date.getMinutes())}`
}

export const headerSubtitle = (totalCount) => (totalCount > 0 ? `${totalCount} 条新消息` : '暂无新消息')
