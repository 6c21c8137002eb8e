// This window's instances: the server line manager, the API client `http` and the
// sign-in state that goes with it.
import { BaseUrlManager } from './baseUrlManager.js'
import { createApiClient } from './client.js'
import * as spine from './deps.js'
import { createUploadRepository } from './uploadRepository.js'

export const baseUrlManager = new BaseUrlManager({ config: spine.runtimeConfig, storage: spine.storage })

const client = createApiClient({
  storage: spine.storage,
  config: spine.runtimeConfig,
  getClientId: spine.getClientId,
  baseUrlManager,
  readSharedValues: spine.readSharedValues,
  adoptSharedValues: spine.adoptSharedValues,
  discardActiveAccountRecord: spine.discardActiveAccountRecord,
})

export const http = client.http
export const apiCrypto = client.apiCrypto
export const { isStaleSessionRequest, endAuthSession, clearAuthStorage, setUnauthorizedHandler, refreshToken, renewSessionCredentials } = client
export const currentSessionEpoch = () => client.sessionEpoch
export const getClientId = spine.getClientId

export const logout = client.logout
export const uploadRepository = createUploadRepository(http)
