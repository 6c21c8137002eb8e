// A page the end-to-end harness marked before any script ran can reach this layer; a
// normal page exposes nothing.
import { BaseUrlManager } from './baseUrlManager.js'
import { storage } from './deps.js'
import { baseUrlManager, http, logout, refreshToken, uploadRepository } from './http.js'

export function exposeForEndToEndTests() {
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
