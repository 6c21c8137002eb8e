/*
 * The main window keeps the microphone catalog: it is the window the user grants
 * media to, so its enumeration has real labels. It also finishes a permission reset:
 * the web view forgets its decisions only across a restart, and the restarted main
 * window asks again.
 */
import { isDesktopShell, listen } from '../../app/bridge/index.js'
import { AUDIO_RECORDING_DEVICE_CATALOG_REFRESH_REQUESTED_EVENT, AUDIO_RECORDING_DEVICE_CATALOG_UPDATED_EVENT, broadcastEvent } from '../../app/events.js'
import { isWindowsPlatform } from '../../app/platform.js'
import { StorageKeys, storage } from '../../app/storage.js'
import { toast } from '../../app/ui/toast.js'
import { deviceCatalog } from './deviceCatalog.js'
import { mediaPermissions } from './mediaPermissions.js'

export const RESET_PENDING_VALUE = '1'
export const DEVICE_CHANGE_DELAY_MS = 360
export const REQUESTING_AGAIN_MESSAGE = '正在重新申请桌面端媒体权限，请根据系统弹窗完成授权'

export const isResetPending = (store = storage) => store.get(StorageKeys.desktopMediaPermissionResetPending) === RESET_PENDING_VALUE

/*
 * deps (tests replace them): permissions, catalog, store, windows (() -> boolean),
 * notify (the toast), broadcast, listenBus, target (the window), navigator, delayMs.
 */
export function createMainWindowMedia(deps = {}) {
  const d = {
    permissions: mediaPermissions,
    catalog: deviceCatalog,
    store: storage,
    windows: isWindowsPlatform,
    notify: toast,
    broadcast: broadcastEvent,
    listenBus: listen,
    target: typeof window === 'undefined' ? undefined : window,
    navigator: () => globalThis.navigator,
    delayMs: DEVICE_CHANGE_DELAY_MS,
    ...deps,
  }
  let running = null

  const ask = (kind) => d.permissions.requestMediaPermission(kind).catch(() => null)

  // Joins a refresh already running rather than enumerating twice at once.
  function refreshCatalog({ requestPermission = true } = {}) {
    if (d.windows() && isResetPending(d.store)) return Promise.resolve(null)
    running ??= (async () => {
      if (requestPermission) await ask('microphone')
      let listed
      try {
        listed = await d.catalog.enumerateMicrophones()
      } catch {
        return null
      }
      const catalog = d.catalog.saveDeviceCatalog(listed)
      const { microphoneId } = d.catalog.readPreferredMicrophone()
      if (microphoneId && !catalog.microphones.some((m) => m.deviceId === microphoneId)) d.catalog.savePreferredMicrophone({ microphoneId: '' })
      d.broadcast(AUDIO_RECORDING_DEVICE_CATALOG_UPDATED_EVENT, catalog)
      return catalog
    })().finally(() => {
      running = null
    })
    return running
  }

  // After a reset the marker goes first, so that a crash while asking does not ask
  // again at every start.
  async function completePendingReset() {
    if (!d.windows() || !isResetPending(d.store)) return false
    d.store.remove(StorageKeys.desktopMediaPermissionResetPending)
    d.notify.info(REQUESTING_AGAIN_MESSAGE)
    await ask('microphone')
    await ask('camera')
    return true
  }

  // Returns the remover.
  function start() {
    const stops = []
    let stopped = false
    // Start-up never asks on its own: only a pending reset does, and it asked already.
    const ready = completePendingReset().then(() => (stopped ? null : refreshCatalog({ requestPermission: false })))

    let timer = null
    const mediaDevices = d.navigator()?.mediaDevices
    const onDeviceChange = () => {
      clearTimeout(timer)
      timer = setTimeout(() => refreshCatalog({ requestPermission: false }), d.delayMs)
    }
    if (typeof mediaDevices?.addEventListener === 'function') {
      mediaDevices.addEventListener('devicechange', onDeviceChange)
      stops.push(() => mediaDevices.removeEventListener('devicechange', onDeviceChange))
    }
    stops.push(() => clearTimeout(timer))

    const onRefreshRequested = () => refreshCatalog({ requestPermission: true })
    d.target?.addEventListener(AUDIO_RECORDING_DEVICE_CATALOG_REFRESH_REQUESTED_EVENT, onRefreshRequested)
    stops.push(() => d.target?.removeEventListener(AUDIO_RECORDING_DEVICE_CATALOG_REFRESH_REQUESTED_EVENT, onRefreshRequested))
    const unlisten = Promise.resolve()
      .then(() => d.listenBus(AUDIO_RECORDING_DEVICE_CATALOG_REFRESH_REQUESTED_EVENT, onRefreshRequested))
      .catch(() => null)
    stops.push(() => unlisten.then((stop) => stop?.()))

    const remove = () => {
      stopped = true
      stops.splice(0).forEach((stop) => stop())
    }
    remove.ready = ready
    return remove
  }

  return { start, refreshCatalog, completePendingReset }
}

let mainWindowMedia = null

// The workspace root of the main window calls this when it mounts; outside the shell
// the page has no catalog to keep. Returns the remover.
export function startMainWindowMedia() {
  if (!isDesktopShell()) return () => {}
  mainWindowMedia ??= createMainWindowMedia()
  return mainWindowMedia.start()
}
