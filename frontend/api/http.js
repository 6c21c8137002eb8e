// This window's instances: the API client `http` and the sign-in state that goes with
// it, over the window's server line manager.
import { UNAUTHORIZED_EVENT, raisePageEvent } from '../app/events.js'
import { createApiClient } from './client.js'
import * as spine from './deps.js'
import { baseUrlManager } from './lines.js'
import { createUploadRepository } from './uploadRepository.js'

export { baseUrlManager }

const client = createApiClient({
  credentials: spine.credentials,
  config: spine.runtimeConfig,
  getClientId: spine.getClientId,
  baseUrlManager,
  readSharedValues: spine.readSharedValues,
  discardActiveAccountRecord: spine.discardActiveAccountRecord,
})

export const http = client.http
export const apiCrypto = client.apiCrypto
export const { isStaleSessionRequest, endAuthSession, clearAuthStorage, setUnauthorizedHandler, refreshToken, renewSessionCredentials } = client
export const currentSessionEpoch = () => client.sessionEpoch
export const getClientId = spine.getClientId

export const logout = client.logout
// Whichever window loads the client hears of a lost sign-in through "zq:unauthorized".
client.setUnauthorizedHandler(() => raisePageEvent(UNAUTHORIZED_EVENT))
export const uploadRepository = createUploadRepository(http)
