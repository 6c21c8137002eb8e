// Joins this window's request layer to the page: the root view hears of a lost sign-in
// through "zq:unauthorized", and popup windows probe the server lines once. The entry
// runs it after the spine's modules have loaded and before the page starts.
import { UNAUTHORIZED_EVENT, raisePageEvent } from '../app/events.js'
import { configureStartupHooks } from '../app/startupHooks.js'
import { BaseUrlManager } from './baseUrlManager.js'
import { baseUrlManager, http, logout, refreshToken, setUnauthorizedHandler, uploadRepository } from './http.js'
import { storage } from './deps.js'

export function installServerAccess() {
  setUnauthorizedHandler(() => raisePageEvent(UNAUTHORIZED_EVENT))
  configureStartupHooks({ probeLinesForPopup: () => baseUrlManager.initForStartup() })
  exposeForEndToEndTests()
}

// A page the end-to-end harness marked before any script ran can reach this layer; a
// normal page exposes nothing.
function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloApi = Object.freeze({
    http,
    baseUrlManager,
    uploadRepository,
    refreshToken,
    logout,
    // Line selection over other addresses, with the page's own fetch.
    selectLine: async (baseUrls, probeTimeoutMs) => {
      const config = { baseUrls, baseUrlProbePath: baseUrlManager.config().baseUrlProbePath }
      const lines = new BaseUrlManager({ config: () => config, storage: { get: () => null, set: () => {} }, probeTimeoutMs })
      const available = await lines.initForStartup()
      return { available, baseUrl: lines.baseUrl }
    },
    storage,
  })
}
