/*
 * Main files: mediaPermissions.js (status, requests, privacy pages, reset by restart),
 * deviceCatalog.js, mainWindowMedia.js, settingsMedia.js. Stand-in: areas/media. E2E: media.
 */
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

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()

// The main window's side (the reset marker after a restart, the microphone catalogue)
// runs while the workspace shows.
export const workspaceServices = { media: () => startMainWindowMedia() }
