/*
 * The signed-in user of this window: the credentials (access and refresh token, chat
 * signature, chat user id), the active user's id and the server's user record, kept in
 * the shell's store under the keys the shell and the other windows read. Every change to
 * them goes through here: the sign-in, the request layer's token refresh and take-over
 * (the page's entry hands it `credentials`), the account directory's switch and the end
 * of a sign-in.
 */
import { USER_PROFILE_UPDATED_EVENT, broadcastEvent, listenBroadcast } from '../app/events.js'
import { StorageKeys, adoptSharedEntries, storage as pageStorage } from '../app/storage.js'
import { firstText, isPlainObject, text } from './readers.js'

// Removed together, in this order, whenever a sign-in ends.
export const SIGN_IN_KEYS = Object.freeze([
  StorageKeys.accessToken,
  StorageKeys.refreshToken,
  StorageKeys.userSig,
  StorageKeys.imUserId,
  StorageKeys.userInfoCache,
  StorageKeys.lastGrantType,
  StorageKeys.autoLoginEnabled,
  StorageKeys.autoLoginUserId,
  StorageKeys.activeUserId,
])

// The active sign-in: a stored account is copied into these keys, and they go (the
// automatic sign-in choice stays) before another account is added.
const AUTO_SIGN_IN_KEYS = [StorageKeys.autoLoginEnabled, StorageKeys.autoLoginUserId]
export const ACTIVE_SIGN_IN_KEYS = Object.freeze(SIGN_IN_KEYS.filter((key) => !AUTO_SIGN_IN_KEYS.includes(key)))

const CREDENTIAL_KEYS = Object.freeze({
  accessToken: StorageKeys.accessToken,
  refreshToken: StorageKeys.refreshToken,
  userSig: StorageKeys.userSig,
  imUserId: StorageKeys.imUserId,
})

const USER_ID_FIELDS = ['id', 'userId', 'user_id', 'uid']

// The request layer and the request of the user record load when the record is first
// fetched: a window that never asks for it (the tray popup) stays without them.
const pageHttp = async () => (await import('../api/http.js')).http
const userInfoRequest = () => import('./userInfoRequest.js')

/**
 * deps (the page's own by default):
 *   storage          the key/value mirror (get, set, remove)
 *   adopt(values)    puts values into this window's copy without writing them back
 *   http()           resolves to the API client (get)
 *   broadcast(event, payload)  a window event here and the bus to every window
 *   listen(event, fn)  hears a broadcast of this window or another; answers the remover
 */
export function createCurrentUser(deps = {}) {
  const { storage, adopt, http, broadcast, listen } = {
    storage: pageStorage,
    adopt: adoptSharedEntries,
    http: pageHttp,
    broadcast: broadcastEvent,
    listen: listenBroadcast,
    ...deps,
  }
  const stored = (key) => text(storage.get(key))

  // ---- credentials ----

  function readCredentials() {
    return {
      accessToken: stored(StorageKeys.accessToken),
      refreshToken: stored(StorageKeys.refreshToken),
      userSig: stored(StorageKeys.userSig),
      imUserId: stored(StorageKeys.imUserId),
      activeUserId: stored(StorageKeys.activeUserId),
    }
  }

  // { accessToken, refreshToken, userSig, imUserId }: a field given is stored as given
  // (the shell sends it to the other windows), one left out keeps its stored value.
  function saveCredentials(values) {
    for (const [field, key] of Object.entries(CREDENTIAL_KEYS)) {
      if (values?.[field] !== undefined) storage.set(key, String(values[field]))
    }
  }

  // Newer credentials another window stored, taken into this window's copy only: sending
  // them back could overwrite a still newer write. null removes a value.
  function adoptCredentials(values) {
    const entries = Object.entries(CREDENTIAL_KEYS).filter(([field]) => values?.[field] !== undefined)
    adopt(Object.fromEntries(entries.map(([field, key]) => [key, values[field]])))
  }

  function clearSignIn() {
    for (const key of SIGN_IN_KEYS) storage.remove(key)
  }

  // ---- the active account ----

  const activeUserId = () => stored(StorageKeys.activeUserId)

  // A stored account's entry (session/accountDirectory.js) becomes the active sign-in;
  // its user record is fetched anew.
  function activate(entry) {
    saveCredentials(entry)
    storage.set(StorageKeys.activeUserId, entry.id)
    if (entry.grantType) storage.set(StorageKeys.lastGrantType, entry.grantType)
    else storage.remove(StorageKeys.lastGrantType)
    storage.remove(StorageKeys.userInfoCache)
  }

  function clearActive() {
    for (const key of ACTIVE_SIGN_IN_KEYS) storage.remove(key)
  }

  // ---- the user record ----

  // The cached record, or null when there is none or it is unreadable.
  function user() {
    try {
      const parsed = JSON.parse(storage.get(StorageKeys.userInfoCache) ?? '')
      return isPlainObject(parsed) ? parsed : null
    } catch {
      return null
    }
  }

  // Anything but an object is stored as an empty record. Answers what was stored.
  function storeUser(userInfo) {
    const record = isPlainObject(userInfo) ? userInfo : {}
    storage.set(StorageKeys.userInfoCache, JSON.stringify(record))
    return record
  }

  // The record of a sign-in just made, resumed or switched to; the user it names becomes
  // the active one.
  function storeSignedInUser(userInfo) {
    const record = storeUser(userInfo)
    const userId = firstText(record, USER_ID_FIELDS)
    if (userId) storage.set(StorageKeys.activeUserId, userId)
    return record
  }

  // The cached record with `patch` over it, stored and answered.
  function patchUser(patch) {
    return storeUser({ ...(user() ?? {}), ...patch })
  }

  // The server's record of the signed-in user (userInfoRequest.js).
  async function fetchUser() {
    const [{ requestUserInfo }, api] = await Promise.all([userInfoRequest(), http()])
    return requestUserInfo(api)
  }

  async function refreshUser() {
    return storeUser(await fetchUser())
  }

  // { userInfo } or {} to this window and every other one (app/events.js).
  function announceUser(detail = {}) {
    broadcast(USER_PROFILE_UPDATED_EVENT, detail ?? {})
  }

  // Never fails: a failed refresh still tells the receivers, with an empty detail.
  async function refreshAndAnnounceUser() {
    let userInfo
    try {
      userInfo = await refreshUser()
    } catch {
      announceUser({})
      return null
    }
    announceUser({ userInfo })
    return userInfo
  }

  // The record another window refreshed (a profile save) becomes this window's, so its
  // views show the new name and avatar; {} (that refresh failed) keeps the cached one.
  // Answers the remover.
  function followAnnouncedUser() {
    return listen(USER_PROFILE_UPDATED_EVENT, (detail) => {
      if (isPlainObject(detail?.userInfo)) storeUser(detail.userInfo)
    })
  }

  // After a payment, so that the balance shown follows; not waited for.
  function syncBalanceAfterPayment() {
    void refreshAndAnnounceUser()
  }

  return Object.freeze({
    credentials: Object.freeze({ read: readCredentials, save: saveCredentials, adopt: adoptCredentials, clear: clearSignIn }),
    activeUserId,
    activate,
    clearActive,
    user,
    storeUser,
    storeSignedInUser,
    patchUser,
    fetchUser,
    refreshUser,
    announceUser,
    refreshAndAnnounceUser,
    followAnnouncedUser,
    syncBalanceAfterPayment,
  })
}

export const currentUser = createCurrentUser()
