// Media: microphone and camera permissions (status, requests, the privacy pages, the
// web view's reset through a restart), the microphone catalog the main window keeps,
// the preferred recording microphone, and what the settings pane's device and
// permission sections call. The composer asks for the microphone through
// `mediaPermissions.requestMediaPermission`.
import { deviceCatalog } from './deviceCatalog.js'
import { mediaPermissions } from './mediaPermissions.js'
import { settingsMedia } from './settingsMedia.js'
import { startMainWindowMedia } from './mainWindowMedia.js'

export {
  MEDIA_KIND_NAMES,
  MediaKind,
  PermissionSource,
  PermissionState,
  UNSUPPORTED_REQUEST_MESSAGE,
  combineWindowsStatus,
  createMediaPermissions,
  mediaPermissionMessage,
  mediaPermissions,
} from './mediaPermissions.js'
export { UNNAMED_DEVICE_LABEL, createDeviceCatalog, defaultMicrophoneOf, deviceCatalog, emptyCatalog, normalizeMicrophones } from './deviceCatalog.js'
export { DEVICE_CHANGE_DELAY_MS, REQUESTING_AGAIN_MESSAGE, createMainWindowMedia, isResetPending, startMainWindowMedia } from './mainWindowMedia.js'
export {
  CATALOG_REFRESH_TIMEOUT_MS,
  ENUMERATE_FAILED_MESSAGE,
  RESET_FAILED_MESSAGE,
  RESTART_FAILED_MESSAGE,
  createSettingsMedia,
  settingsMedia,
} from './settingsMedia.js'
export {
  AUDIO_RECORDING_DEVICE_CATALOG_REFRESH_REQUESTED_EVENT,
  AUDIO_RECORDING_DEVICE_CATALOG_UPDATED_EVENT,
  AUDIO_RECORDING_DEVICE_SETTINGS_UPDATED_EVENT,
} from '../../app/events.js'

// A page the end-to-end harness marked before any script ran reaches the settings
// pane's operations (the pane may not be open); a normal page exposes nothing.
export function install() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloMedia = Object.freeze({ settingsMedia, mediaPermissions, deviceCatalog })
}

// The main window's side (the reset marker after a restart, the microphone catalogue)
// runs while the workspace shows.
export const workspaceServices = { media: () => startMainWindowMedia() }
