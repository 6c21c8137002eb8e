// This window's server line manager, apart from the API client so that a window which
// only probes the lines (the tray popup) does not load the client.
import { BaseUrlManager } from './baseUrlManager.js'
import * as spine from './deps.js'

export const baseUrlManager = new BaseUrlManager({ config: spine.runtimeConfig, storage: spine.storage })
