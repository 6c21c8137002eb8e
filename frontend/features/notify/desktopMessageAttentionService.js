/*
 * The main window's message attention: while it is not in front, new messages collect
 * as one item per conversation, the tray icon blinks and the taskbar button asks for
 * attention; while the pointer rests on the tray icon, the popup window beside the tray
 * lists the items. Every shell and window call is best effort: a failure leaves that sign
 * as it was and never reaches chat. Nothing is revealed while the lock screen is on.
 */
import {
  LogicalSize,
  PhysicalPosition,
  UserAttentionType,
  createWebviewWindow,
  emitTo,
  getCurrentWindow,
  getWindowByLabel,
  monitorFromPoint,
  primaryMonitor,
} from '../../app/bridge/index.js'
import { NOTIFY_POPUP_STATE_EVENT } from '../../app/events.js'
import { storedLockState } from '../../app/lockRule.js'
import { frontendDebugLog, setMainTrayIconVisible, setMainTrayUnreadCount } from '../../app/shell.js'
import { windowLabelOfKind, windowUrlOfKind } from '../../app/windows/kinds.js'
import {
  MAX_ATTENTION_ITEMS,
  POPUP_WIDTH,
  mergeAttentionItems,
  persistPopupState,
  popupHeightFor,
  popupStateOf,
  reconcileAttentionItems,
  resolvePopupPosition,
  validTrayRect,
} from './messageAttention.js'
import { messageNotificationSoundService } from './messageNotificationSoundService.js'

export const NOTIFY_POPUP_KIND = 'notify-popup'
export const MESSAGE_ATTENTION_POPUP_LABEL = windowLabelOfKind(NOTIFY_POPUP_KIND)
export const TRAY_BLINK_INTERVAL_MS = 500
export const POPUP_HIDE_DELAY_MS = 260
export const ATTENTION_LOG_SCOPE = 'message-attention'

// The popup window: fixed width, its height between one and four rows, created hidden and
// unfocused so that a hover never takes the focus from what the user is doing.
export function popupWindowOptions(count) {
  return {
    title: '提醒',
    url: windowUrlOfKind(NOTIFY_POPUP_KIND),
    width: POPUP_WIDTH,
    height: popupHeightFor(count),
    minWidth: POPUP_WIDTH,
    maxWidth: POPUP_WIDTH,
    minHeight: popupHeightFor(1),
    maxHeight: popupHeightFor(MAX_ATTENTION_ITEMS),
    resizable: false,
    minimizable: false,
    maximizable: false,
    closable: true,
    decorations: false,
    skipTaskbar: true,
    visible: false,
    focus: false,
    alwaysOnTop: true,
    shadow: true,
    transparent: false,
    backgroundColor: '#FFFFFF',
  }
}

const quietly = (run) => {
  try {
    return Promise.resolve(run()).catch(() => undefined)
  } catch {
    return Promise.resolve(undefined)
  }
}

function domInFront() {
  if (typeof document === 'undefined') return false
  return document.visibilityState === 'visible' && (typeof document.hasFocus !== 'function' || document.hasFocus())
}

/**
 * deps (the page's own by default):
 *   now()               epoch ms
 *   isPageInFront()     the page is visible and focused
 *   isLocked()          the lock screen is on (app/lockRule.js)
 *   playDesktopSound()  the attention sound (the sound service's desktop player)
 *   store               the web view's local storage for the popup's copy of the state
 *   debugLog(text)      the shell's diagnostic log
 */
export class DesktopMessageAttentionService {
  constructor(deps = {}) {
    this.deps = {
      now: () => Date.now(),
      isPageInFront: domInFront,
      isLocked: () => storedLockState(),
      playDesktopSound: () => messageNotificationSoundService.playForDesktopNotification(),
      store: undefined,
      debugLog: frontendDebugLog,
      ...deps,
    }
    this.isForeground = Boolean(this.deps.isPageInFront())
    this.messagePopupItems = []
    this.trayBlinkTimer = null
    this.trayIconVisible = true
    this.trayHoverHideTimer = null
    this.trayHovered = false
    this.popupHovered = false
    this.trayAnchorRect = null
    this.trayPreviewShown = false
    this.popupWindowTask = null
    this.popupPageReady = false
    this.pendingPopupReveal = false
    this.popupWindow = null
    this.tracking = false
    this.stopFocusTracking = null
    this.focusChanges = 0
  }

  get canUseSystemAttention() {
    return !this.isForeground
  }

  popupState() {
    return popupStateOf(this.messagePopupItems, this.deps.now())
  }

  // ---- the main window's focus ----

