/*
 * A page the end-to-end harness marked before any script ran can reach this window's
 * chat client, its bootstrap configuration and the attachment picks and preparations
 * (the composer that runs them is not built yet); the suites have no other way into the
 * bundled modules. A normal page exposes nothing.
 */
import { pickFileMessageSource, pickImageMessageSource, prepareFileMessageAsset, prepareImageMessageAsset } from './attachments/index.js'
import { appBootstrapConfigService, applyChatBootstrapConfig, chatBootstrapConfig } from './bootstrapConfig.js'
import { imService } from './imService.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloChat = Object.freeze({
    imService,
    applyChatBootstrapConfig,
    chatBootstrapConfig,
    appBootstrapConfigService,
    attachments: Object.freeze({ pickFileMessageSource, pickImageMessageSource, prepareFileMessageAsset, prepareImageMessageAsset }),
  })
}
