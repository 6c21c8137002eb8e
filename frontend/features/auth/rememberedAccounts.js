/*
 * The accounts this computer remembers for the sign-in view: { u: account, p: password,
 * uid, a: avatar, n: name }, newest first, at most 20.
 *
 * Inside the shell the list lives in the shell's remembered-accounts store, which keeps
 * the passwords sealed at rest. The key/value list under "remembered_accounts" serves
 * only where the shell cannot (a plain browser, or a failed listing) and never holds a
 * password: a password is kept by the shell or not at all.
 */
import { isDesktopShellRuntime } from '../../app/platform.js'
import { deleteRememberedAccount, listRememberedAccounts, upsertRememberedAccount } from '../../app/shell.js'
import { StorageKeys, storage } from '../../app/storage.js'

export const REMEMBERED_ACCOUNTS_MAX = 20

const optionalText = (value) => (typeof value === 'string' && value.trim() !== '' ? value : '')

function entryOf({ account, password = '', uid, avatar, name }) {
  const u = typeof account === 'string' ? account.trim() : ''
  if (u === '') return null
  return { u, p: typeof password === 'string' ? password : '', uid: optionalText(uid), a: optionalText(avatar), n: optionalText(name) }
}

const fromShellRecord = (record) => (record && typeof record === 'object' ? entryOf(record) : null)

function readKeyList() {
  let parsed
  try {
    parsed = JSON.parse(storage.get(StorageKeys.rememberedAccounts) ?? '[]')
  } catch {
    return []
  }
  if (!Array.isArray(parsed)) return []
  return parsed.map((item) => (item && typeof item === 'object' ? entryOf({ account: item.u, uid: item.uid, avatar: item.a, name: item.n }) : null))
}

function writeKeyList(entries) {
  const stored = entries.map(({ u, uid, a, n }) => ({ u, uid, a, n }))
  storage.set(StorageKeys.rememberedAccounts, JSON.stringify(stored))
}

function distinct(entries) {
  const seen = new Set()
  return entries.filter((entry) => entry && !seen.has(entry.u) && seen.add(entry.u)).slice(0, REMEMBERED_ACCOUNTS_MAX)
}

export async function loadRememberedAccounts() {
  if (isDesktopShellRuntime()) {
    try {
      const records = await listRememberedAccounts()
      return distinct((Array.isArray(records) ? records : []).map(fromShellRecord))
    } catch {
      // The shell's store could not be read: the key/value list, without passwords.
    }
  }
  return distinct(readKeyList())
}

// Puts `entry` first in `entries` and stores it; resolves to the new list. Rejects,
// leaving the stored list as it was, when the shell refuses.
export async function rememberAccount(entries, entry) {
  const next = distinct([entry, ...entries.filter((other) => other.u !== entry.u)])
  if (isDesktopShellRuntime()) {
    await upsertRememberedAccount({ account: entry.u, password: entry.p || '', uid: entry.uid || null, avatar: entry.a || null, name: entry.n || null })
  } else {
    writeKeyList(next)
  }
  return next
}

// Drops `account` from `entries` and from the store; resolves to the new list.
export async function forgetAccount(entries, account) {
  const next = entries.filter((entry) => entry.u !== account)
  if (isDesktopShellRuntime()) await deleteRememberedAccount(account)
  else writeKeyList(next)
  return next
}

// The account's id changed (a premium id bought): its entry, password and all, goes under
// the new id, and so does the sign-in view's choice. An account remembered by another name
// (a phone number) stays as it is.
export async function renameRememberedAccount(oldAccount, newAccount) {
  const from = typeof oldAccount === 'string' ? oldAccount.trim() : ''
  const to = typeof newAccount === 'string' ? newAccount.trim() : ''
  if (from === '' || to === '' || from === to) return
  const entries = await loadRememberedAccounts()
  const entry = entries.find((candidate) => candidate.u === from)
  if (entry) {
    // The shell's store is keyed by the account: the old entry goes once the new one is in.
    await rememberAccount(
      entries.filter((other) => other.u !== from),
      { ...entry, u: to },
    )
    if (isDesktopShellRuntime()) await deleteRememberedAccount(from)
  }
  if (storage.get(StorageKeys.selectedUsername) === from) storage.set(StorageKeys.selectedUsername, to)
}
