// The API client of one window: request preparation, the answer pipeline, the shared
// token refresh and the end of a sign-in.
import axios, { AxiosHeaders } from 'axios'
import { createApiCrypto } from './apiCrypto.js'
import { ApiPath } from './apiPath.js'
import { StorageKeys } from './deps.js'
import { asObject, envelopeCode, parsedErrorBody, text } from './envelope.js'
import { isPlainObject, isUnauthorizedPayload, parseIfJsonText } from './payload.js'

export const REQUEST_TIMEOUT_MS = 20000
export const JSON_CONTENT_TYPE = 'application/json;charset=utf-8'
export const UNAUTHORIZED_NOTICE_GAP_MS = 1200
// How often one request may go through refresh and retry. Two, so that a window which
// first takes over credentials another window renewed can still refresh them itself.
export const MAX_AUTH_RETRIES = 2
export const REFRESH_FAILED = '刷新登录状态失败'
// A shell that does not answer must not hold every waiting request: past this the store
// counts as unreadable.
export const SHARED_READ_TIMEOUT_MS = 3000
// Another window writes renewed credentials to the shell without waiting; before a sign-in
// is cleared on what the store holds, it gets this long to land.
export const SHARED_SETTLE_MS = 300

// The shell's keys of the credentials, read past this window's copy before a refresh.
const SHARED_KEYS = [StorageKeys.accessToken, StorageKeys.refreshToken, StorageKeys.userSig, StorageKeys.imUserId, StorageKeys.activeUserId]

// Private members of a request config (string keys: axios drops symbols when merging).
const CALLER = '__quilloCaller'
const ATTEMPT = '__quilloAttempt'
const ANSWER_KEY = '__quilloAnswerKey'
const SENT_TOKEN = '__quilloSentToken'

// What axios sends as it is instead of joining it to the base: a scheme, or "//".
const ABSOLUTE_ADDRESS = /^([a-z][a-z\d+\-.]*:)?\/\//i

function isFormData(value) {
  return typeof FormData !== 'undefined' && value instanceof FormData
}

function isEncryptedAnswer(headers) {
  const value = AxiosHeaders.from(headers ?? {}).get('response-encrypt')
  return typeof value === 'string' && value.trim().toLowerCase() === 'request-key'
}

// Answers come as text: transformed by the pipeline here, not by axios.
function createHttp(adapter) {
  return axios.create({
    timeout: REQUEST_TIMEOUT_MS,
    responseType: 'text',
    transformResponse: [(data) => data],
    ...(adapter ? { adapter } : {}),
  })
}

/**
 * deps:
 *   credentials              the signed-in user's credentials, the only place they are
 *                            read and written (session/currentUser.js): read() ->
 *                            { accessToken, refreshToken, activeUserId, ... },
 *                            save(values), adopt(values) (into this window's copy
 *                            only), clear() (the end of a sign-in)
 *   config()                 the runtime configuration (rsaPublicKeyBase64)
 *   getClientId()            the platform's client id
 *   baseUrlManager           gives `baseUrl` for every request
 *   readSharedValues(keys)   the shell's current values, past this window's copy (or null)
 *   discardActiveAccountRecord()  drops the active account from the account directory
 *   now()                    clock in milliseconds
 *   adapter                  optional axios adapter (tests)
 */
