/*
 * The end-to-end harness marks its pages before any script runs; in such a page
 * the spine's operations are reachable from the test, which has no other way to
 * call into the bundled modules. A normal page exposes nothing.
 */
import { storage } from './storage.js'
import { toast } from './ui/toast.js'
import { applyUiSettingsToDom, loadUiSettings, persistUiSettings } from './ui/uiSettings.js'
import { emit } from './bridge/index.js'
import { runtimeSecretConfig } from './runtimeConfig.js'
import { applyMainWindowView, openDesktopPopup } from './windows/index.js'
import { DESKTOP_POPUP_LABELS } from './windows/kinds.js'

// Popups an area opens itself rather than as a window kind of the spine's (the message
// attention popup), by name, for the shell's diagnostic snapshot of a popup.
const areaPopups = new Map()

// Asks `probe` every 100 ms until it answers something truthy or the time is up; answers
// its last answer either way (the diagnostic popups log it).
export async function until(probe, timeoutMs) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const value = await probe()
    if (value || Date.now() > deadline) return value
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

export function registerTestPopup(name, open) {
  areaPopups.set(name, open)
}

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloSpine = Object.freeze({
    storage,
    toast,
    emit,
    runtimeConfig: () => runtimeSecretConfig.config,
    openDesktopPopup: (name, options) => (areaPopups.get(name) ?? openDesktopPopup)(name, options),
    DESKTOP_POPUP_LABELS,
    applyMainWindowView,
    loadUiSettings,
    persistUiSettings,
    applyUiSettingsToDom,
  })
}
