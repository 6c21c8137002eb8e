/*
 * The account directory: every account that finished a sign-in with a working chat
 * connection, with its full credentials, newest first, as a JSON array under
 * "account_directory_v1". It holds tokens, so it lives only in the shell's store,
 * which seals it at rest.
 *
 * Entry: { id, accessToken, refreshToken, userSig, imUserId, grantType,
 *          profile: { nickname, username, phone, avatar } }, all trimmed texts.
 */
import { StorageKeys, storage as pageStorage } from '../app/storage.js'
import { createCurrentUser, currentUser } from './currentUser.js'
import { firstText, isPlainObject, textOf } from './readers.js'

export const ACCOUNT_DIRECTORY_KEY = 'account_directory_v1'

const REQUIRED = Object.freeze(['id', 'accessToken', 'refreshToken', 'userSig', 'imUserId'])

export const ACCOUNT_MISSING = '账号不存在或凭据不完整'

function entryOf(raw) {
  if (!isPlainObject(raw)) return null
  const profile = isPlainObject(raw.profile) ? raw.profile : {}
  const entry = {
    id: textOf(raw.id),
    accessToken: textOf(raw.accessToken),
    refreshToken: textOf(raw.refreshToken),
    userSig: textOf(raw.userSig),
    imUserId: textOf(raw.imUserId),
    grantType: textOf(raw.grantType),
    profile: {
      nickname: textOf(profile.nickname),
      username: textOf(profile.username),
      phone: textOf(profile.phone),
      avatar: textOf(profile.avatar),
    },
  }
  return REQUIRED.every((key) => entry[key] !== '') ? entry : null
}

// The entries of a stored value: unreadable text reads as an empty directory, entries
// missing a credential are dropped, and of two with one id the newer (first) stays.
export function parseAccountDirectory(raw) {
  if (typeof raw !== 'string' || raw.trim() === '') return []
  let parsed
  try {
    parsed = JSON.parse(raw)
  } catch {
    return []
  }
  if (!Array.isArray(parsed)) return []
  const seen = new Set()
  const entries = []
  for (const item of parsed) {
    const entry = entryOf(item)
    if (!entry || seen.has(entry.id)) continue
    seen.add(entry.id)
    entries.push(entry)
  }
  return entries
}

/**
 * storage: the key/value mirror (get, set, remove); user: the signed-in user's record
 * over it (session/currentUser.js), which writes the active sign-in.
 */
