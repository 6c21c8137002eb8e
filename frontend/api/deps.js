// What the server-access layer takes from the page spine: the key/value mirror and its
// key names, the runtime configuration, the client id and the account directory.
// Kept in one place so each window's services are built from these defaults and tests
// can build the same services over their own stand-ins.

export const StorageKeys = Object.freeze({
  bestBaseUrl: 'best_base_url',
  accessToken: 'access_token',
  refreshToken: 'refresh_token',
  userSig: 'user_sig',
  imUserId: 'im_user_id',
  userInfoCache: 'user_info_cache',
  lastGrantType: 'last_grant_type',
  autoLoginEnabled: 'auto_login_enabled',
  autoLoginUserId: 'auto_login_user_id',
  activeUserId: 'active_user_id',
})

const memory = new Map()

export const storage = {
  get: (key) => (memory.has(key) ? memory.get(key) : null),
  set: (key, value) => void memory.set(key, String(value)),
  remove: (key) => void memory.delete(key),
}

export function runtimeConfig() {
  return { baseUrls: [], baseUrlProbePath: '', rsaPublicKeyBase64: '' }
}

export function getClientId() {
  return ''
}

// The shell's current values of `keys` (absent keys left out), read past this window's
// copy; null when there is no shell to ask.
export async function readSharedValues() {
  return null
}

// Puts values read from the shell into this window's copy without writing them back.
export function adoptSharedValues(values) {
  for (const [key, value] of Object.entries(values)) {
    if (value === null) storage.remove(key)
    else storage.set(key, value)
  }
}

export function discardActiveAccountRecord() {}
