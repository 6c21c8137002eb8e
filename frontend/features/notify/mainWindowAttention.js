/*
 * The main window's side of message attention, joined at start-up: its focus, the
 * tray's hover reports, the popup's events and the lock screen reach the service here.
 * Opening a row's target is the workspace's: it listens for OPEN_NOTIFY_CONVERSATION_EVENT
 * and then calls dismissMessageAttention(conversationId).
 */
import { isDesktopShell, listen } from '../../app/bridge/index.js'
import { DISMISS_NOTIFY_POPUP_EVENT, NOTIFY_POPUP_HOVER_EVENT, NOTIFY_POPUP_READY_EVENT, TRAY_HOVER_STATE_EVENT } from '../../app/events.js'
import { followLockState } from '../../app/lockRule.js'
import { MAIN_WINDOW_KIND, currentWindowKind } from '../../app/windows/kinds.js'
import { desktopMessageAttentionService } from './desktopMessageAttentionService.js'
import { persistPopupState } from './messageAttention.js'

// Returns the remover.
export function installMainWindowAttention(service = desktopMessageAttentionService, { store } = {}) {
  // A copy left by an earlier run (a crash, a kill) holds messages nobody will dismiss.
  persistPopupState({ items: [] }, store)
  service.initMainWindowTracking()
  const handlers = {
    [TRAY_HOVER_STATE_EVENT]: (payload) => service.handleTrayHover(payload),
    [NOTIFY_POPUP_READY_EVENT]: () => service.handlePopupReady(),
    [NOTIFY_POPUP_HOVER_EVENT]: (payload) => service.setPopupHovered(payload?.hovered === true),
    [DISMISS_NOTIFY_POPUP_EVENT]: () => service.dismissMessageAttention(),
  }
  let removed = false
  const stops = []
  for (const [event, handle] of Object.entries(handlers)) {
    listen(event, ({ payload }) => handle(payload))
      .then((stop) => (removed ? stop() : stops.push(stop)))
      .catch(() => {})
  }
  const stopLock = followLockState((locked) => service.handleLockChanged(locked))
  return () => {
    removed = true
    stops.splice(0).forEach((stop) => stop())
    stopLock()
    service.dispose()
  }
}

// Run once by the areas registry: only the main window inside the shell keeps attention.
export function installAttentionInMainWindow() {
  if (!isDesktopShell() || currentWindowKind() !== MAIN_WINDOW_KIND) return null
  return installMainWindowAttention()
}
