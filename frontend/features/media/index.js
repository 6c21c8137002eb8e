// Media: microphone and camera permissions (status, requests, the privacy pages, the
// web view's reset through a restart), the microphone catalog the main window keeps,
// the preferred recording microphone, and what the settings pane's device and
// permission sections call. The composer asks for the microphone through
// `mediaPermissions.requestMediaPermission`.
import { deviceCatalog } from './deviceCatalog.js'
import { mediaPermissions } from './mediaPermissions.js'
import { settingsMedia } from './settingsMedia.js'
import { startMainWindowMedia } from './mainWindowMedia.js'

export { deviceCatalog, mediaPermissions, settingsMedia }

// A page the end-to-end harness marked before any script ran reaches the settings
// pane's operations (the pane may not be open); a normal page exposes nothing.
export function install() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloMedia = Object.freeze({ settingsMedia, mediaPermissions, deviceCatalog })
}

// The main window's side (the reset marker after a restart, the microphone catalogue)
// runs while the workspace shows.
export const workspaceServices = { media: () => startMainWindowMedia() }