  initMainWindowTracking() {
    if (this.tracking) return
    this.tracking = true
    this.refreshForegroundFromDom()
    const win = getCurrentWindow()
    const changesBefore = this.focusChanges
    quietly(() => win.isFocused()).then((focused) => {
      // A focus change that came meanwhile is newer than this answer.
      if (typeof focused === 'boolean' && this.tracking && this.focusChanges === changesBefore) this.#setForeground(focused)
    })
    let removed = false
    quietly(() => win.onFocusChanged(({ payload }) => this.handleMainFocusChanged(payload?.focused === true))).then((stop) => {
      if (typeof stop !== 'function') return
      if (removed) stop()
      else this.stopFocusTracking = stop
    })
    this.stopFocusTracking = () => {
      removed = true
    }
  }

  refreshForegroundFromDom() {
    this.#setForeground(Boolean(this.deps.isPageInFront()))
  }

  // Before the main window goes to the tray.
  markMainWindowHidden() {
    this.#setForeground(false)
  }

  // Each time the service learns where "main" is, a diagnostic line says so: whether a
  // message arriving then raises attention can be read from outside.
  #setForeground(inFront) {
    this.isForeground = inFront
    quietly(() => this.deps.debugLog(JSON.stringify({ scope: ATTENTION_LOG_SCOPE, mainInFront: inFront })))
  }

  handleMainFocusChanged(focused) {
    this.focusChanges += 1
    if (focused) {
      this.#setForeground(true)
      this.trayHovered = false
      this.popupHovered = false
      this.#cancelHide()
      this.#hidePopup()
      this.#updateIndicators()
      return
    }
    this.#setForeground(false)
    if (this.messagePopupItems.length > 0) this.#raise([])
  }

  // ---- raising, dismissing, reconciling ----

  notify(items) {
    if (!Array.isArray(items) || items.length === 0 || this.isForeground) return
    quietly(this.deps.playDesktopSound)
    this.#raise(items)
  }

  #raise(items) {
    this.messagePopupItems = mergeAttentionItems(this.messagePopupItems, items)
    this.#persist()
    this.#updateIndicators()
    if (this.trayPreviewShown) this.#refreshShownPopup()
  }

  dismissMessageAttention(conversationId) {
    const id = typeof conversationId === 'string' ? conversationId.trim() : ''
    this.messagePopupItems = id ? this.messagePopupItems.filter((item) => item.conversationId !== id) : []
    this.#persist()
    this.#sendState()
    if (this.messagePopupItems.length === 0) this.#hidePopup()
    this.#updateIndicators()
  }

  reconcileWindowsAttention(counts = {}) {
    const before = JSON.stringify(this.messagePopupItems)
    this.messagePopupItems = reconcileAttentionItems(this.messagePopupItems, counts)
    if (JSON.stringify(this.messagePopupItems) !== before) this.#sendState()
    this.#persist()
    if (this.messagePopupItems.length === 0) this.#hidePopup()
    this.#updateIndicators()
  }

  // Sign-out, account switch: nothing of the last account stays on the desktop. Resolves
  // once the popup and the tray icon were told.
  async clearWindowsAttention() {
    this.messagePopupItems = []
    this.trayHovered = false
    this.popupHovered = false
    this.#cancelHide()
    this.#persist()
    await Promise.all([this.#hidePopup(), this.#updateIndicators()])
  }

  // One count on its way to the shell at a time: counts given meanwhile collapse into the
  // newest, sent once the one on its way is answered, so a burst of changes costs the shell
  // two calls and the tray always ends on the last count. Resolves once that one was sent.
  syncTopBarUnread(count) {
    this.#trayCountWaiting = Math.max(0, Math.floor(Number(count)) || 0)
    this.#trayCountSending ??= this.#sendTrayCounts()
    return this.#trayCountSending
  }

  #trayCountWaiting = null
  #trayCountSending = null

  async #sendTrayCounts() {
    try {
      while (this.#trayCountWaiting !== null) {
        const value = this.#trayCountWaiting
        this.#trayCountWaiting = null
        await quietly(() => setMainTrayUnreadCount(value))
      }
    } finally {
      this.#trayCountSending = null
    }
  }

  dispose() {
    this.stopFocusTracking?.()
    this.stopFocusTracking = null
    this.tracking = false
    this.#cancelHide()
    this.#hidePopup()
    this.#stopBlinking()
  }

  #persist() {
    persistPopupState(this.popupState(), this.deps.store)
  }

  // ---- the tray icon and the taskbar ----

  #updateIndicators() {
    if (this.isForeground || this.messagePopupItems.length === 0) return this.#stopBlinking()
    this.#startBlinking()
    return Promise.resolve()
  }

  #startBlinking() {
    if (this.trayBlinkTimer !== null) return
    this.trayIconVisible = true
    quietly(() => getCurrentWindow().requestUserAttention(UserAttentionType.Informational))
    this.trayBlinkTimer = setInterval(() => {
      this.trayIconVisible = !this.trayIconVisible
      quietly(() => setMainTrayIconVisible(this.trayIconVisible))
    }, TRAY_BLINK_INTERVAL_MS)
  }

  #stopBlinking() {
    if (this.trayBlinkTimer !== null) {
      clearInterval(this.trayBlinkTimer)
      this.trayBlinkTimer = null
      quietly(() => getCurrentWindow().requestUserAttention(null))
    }
    this.trayIconVisible = true
    return quietly(() => setMainTrayIconVisible(true))
  }

  // ---- the tray hover and the popup ----

  handleTrayHover(payload) {
    if (payload?.phase === 'leave') {
      this.trayHovered = false
      this.#scheduleHide()
      return
    }
    this.trayHovered = true
    this.#cancelHide()
    const rect = validTrayRect(payload?.rect)
    if (rect) {
      const previous = this.trayAnchorRect
      this.trayAnchorRect = rect
      if (this.trayPreviewShown && previous && previous.x === rect.x && previous.y === rect.y) return
    } else if (this.trayPreviewShown) return
    if (this.#mayShow()) this.#showForHover()
  }

  setPopupHovered(hovered) {
    this.popupHovered = hovered === true
    if (this.popupHovered) this.#cancelHide()
    else this.#scheduleHide()
  }

  handlePopupReady() {
    this.popupPageReady = true
    this.#sendState()
    if (!this.pendingPopupReveal) return
    this.pendingPopupReveal = false
    if (this.trayPreviewShown && this.#mayShow()) this.#reveal()
  }

  // The lock went on: whatever the popup showed goes.
  handleLockChanged(locked) {
    if (!locked) return
    this.trayHovered = false
    this.popupHovered = false
    this.#cancelHide()
    this.#hidePopup()
  }

  #mayShow() {
    return this.messagePopupItems.length > 0 && !this.isForeground && !this.deps.isLocked()
  }

  #scheduleHide() {
    this.#cancelHide()
    this.trayHoverHideTimer = setTimeout(() => {
      this.trayHoverHideTimer = null
      if ((this.trayHovered || this.popupHovered) && !this.isForeground) return
      this.#hidePopup()
    }, POPUP_HIDE_DELAY_MS)
  }

  #cancelHide() {
    if (this.trayHoverHideTimer === null) return
    clearTimeout(this.trayHoverHideTimer)
    this.trayHoverHideTimer = null
  }

  async #showForHover() {
    const win = await this.#ensurePopupWindow()
    // The pointer may have gone (or the lock come) while the window was made.
    if (!win || !(this.trayHovered || this.popupHovered) || !this.#mayShow()) return
    this.trayPreviewShown = true
    await this.#place(win)
    this.#sendState()
    await this.#reveal()
  }

  async #refreshShownPopup() {
    const win = await this.#ensurePopupWindow()
    if (!win || !this.trayPreviewShown) return
    await this.#place(win)
    this.#sendState()
  }

  #hidePopup() {
    this.trayPreviewShown = false
    // A hidden popup has no pointer on it, whatever its page last said.
    this.popupHovered = false
    this.pendingPopupReveal = false
    const known = this.popupWindow
    return quietly(async () => (known ?? (await getWindowByLabel(MESSAGE_ATTENTION_POPUP_LABEL)))?.hide())
  }

  async #reveal() {
    if (this.deps.isLocked()) return
    if (!this.popupPageReady) {
      this.pendingPopupReveal = true
      return
    }
    const win = this.popupWindow
    if (!win) return
    await quietly(() => win.show())
    await quietly(() => win.unminimize())
    await quietly(() => win.setAlwaysOnTop(true))
  }

  #sendState() {
    quietly(() => emitTo(MESSAGE_ATTENTION_POPUP_LABEL, NOTIFY_POPUP_STATE_EVENT, this.popupState()))
  }

  // One creation at a time; a window already there is reused and its page counts as ready.
  #ensurePopupWindow() {
    if (this.popupWindowTask) return this.popupWindowTask
    this.popupWindowTask = (async () => {
      try {
        const existing = await getWindowByLabel(MESSAGE_ATTENTION_POPUP_LABEL)
        if (existing) {
          this.popupPageReady = true
          return (this.popupWindow = existing)
        }
        this.popupPageReady = false
        return (this.popupWindow = await createWebviewWindow(MESSAGE_ATTENTION_POPUP_LABEL, popupWindowOptions(this.messagePopupItems.length)))
      } catch {
        this.popupWindow = null
        return null
      } finally {
        this.popupWindowTask = null
      }
    })()
    return this.popupWindowTask
  }

  async #place(win) {
    const height = popupHeightFor(this.messagePopupItems.length)
    await quietly(() => win.setSize(new LogicalSize(POPUP_WIDTH, height)))
    const rect = this.trayAnchorRect
    const monitor = rect
      ? ((await quietly(() => monitorFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2))) ?? (await quietly(primaryMonitor)))
      : ((await quietly(primaryMonitor)) ?? (await quietly(() => getCurrentWindow().currentMonitor())))
    const position = resolvePopupPosition({ monitor, rect, height })
    if (position) await quietly(() => win.setPosition(new PhysicalPosition(position.x, position.y)))
  }
}

export const desktopMessageAttentionService = new DesktopMessageAttentionService()
