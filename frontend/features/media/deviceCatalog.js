/*
 * The microphones the main window enumerated, kept in the shared store so that the
 * settings window (which may never have been granted the microphone) can list them,
 * and the user's preferred recording microphone.
 */
import { StorageKeys, storage } from '../../app/storage.js'

export const UNNAMED_DEVICE_LABEL = '未命名设备'
const DEFAULT_DEVICE_ID = 'default'

const text = (value) => (typeof value === 'string' ? value.trim() : '')

export const emptyCatalog = () => ({ microphones: [], defaultMicrophoneId: '', refreshedAt: 0 })

// Blank ids and later duplicates go; a blank label gets a name.
export function normalizeMicrophones(list) {
  const seen = new Set()
  const out = []
  for (const entry of Array.isArray(list) ? list : []) {
    const deviceId = text(entry?.deviceId)
    if (deviceId === '' || seen.has(deviceId)) continue
    seen.add(deviceId)
    out.push({ deviceId, label: text(entry?.label) || UNNAMED_DEVICE_LABEL })
  }
  return out
}

// "default" when listed, else the first entry, else "".
export function defaultMicrophoneOf(microphones) {
  if (microphones.some((m) => m.deviceId === DEFAULT_DEVICE_ID)) return DEFAULT_DEVICE_ID
  return microphones[0]?.deviceId ?? ''
}

const refreshedAtOf = (value, fallback) => {
  const n = Number(value)
  return Number.isFinite(n) ? Math.max(0, Math.trunc(n)) : fallback
}

export function createDeviceCatalog({ store = storage, navigator: nav = () => globalThis.navigator, now = Date.now } = {}) {
  // No enumeration available gives the empty catalog; a failing one rejects (the
  // settings pane reports it).
  async function enumerateMicrophones() {
    const mediaDevices = nav()?.mediaDevices
    if (typeof mediaDevices?.enumerateDevices !== 'function') return { ...emptyCatalog(), refreshedAt: now() }
    const devices = await mediaDevices.enumerateDevices()
    const microphones = normalizeMicrophones((devices ?? []).filter((device) => device?.kind === 'audioinput'))
    return { microphones, defaultMicrophoneId: defaultMicrophoneOf(microphones), refreshedAt: now() }
  }

  function readDeviceCatalog() {
    let stored
    try {
      stored = JSON.parse(store.get(StorageKeys.audioMessageRecordingDeviceCatalog) ?? 'null')
    } catch {
      return emptyCatalog()
    }
    if (!stored || typeof stored !== 'object') return emptyCatalog()
    const microphones = normalizeMicrophones(stored.microphones)
    const wanted = text(stored.defaultMicrophoneId)
    return {
      microphones,
      defaultMicrophoneId: microphones.some((m) => m.deviceId === wanted) ? wanted : '',
      refreshedAt: refreshedAtOf(stored.refreshedAt, 0),
    }
  }

  function saveDeviceCatalog(catalog = {}) {
    const microphones = normalizeMicrophones(catalog?.microphones)
    const wanted = text(catalog?.defaultMicrophoneId)
    const saved = {
      microphones,
      defaultMicrophoneId: microphones.some((m) => m.deviceId === wanted) ? wanted : defaultMicrophoneOf(microphones),
      refreshedAt: catalog?.refreshedAt == null ? now() : refreshedAtOf(catalog.refreshedAt, now()),
    }
    store.set(StorageKeys.audioMessageRecordingDeviceCatalog, JSON.stringify(saved))
    return saved
  }

  function readPreferredMicrophone() {
    return { microphoneId: text(store.get(StorageKeys.audioMessageRecordingPreferredMicrophoneId)) }
  }

  // Only an update carrying `microphoneId` writes; a blank id means the system default.
  function savePreferredMicrophone(update) {
    if (update && typeof update === 'object' && Object.hasOwn(update, 'microphoneId')) {
      const id = text(update.microphoneId)
      if (id === '') store.remove(StorageKeys.audioMessageRecordingPreferredMicrophoneId)
      else store.set(StorageKeys.audioMessageRecordingPreferredMicrophoneId, id)
    }
    return readPreferredMicrophone()
  }

  // The preferred microphone when the catalog lists it, else the catalog's default.
  function effectiveRecordingMicrophone(catalog = readDeviceCatalog()) {
    const { microphoneId } = readPreferredMicrophone()
    if (microphoneId && catalog.microphones.some((m) => m.deviceId === microphoneId)) return microphoneId
    return catalog.defaultMicrophoneId
  }

  return { enumerateMicrophones, readDeviceCatalog, saveDeviceCatalog, readPreferredMicrophone, savePreferredMicrophone, effectiveRecordingMicrophone }
}

export const deviceCatalog = createDeviceCatalog()