export function createApiClient(deps) {
  const { credentials, baseUrlManager } = deps
  const now = deps.now ?? (() => Date.now())
  const crypto = createApiCrypto(() => deps.config().rsaPublicKeyBase64)
  const state = {
    sessionEpoch: 0,
    refreshingPromise: null,
    onUnauthorized: null,
    lastUnauthorizedNotifyAt: 0,
  }

  const http = createHttp(deps.adapter)

  // ---- request preparation ----

  function snapshot(config) {
    const { headers, ...rest } = config
    return { ...rest, headers: AxiosHeaders.from(headers).toJSON() }
  }

  // One key per request, for its answer and its body alike.
  function applyEncryption(config, headers) {
    const method = String(config.method ?? 'get').toLowerCase()
    const hasBody = config.data !== undefined && config.data !== null
    const encryptAnswer = String(headers.get('responseEncrypt')) === 'true'
    const encryptBody = String(headers.get('isEncrypt')) === 'true' && (method === 'post' || method === 'put') && hasBody
    if (!encryptAnswer && !encryptBody) return
    const { key, wrapped } = crypto.takeWrappedKey()
    headers.set('encrypt-key', wrapped)
    if (encryptAnswer) {
      headers.set('response-encrypt', 'request-key')
      headers.delete('responseEncrypt')
      config[ANSWER_KEY] = key
    }
    // A JSON string literal: the Base64 ciphertext between double quotes.
    if (encryptBody) config.data = JSON.stringify(crypto.encryptJsonBody(config.data, key))
  }

  // Whether the request goes to the chosen line's origin: a caller may pass an absolute
  // address, and what belongs to the line (token, client id, keys) goes nowhere else.
  // Before a line is known only a path counts as the line's.
  function goesToLine(config) {
    const address = http.getUri(config)
    try {
      if (!config.baseURL) return !ABSOLUTE_ADDRESS.test(address)
      const line = new URL(config.baseURL)
      return new URL(address, line).origin === line.origin
    } catch {
      return false
    }
  }

  // A request to another host carries none of the line's headers, and its refusal is
  // that host's own: it neither refreshes nor ends this sign-in.
  function prepareForeign(config, headers) {
    const encrypted = ['isEncrypt', 'responseEncrypt'].some((name) => String(headers.get(name)) === 'true')
    if (encrypted) throw new Error(`encrypted requests go only to the API line, not to ${http.getUri(config)}`)
    headers.delete('isEncrypt')
    headers.delete('responseEncrypt')
    config.silentUnauthorized = true
  }

  function prepare(config) {
    if (!config[CALLER]) config[CALLER] = snapshot(config)
    config.baseURL = baseUrlManager.baseUrl
    const headers = AxiosHeaders.from(config.headers)
    if (isFormData(config.data)) headers.delete('Content-Type')
    else headers.set('Content-Type', JSON_CONTENT_TYPE)
    if (typeof config.sessionEpoch !== 'number') config.sessionEpoch = state.sessionEpoch
    if (!goesToLine(config)) {
      prepareForeign(config, headers)
      config.headers = headers
      return config
    }
    headers.set('clientid', deps.getClientId())
    const token = local('accessToken')
    config[SENT_TOKEN] = token
    if (token) headers.set('Authorization', `Bearer ${token}`)
    else if (!headers.has('Authorization')) config.silentUnauthorized = true
    applyEncryption(config, headers)
    config.headers = headers
    return config
  }

  // ---- answers ----

  function isStaleSessionRequest(config) {
    if (!config) return false
    if (config.silentUnauthorized) return true
    return typeof config.sessionEpoch === 'number' && config.sessionEpoch !== state.sessionEpoch
  }

  function retry(config) {
    const caller = config[CALLER]
    return http.request({
      ...caller,
      sessionEpoch: config.sessionEpoch,
      [CALLER]: caller,
      [ATTEMPT]: (config[ATTEMPT] ?? 0) + 1,
    })
  }

  async function handleUnauthorized(config, error) {
    const fail = () => {
      if (error) throw error
      const unauthorized = new Error('Unauthorized')
      unauthorized.config = config
      throw unauthorized
    }
    if (isStaleSessionRequest(config)) fail()
    if ((config[ATTEMPT] ?? 0) >= MAX_AUTH_RETRIES) fail()
    // Sent before a refresh that has finished meanwhile: the new token is already here.
    const current = local('accessToken')
    if (current && current !== config[SENT_TOKEN]) return retry(config)
    const renewed = await refreshToken()
    // The sign-in this request belonged to ended while the refresh ran: nothing to renew
    // or retry. The page still hears of it when no sign-in took its place.
    if (isStaleSessionRequest(config)) {
      if (!local('accessToken') && !local('refreshToken')) notifyUnauthorized()
      fail()
    }
    if (renewed) return retry(config)
    notifyUnauthorized()
    return fail()
  }

  function onAnswer(response) {
    const key = response.config?.[ANSWER_KEY]
    let body = response.data
    if (key && typeof body === 'string' && isEncryptedAnswer(response.headers)) {
      body = crypto.decryptWithAes(body, key)
    }
    response.data = parseIfJsonText(body)
    if (isUnauthorizedPayload(response.data)) return handleUnauthorized(response.config, null)
    return response
  }

  function onFailure(error) {
    if (error?.response?.status === 401 && error.config) return handleUnauthorized(error.config, error)
    throw error
  }

  http.interceptors.request.use(prepare)
  http.interceptors.response.use(onAnswer, onFailure)

  // ---- end of a sign-in ----

  function endAuthSession() {
    state.sessionEpoch += 1
  }

  function clearAuthStorage() {
    deps.discardActiveAccountRecord?.()
    credentials.clear()
  }

  function setUnauthorizedHandler(handler) {
    state.onUnauthorized = typeof handler === 'function' ? handler : null
  }

  function notifyUnauthorized() {
    const at = now()
    if (at - state.lastUnauthorizedNotifyAt < UNAUTHORIZED_NOTICE_GAP_MS) return
    state.lastUnauthorizedNotifyAt = at
    state.onUnauthorized?.()
  }

  // ---- refresh ----

  const refreshClient = createHttp(deps.adapter)

  // This window's copy of a credential ("accessToken", "refreshToken", "activeUserId").
  function local(field) {
    return text(credentials.read()[field])
  }

  async function readShared() {
    let timer
    const timeout = new Promise((resolve) => {
      timer = setTimeout(() => resolve(null), SHARED_READ_TIMEOUT_MS)
    })
    try {
      return (await Promise.race([Promise.resolve(deps.readSharedValues?.(SHARED_KEYS)), timeout])) ?? null
    } catch {
      return null
    } finally {
      clearTimeout(timer)
    }
  }

  async function settledReadShared() {
    await new Promise((resolve) => setTimeout(resolve, SHARED_SETTLE_MS))
    return readShared()
  }

  // Each window keeps the copy of the store it read at its start, but refresh tokens
  // rotate: another window may have renewed the credentials since. Refreshing with the
  // older token would be refused and end the sign-in of every window, so the store's
  // current values are taken over first.
  //   'renewed'  the store holds newer credentials of this account: now in the copy
  //   'ended'    the store holds no sign-in any more
  //   'other'    the store holds another account's sign-in: leave it alone
  //   'same'     nothing newer; refresh with the copy's token
  function takeOverShared(shared) {
    if (!shared) return 'same'
    const sharedRefresh = text(shared[StorageKeys.refreshToken])
    if (!sharedRefresh) return 'ended'
    const sharedUser = text(shared[StorageKeys.activeUserId])
    const localUser = local('activeUserId')
    if (sharedUser && localUser && sharedUser !== localUser) return 'other'
    const sharedAccess = text(shared[StorageKeys.accessToken])
    if (sharedRefresh === local('refreshToken') && sharedAccess === local('accessToken')) return 'same'
    credentials.adopt({
      accessToken: shared[StorageKeys.accessToken] ?? null,
      refreshToken: shared[StorageKeys.refreshToken] ?? null,
      userSig: shared[StorageKeys.userSig] ?? null,
      imUserId: shared[StorageKeys.imUserId] ?? null,
    })
    return sharedAccess ? 'renewed' : 'same'
  }

  function refreshToken() {
    if (state.refreshingPromise) return state.refreshingPromise
    state.refreshingPromise = runRefresh().finally(() => {
      state.refreshingPromise = null
    })
    return state.refreshingPromise
  }

  async function sendRefresh(refresh) {
    const key = crypto.generateAesKey()
    const body = crypto.encryptJsonBody({ refresh_token: refresh, client_id: deps.getClientId() }, key)
    return refreshClient.post(ApiPath.authRefresh, JSON.stringify(body), {
      baseURL: baseUrlManager.baseUrl,
      headers: {
        'Content-Type': JSON_CONTENT_TYPE,
        clientid: deps.getClientId(),
        'encrypt-key': crypto.encryptAesKeyWithRsa(key),
        isEncrypt: 'true',
      },
    })
  }

  async function runRefresh() {
    const epoch = state.sessionEpoch
    let takeOver = takeOverShared(await readShared())
    // Signed out in the store, or a window's new sign-in still on its way there.
    if (takeOver === 'ended' && state.sessionEpoch === epoch) takeOver = takeOverShared(await settledReadShared())
    if (state.sessionEpoch !== epoch || takeOver === 'other') return false
    if (takeOver === 'renewed') return true
    const refresh = local('refreshToken')
    if (takeOver === 'ended' || !refresh) {
      clearAuthStorage()
      return false
    }

    let response
    try {
      response = await sendRefresh(refresh)
    } catch (error) {
      if (state.sessionEpoch !== epoch) return false
      const status = error?.response?.status
      const refused = status === 401 || parsedErrorBody(error?.response?.data)?.code === 401
      if (!refused) throw error
      return refusedRefresh(epoch, refresh)
    }
    if (state.sessionEpoch !== epoch) return false

    const body = parsedErrorBody(response.data)
    if (!isPlainObject(body)) {
      clearAuthStorage()
      return false
    }
    const code = envelopeCode(body)
    if (code === 401) return refusedRefresh(epoch, refresh)
    if (code !== 200 && code !== 0) throw new Error(text(body.msg) || REFRESH_FAILED)

    const data = asObject(body.data) ?? {}
    const accessToken = text(data.access_token)
    const nextRefresh = text(data.refresh_token)
    const userSig = text(data.user_sig)
    const imUserId = text(data.im_user_id) || text(data.imUserId)
    if (!accessToken || !userSig || !imUserId) {
      clearAuthStorage()
      return false
    }
    // A server that does not rotate the refresh token leaves the stored one in place.
    credentials.save({ accessToken, refreshToken: nextRefresh || undefined, userSig, imUserId })
    return true
  }

  // The server refused `refresh`. Another window may have rotated it a moment ago: then
  // the store already holds its successor and the sign-in goes on.
  async function refusedRefresh(epoch, refresh) {
    let shared = await readShared()
    if (state.sessionEpoch !== epoch) return false
    // Still the refused token: the rotating window's write may not have landed yet.
    if (text(shared?.[StorageKeys.refreshToken]) === refresh) {
      shared = await settledReadShared()
      if (state.sessionEpoch !== epoch) return false
    }
    const successor = text(shared?.[StorageKeys.refreshToken])
    if (successor && successor !== refresh) {
      const takeOver = takeOverShared(shared)
      if (takeOver === 'other') return false
      if (takeOver === 'renewed') return true
    }
    clearAuthStorage()
    return false
  }

  // ---- sign-out ----

  async function logout() {
    endAuthSession()
    deps.discardActiveAccountRecord?.()
    const refresh = local('refreshToken')
    let confirmed
    try {
      const body = refresh ? { refresh_token: refresh } : undefined
      const response = await http.post(ApiPath.authLogout, body, { silentUnauthorized: true })
      const code = response.data?.code
      confirmed = code === 200 || code === 0
    } catch {
      confirmed = false
    } finally {
      credentials.clear()
    }
    return confirmed
  }

  return {
    http,
    apiCrypto: crypto,
    isStaleSessionRequest,
    endAuthSession,
    clearAuthStorage,
    setUnauthorizedHandler,
    refreshToken,
    renewSessionCredentials: refreshToken,
    logout,
    get sessionEpoch() {
      return state.sessionEpoch
    },
  }
}
