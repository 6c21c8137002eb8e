/*
 * What a window's root does with its view, whether Vue draws it (rootView.js, PopupApp.vue)
 * or not (plainPopupRoot.js): the view's frame class, and once mounted the stored interface
 * settings, the document's title and view attribute, and the Escape rule of the window's
 * kind; a popup also follows the main window's lock and probes the server lines once.
 */
import { installEscFallback } from './escLayers.js'
import { followLockState } from './lockRule.js'
import { startupHooks } from './startupHooks.js'
import { applyUiSettingsToDom, loadUiSettings } from './ui/uiSettings.js'
import { applyViewToDocument, escapeClosesWindow, viewFrame } from './windows/kinds.js'

// The class the root carries for its view, or null.
export const rootShellClass = (view) => (viewFrame(view).viewClass ? view : null)

// Returns the remover.
export function startRootView(kind, view) {
  applyUiSettingsToDom(loadUiSettings())
  applyViewToDocument(view)
  return installEscFallback(() => escapeClosesWindow(kind))
}

// onLockChange(locked) for every change of the lock (lockRule.js); returns the remover.
export function startPopupRoot(onLockChange) {
  const stop = followLockState(onLockChange)
  startupHooks.probeLinesForPopup().catch(() => {})
  return stop
}
