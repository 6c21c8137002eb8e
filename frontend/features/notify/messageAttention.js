/*
 * Message attention as data: the attention items (one per conversation), their merge,
 * the popup state the main window sends the popup and keeps in the web view's local
 * storage, the popup window's size by its item count, and its place beside the tray.
 * Nothing here touches a window; desktopMessageAttentionService.js does.
 */

export const MAX_ATTENTION_ITEMS = 4
export const POPUP_STATE_STORAGE_KEY = 'desktop_attention_popup_state'
export const ATTENTION_TARGET_TYPES = Object.freeze(['conversation', 'platform-notice', 'contact-panel'])

// The popup's layout in logical pixels: header, list margin above and below, rows, footer.
export const POPUP_WIDTH = 300
export const POPUP_HEADER_HEIGHT = 36
export const POPUP_LIST_MARGIN = 4
export const POPUP_ROW_HEIGHT = 60
export const POPUP_FOOTER_HEIGHT = 40
const TRAY_GAP = 8
const CORNER_MARGIN = 12

// What one item keeps of the texts it is given: the popup shows a line of each, and the
// stored copy should hold no more of a message than that.
const TITLE_LIMIT = 64
const BODY_LIMIT = 120

const text = (value) => (typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')

function clip(value, limit) {
  const chars = Array.from(value)
  if (chars.length <= limit) return value
  // An emoji token cut in half would show as text.
  return chars
    .slice(0, limit)
    .join('')
    .replace(/\[e?:?[A-Za-z0-9]*$/, '')
}

const wholeAtLeast = (value, min) => {
  const number = Math.floor(Number(value))
  return Number.isFinite(number) ? Math.max(min, number) : min
}

export const normalizeTargetType = (value) => (ATTENTION_TARGET_TYPES.includes(value) ? value : 'conversation')

// One attention item with only its own fields, or null without a conversation id.
export function normalizeAttentionItem(raw) {
  if (raw === null || typeof raw !== 'object') return null
  const conversationId = text(raw.conversationId).trim()
  if (!conversationId) return null
  return {
    conversationId,
    title: clip(text(raw.title).trim(), TITLE_LIMIT),
    body: clip(text(raw.body).trim(), BODY_LIMIT),
    avatar: text(raw.avatar).trim(),
    unread: wholeAtLeast(raw.unread, 1),
    timestamp: wholeAtLeast(raw.timestamp, 0),
    kind: 'message',
    targetType: normalizeTargetType(raw.targetType),
    targetValue: text(raw.targetValue).trim() || conversationId,
  }
}

const newestFirst = (a, b) => b.timestamp - a.timestamp

// The items after `incoming` arrived: one per conversation, the larger unread count and
// the later time stamp kept, newest first, at most four.
export function mergeAttentionItems(current, incoming) {
  const byId = new Map(current.map((item) => [item.conversationId, item]))
  for (const raw of Array.isArray(incoming) ? incoming : []) {
    const item = normalizeAttentionItem(raw)
    if (!item) continue
    const old = byId.get(item.conversationId)
    byId.set(item.conversationId, old ? { ...item, unread: Math.max(old.unread, item.unread), timestamp: Math.max(old.timestamp, item.timestamp) } : item)
  }
  return [...byId.values()].sort(newestFirst).slice(0, MAX_ATTENTION_ITEMS)
}

// The items kept by the current unread counts: a conversation's own count, the platform
// notices' count for a notice item; none left at 0.
export function reconcileAttentionItems(items, { conversationUnreadById, platformNoticeUnread } = {}) {
  const counts = conversationUnreadById instanceof Map ? conversationUnreadById : new Map(Object.entries(conversationUnreadById ?? {}))
  const kept = []
  for (const item of items) {
    const count = Math.floor(Number(item.targetType === 'platform-notice' ? platformNoticeUnread : counts.get(item.conversationId)))
    if (Number.isFinite(count) && count > 0) kept.push({ ...item, unread: count })
  }
  return kept.sort(newestFirst).slice(0, MAX_ATTENTION_ITEMS)
}

export const totalUnreadOf = (items) => items.reduce((sum, item) => sum + Math.max(1, item.unread), 0)

export const popupStateOf = (items, updatedAt) => ({ items, totalCount: totalUnreadOf(items), updatedAt })

export const EMPTY_POPUP_STATE = Object.freeze({ items: Object.freeze([]), totalCount: 0, updatedAt: 0 })

// A state from the stored copy or an event: whatever is unusable in it left out.
export function normalizePopupState(raw) {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return { ...EMPTY_POPUP_STATE, items: [] }
  const items = (Array.isArray(raw.items) ? raw.items : []).map(normalizeAttentionItem).filter(Boolean).slice(0, MAX_ATTENTION_ITEMS)
  return { items, totalCount: wholeAtLeast(raw.totalCount, 0), updatedAt: wholeAtLeast(raw.updatedAt, 0) }
}

function localStore() {
  try {
    return globalThis.localStorage ?? null
  } catch {
    return null
  }
}

export function readPersistedPopupState(store = localStore()) {
  try {
    return normalizePopupState(JSON.parse(store?.getItem(POPUP_STATE_STORAGE_KEY) ?? 'null'))
  } catch {
    return normalizePopupState(null)
  }
}

// The stored copy follows the items; with none it is removed. A store that refuses the
// write leaves the popup to the state events.
export function persistPopupState(state, store = localStore()) {
  try {
    if (state.items.length === 0) store?.removeItem(POPUP_STATE_STORAGE_KEY)
    else store?.setItem(POPUP_STATE_STORAGE_KEY, JSON.stringify(state))
  } catch {
    // best effort
  }
}

// ---- the popup window's size and place ----

const clampCount = (count) => Math.min(MAX_ATTENTION_ITEMS, Math.max(1, Math.floor(Number(count)) || 0))

// Logical height for `count` items (1 to 4 rows).
export const popupHeightFor = (count) => POPUP_HEADER_HEIGHT + 2 * POPUP_LIST_MARGIN + clampCount(count) * POPUP_ROW_HEIGHT + POPUP_FOOTER_HEIGHT

const finite = (value) => typeof value === 'number' && Number.isFinite(value)

// The tray icon's rectangle when it is one (finite, not empty), else null.
export function validTrayRect(rect) {
  if (rect === null || typeof rect !== 'object') return null
  const { x, y, width, height } = rect
  if (![x, y, width, height].every(finite) || width <= 0 || height <= 0) return null
  return { x, y, width, height }
}

const clamp = (value, min, max) => Math.round(Math.min(max, Math.max(min, value)))

/**
 * Where the popup goes, in physical pixels of `monitor` ({ position, size, workArea:
 * { position, size }, scaleFactor }): beside the tray icon `rect` (physical pixels),
 * on the side the taskbar is (above or below an icon inside the work area), or without
 * a rectangle in the work area's bottom-right corner. `height` is the popup's logical height. Null without a monitor.
 */
export function resolvePopupPosition({ monitor, rect, height }) {
  if (!monitor || typeof monitor !== 'object') return null
  const scale = Number(monitor.scaleFactor) > 0 ? Number(monitor.scaleFactor) : 1
  const area = monitor.workArea ?? { position: monitor.position, size: monitor.size }
  const L = Number(area?.position?.x) || 0
  const T = Number(area?.position?.y) || 0
  const R = L + (Number(area?.size?.width) || 0)
  const B = T + (Number(area?.size?.height) || 0)
  const w = Math.round(POPUP_WIDTH * scale)
  const h = Math.round(height * scale)
  const tray = validTrayRect(rect)
  if (!tray) {
    const margin = Math.round(CORNER_MARGIN * scale)
    return { x: R - w - margin, y: B - h - margin }
  }
  const g = Math.round(TRAY_GAP * scale)
  const cx = tray.x + tray.width / 2
  const cy = tray.y + tray.height / 2
  const X = clamp(cx - w / 2, L + g, R - w - g)
  const Y = clamp(cy - h / 2, T + g, B - h - g)
  if (cy >= B) return { x: X, y: B - h - g }
  if (cy <= T) return { x: X, y: T + g }
  if (cx <= L) return { x: L + g, y: Y }
  if (cx >= R) return { x: R - w - g, y: Y }
  // The icon inside the work area: above it, or below it where there is no room above
  // (a panel at the top whose space the work area does not leave out, as under X
  // without a window manager).
  const above = tray.y - h - g
  return { x: X, y: clamp(above >= T + g ? above : tray.y + tray.height + g, T + g, B - h - g) }
}
