// What the server-access layer takes from the page spine (the key/value mirror and its
// key names, the runtime configuration, the client id) and from the layers above, which
// hand theirs in: the signed-in user's credentials and the account directory's hook.
// Tests build the same services over stand-ins of these.
import { isDesktopShell } from '../app/bridge/index.js'
import { runtimeSecretConfig } from '../app/runtimeConfig.js'
import { listAuthStorageEntries } from '../app/shell.js'
import { storage } from '../app/storage.js'

export { StorageKeys } from '../app/storage.js'
export { distinctNonEmpty, getClientId } from '../app/runtimeConfig.js'
export { storage }

export const runtimeConfig = () => runtimeSecretConfig.config

// The shell's current values of `keys` (absent keys left out), read past this window's
// copy, which other windows' writes do not reach; null outside the shell.
export async function readSharedValues(keys) {
  if (!isDesktopShell()) return null
  const wanted = new Set(keys)
  const values = {}
  const entries = await listAuthStorageEntries()
  for (const entry of Array.isArray(entries) ? entries : []) {
    const key = String(entry?.key ?? '').trim()
    if (wanted.has(key)) values[key] = entry.value == null ? '' : String(entry.value)
  }
  return values
}

// The session's record of the signed-in user is the only reader and writer of the
// credentials; the entry hands it over (install.js) before the page sends a request.
let installedCredentials = null

export function setCredentials(record) {
  installedCredentials = record ?? null
}

function credentialsRecord() {
  if (!installedCredentials) throw new Error('the request layer has no credentials record: the page entry installs it')
  return installedCredentials
}

export const credentials = Object.freeze({
  read: () => credentialsRecord().read(),
  save: (values) => credentialsRecord().save(values),
  adopt: (values) => credentialsRecord().adopt(values),
  clear: () => credentialsRecord().clear(),
})

// The account directory installs its own; until then there is nothing to drop.
let discardActiveAccount = () => {}

export function setActiveAccountDiscarder(discard) {
  discardActiveAccount = typeof discard === 'function' ? discard : () => {}
}

export function discardActiveAccountRecord() {
  discardActiveAccount()
}