export function createAccountDirectory(storage = pageStorage, user = createCurrentUser({ storage })) {
  const stored = (key) => textOf(storage.get(key))

  function readAccountDirectory() {
    return parseAccountDirectory(storage.get(ACCOUNT_DIRECTORY_KEY))
  }

  function writeAccountDirectory(entries) {
    const kept = parseAccountDirectory(JSON.stringify(Array.isArray(entries) ? entries : []))
    if (kept.length === 0) storage.remove(ACCOUNT_DIRECTORY_KEY)
    else storage.set(ACCOUNT_DIRECTORY_KEY, JSON.stringify(kept))
  }

  const activeAccountId = () => stored(StorageKeys.activeUserId)

  // The active account's token refreshes reach its entry before the directory is used.
  function syncActiveCredentials() {
    const id = activeAccountId()
    const accessToken = stored(StorageKeys.accessToken)
    const refreshToken = stored(StorageKeys.refreshToken)
    if (!id || !accessToken || !refreshToken) return
    const entries = readAccountDirectory()
    const entry = entries.find((candidate) => candidate.id === id)
    if (!entry) return
    entry.accessToken = accessToken
    entry.refreshToken = refreshToken
    entry.userSig = stored(StorageKeys.userSig) || entry.userSig
    entry.imUserId = stored(StorageKeys.imUserId) || entry.imUserId
    entry.grantType = stored(StorageKeys.lastGrantType) || entry.grantType
    writeAccountDirectory(entries)
  }

  // After a sign-in that reached the chat service: the active account's entry, made or
  // refreshed from the stored credentials and the server's user record, goes first.
  function recordCurrentAccount(userInfo) {
    const info = isPlainObject(userInfo) ? userInfo : {}
    const entry = {
      id: firstText(info, ['id', 'userId', 'user_id']),
      accessToken: stored(StorageKeys.accessToken),
      refreshToken: stored(StorageKeys.refreshToken),
      userSig: stored(StorageKeys.userSig),
      imUserId: stored(StorageKeys.imUserId) || firstText(info, ['im_user_id', 'imUserId', 'imUserID']),
      grantType: stored(StorageKeys.lastGrantType),
      profile: {
        nickname: firstText(info, ['nickname', 'nickName']),
        username: firstText(info, ['username', 'userName']),
        phone: firstText(info, ['phonenumber', 'phoneNumber']),
        avatar: firstText(info, ['avatar', 'avatarUrl', 'avatar_url']),
      },
    }
    if (REQUIRED.some((key) => entry[key] === '')) return
    writeAccountDirectory([entry, ...readAccountDirectory().filter((other) => other.id !== entry.id)])
  }

  // The sign-out of the active account takes its entry with it.
  function discardActiveAccountRecord() {
    const id = activeAccountId()
    if (!id) return
    const entries = readAccountDirectory()
    const kept = entries.filter((entry) => entry.id !== id)
    if (kept.length !== entries.length) writeAccountDirectory(kept)
  }

  // The active account's id changed (a premium id bought): its entry shows the new one.
  function renameActiveAccount(username) {
    const id = activeAccountId()
    const name = textOf(username)
    const entries = readAccountDirectory()
    const entry = entries.find((candidate) => candidate.id === id)
    if (!id || !name || !entry || entry.profile.username === name) return
    entry.profile.username = name
    writeAccountDirectory(entries)
  }

  function clearAccountDirectory() {
    storage.remove(ACCOUNT_DIRECTORY_KEY)
  }

  function listStoredAccounts() {
    syncActiveCredentials()
    return readAccountDirectory()
  }

  // Copies a stored entry into the active sign-in keys; the user record is fetched anew.
  function activateStoredAccount(accountId) {
    syncActiveCredentials()
    const id = textOf(accountId)
    const entry = id ? readAccountDirectory().find((candidate) => candidate.id === id) : undefined
    if (!entry) throw new Error(ACCOUNT_MISSING)
    user.activate(entry)
  }

  // The active account stays signed in elsewhere; only another account's entry goes.
  function removeStoredAccount(accountId) {
    const id = textOf(accountId)
    if (!id || id === activeAccountId()) return
    const entries = readAccountDirectory()
    const kept = entries.filter((entry) => entry.id !== id)
    if (kept.length !== entries.length) writeAccountDirectory(kept)
  }

  const clearActiveSignIn = () => user.clearActive()

  // Before another account signs in: the active one's latest credentials stay in its
  // entry (still valid at the server), the active keys go. Automatic sign-in keys stay.
  function detachActiveForAdditionalLogin() {
    syncActiveCredentials()
    clearActiveSignIn()
  }

  return {
    readAccountDirectory,
    activeAccountId,
    syncActiveCredentials,
    recordCurrentAccount,
    discardActiveAccountRecord,
    renameActiveAccount,
    clearAccountDirectory,
    listStoredAccounts,
    activateStoredAccount,
    removeStoredAccount,
    detachActiveForAdditionalLogin,
    clearActiveSignIn,
  }
}

export function storedAccountDisplayName(entry) {
  return textOf(entry?.profile?.nickname) || textOf(entry?.profile?.username) || `账号 ${textOf(entry?.id)}`
}

export function storedAccountSubtitle(entry) {
  return textOf(entry?.profile?.phone) || textOf(entry?.profile?.username) || `ID ${textOf(entry?.id)}`
}

export const accountDirectory = createAccountDirectory(pageStorage, currentUser)
