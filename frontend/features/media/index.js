// Media: microphone and camera permissions (status, requests, the privacy pages, the
// web view's reset through a restart), the microphone catalog the main window keeps,
// the preferred recording microphone, and what the settings pane's device and
// permission sections call. The composer asks for the microphone through
// `mediaPermissions.requestMediaPermission`.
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

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()

// The main window's side (the reset marker after a restart, the microphone catalogue)
// runs while the workspace shows.
export const workspaceServices = { media: () => startMainWindowMedia() }
