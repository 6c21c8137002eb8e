/*
 * What the settings pane's device and permission sections call. In the desktop shell
 * the settings window shows the catalog the main window keeps and asks it to refresh;
 * in a browser the page enumerates itself.
 */
import { isDesktopShell, listen } from '../../app/bridge/index.js'
import { relaunch } from '../../app/bridge/plugins.js'
import {
  AUDIO_RECORDING_DEVICE_CATALOG_REFRESH_REQUESTED_EVENT,
  AUDIO_RECORDING_DEVICE_CATALOG_UPDATED_EVENT,
  AUDIO_RECORDING_DEVICE_SETTINGS_UPDATED_EVENT,
  broadcastEvent,
} from '../../app/events.js'
import { StorageKeys, reloadStorage, storage } from '../../app/storage.js'
import { toast } from '../../app/ui/toast.js'
import { deviceCatalog } from './deviceCatalog.js'
import { RESET_PENDING_VALUE } from './mainWindowMedia.js'
import { mediaPermissions } from './mediaPermissions.js'

export const CATALOG_REFRESH_TIMEOUT_MS = 5000
export const ENUMERATE_FAILED_MESSAGE = '读取语音录制设备失败'
export const RESET_FAILED_MESSAGE = '重置授权失败，请稍后重试'
export const RESTART_FAILED_MESSAGE = '授权已重置，但自动重启失败，请手动重新打开应用'

/*
 * deps (tests replace them): permissions, catalog, store, desktop, reload (re-reads
 * the shared store), restart, notify, broadcast, listenBus, target, timeoutMs.
 */
export function createSettingsMedia(deps = {}) {
  const d = {
    permissions: mediaPermissions,
    catalog: deviceCatalog,
    store: storage,
    desktop: isDesktopShell,
    reload: reloadStorage,
    restart: relaunch,
    notify: toast,
    broadcast: broadcastEvent,
    listenBus: listen,
    target: typeof window === 'undefined' ? undefined : window,
    timeoutMs: CATALOG_REFRESH_TIMEOUT_MS,
    ...deps,
  }

  function choosePreferredMicrophone(microphoneId) {
    const current = d.catalog.savePreferredMicrophone({ microphoneId: typeof microphoneId === 'string' ? microphoneId : '' })
    d.broadcast(AUDIO_RECORDING_DEVICE_SETTINGS_UPDATED_EVENT, { microphoneId: current.microphoneId })
    return current
  }

  // A preference the catalog no longer lists is dropped, and every window told.
  function dropMissingPreference(catalog) {
    const { microphoneId } = d.catalog.readPreferredMicrophone()
    if (microphoneId && !catalog.microphones.some((m) => m.deviceId === microphoneId)) choosePreferredMicrophone('')
  }

  // On mount, when the section opens and when the window regains focus. Resolves the
  // catalog, or null after an enumeration failure (reported as a toast).
  async function loadDeviceSection() {
    let catalog
    if (d.desktop()) {
      // The main window wrote the catalog; this window's copy of the store is older.
      await Promise.resolve(d.reload()).catch(() => {})
      catalog = d.catalog.readDeviceCatalog()
    } else {
      try {
        catalog = await d.catalog.enumerateMicrophones()
      } catch (error) {
        d.notify.error(String(error?.message ?? '') || ENUMERATE_FAILED_MESSAGE)
        return null
      }
    }
    dropMissingPreference(catalog)
    return { catalog, preferred: d.catalog.readPreferredMicrophone() }
  }

  // Hears the main window's catalog (window event, and the bus in the shell): each one
  // is stored in this window's copy and handed to `onCatalog`. Returns the remover and,
  // as `ready`, when the bus listener is in place.
  function listenCatalogUpdates(onCatalog) {
    const onUpdated = (payload) => {
      if (!payload || typeof payload !== 'object') return
      const catalog = d.catalog.saveDeviceCatalog(payload)
      dropMissingPreference(catalog)
      onCatalog(catalog)
    }
    const onWindowEvent = (event) => onUpdated(event.detail)
    d.target?.addEventListener(AUDIO_RECORDING_DEVICE_CATALOG_UPDATED_EVENT, onWindowEvent)
    const unlisten = Promise.resolve()
      .then(() => (d.desktop() ? d.listenBus(AUDIO_RECORDING_DEVICE_CATALOG_UPDATED_EVENT, (event) => onUpdated(event?.payload)) : null))
      .catch(() => null)
    const remove = () => {
      d.target?.removeEventListener(AUDIO_RECORDING_DEVICE_CATALOG_UPDATED_EVENT, onWindowEvent)
      unlisten.then((stop) => stop?.())
    }
    remove.ready = unlisten.then(() => {})
    return remove
  }

  // The pane's own listener for as long as it is mounted: resolves { catalog, preferred }
  // for each catalog the main window announces.
  const subscribeDeviceCatalog = (onSection) => listenCatalogUpdates((catalog) => onSection({ catalog, preferred: d.catalog.readPreferredMicrophone() }))

  // The refresh button: resolves { updated, catalog } once the main window answered,
  // or after the timeout (or `signal` aborting it: the pane closed) with `updated`
  // false (the caller keeps its list).
  function requestCatalogRefresh({ signal } = {}) {
    return new Promise((resolve) => {
      let done = false
      const stops = []
      const finish = (result) => {
        if (done) return
        done = true
        stops.splice(0).forEach((stop) => stop())
        resolve(result)
      }
      const stopListening = listenCatalogUpdates((catalog) => finish({ updated: true, catalog }))
      stops.push(stopListening)
      const timer = setTimeout(() => finish({ updated: false, catalog: null }), d.timeoutMs)
      stops.push(() => clearTimeout(timer))
      const onAbort = () => finish({ updated: false, catalog: null })
      if (signal?.aborted) return onAbort()
      signal?.addEventListener('abort', onAbort)
      stops.push(() => signal?.removeEventListener('abort', onAbort))
      // Listening before asking: the answer may come back at once.
      stopListening.ready.then(() => {
        if (!done) d.broadcast(AUDIO_RECORDING_DEVICE_CATALOG_REFRESH_REQUESTED_EVENT, {})
      })
    })
  }

  // The reset button (Windows, desktop shell). Resolves whether the restart was
  // asked for; on success the process ends and the restarted main window asks again.
  async function resetMediaPermissionsAndRestart() {
    if (!(await d.permissions.resetWebviewMediaPermissions())) {
      d.notify.error(RESET_FAILED_MESSAGE)
      return false
    }
    d.store.set(StorageKeys.desktopMediaPermissionResetPending, RESET_PENDING_VALUE)
    try {
      await d.restart()
      return true
    } catch {
      d.store.remove(StorageKeys.desktopMediaPermissionResetPending)
      d.notify.error(RESTART_FAILED_MESSAGE)
      return false
    }
  }

  return { loadDeviceSection, subscribeDeviceCatalog, requestCatalogRefresh, choosePreferredMicrophone, resetMediaPermissionsAndRestart }
}

export const settingsMedia = createSettingsMedia()
