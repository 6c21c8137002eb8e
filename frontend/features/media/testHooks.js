// A page the end-to-end harness marked before any script ran reaches the settings
// pane's operations (the pane may not be open); a normal page exposes nothing.
import { deviceCatalog } from './deviceCatalog.js'
import { mediaPermissions } from './mediaPermissions.js'
import { settingsMedia } from './settingsMedia.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloMedia = Object.freeze({ settingsMedia, mediaPermissions, deviceCatalog })
}
