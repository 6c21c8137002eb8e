/*
 * The main window's lock: its stored state, the lock request of the workspace, the
 * unlock and the sign-out from the lock screen's overlay, and the other windows, which
 * are hidden while it is on and shown again (those still open) when it ends. Every
 * change is stored first and then announced on the bus, so other windows follow it
 * (app/lockRule.js).
 */
import { reactive } from 'vue'
import { text } from '../../api/envelope.js'
import { StorageKeys } from '../../app/storage.js'

export const LOCK_FALLBACK_NAME = '奎洛用户'
const NAME_FIELDS = ['name', 'nickname', 'username', 'account', 'email']
const AVATAR_FIELDS = ['avatar', 'avatarUrl', 'avatar_url']

const firstText = (record, fields) =>
  fields
    .map((field) => record?.[field])
    .find((value) => typeof value === 'string' && value.trim() !== '')
    ?.trim() ?? ''

// The name and avatar the overlay shows, from the cached user record.
export function lockIdentity(cachedUserInfo) {
  let record
  try {
    record = JSON.parse(String(cachedUserInfo ?? ''))
  } catch {
    record = null
  }
  const isRecord = record !== null && typeof record === 'object' && !Array.isArray(record)
  return {
    displayName: (isRecord && firstText(record, NAME_FIELDS)) || LOCK_FALLBACK_NAME,
    avatarUrl: (isRecord && firstText(record, AVATAR_FIELDS)) || '',
  }
}

/**
 * deps:
 *   storage                        the key/value mirror (get, set, remove)
 *   createRecord(password)         the password record (lockPassword.js)
 *   hideOtherWindows()             -> labels hidden;  showWindows(labels)
 *   announce(locked)               tells the other windows
 */
export function createLockScreen(deps) {
  const { storage } = deps
  const state = reactive({ locked: false, record: '', hint: '' })
  let hiddenWindows = []
  // Window work runs one change after the other, so an unlock waits for the hiding.
  let windowWork = Promise.resolve()

  function load() {
    state.record = text(storage.get(StorageKeys.lockScreenPassword))
    state.hint = text(storage.get(StorageKeys.lockScreenHint))
    state.locked = text(storage.get(StorageKeys.lockScreenEnabled)) === '1' && state.record !== ''
    if (state.locked) followOtherWindows(true)
  }

  function store() {
    storage.set(StorageKeys.lockScreenEnabled, state.locked ? '1' : '0')
    if (state.record) storage.set(StorageKeys.lockScreenPassword, state.record)
    else storage.remove(StorageKeys.lockScreenPassword)
    if (state.hint) storage.set(StorageKeys.lockScreenHint, state.hint)
    else storage.remove(StorageKeys.lockScreenHint)
  }

  function followOtherWindows(locked) {
    windowWork = windowWork
      .then(async () => {
        if (locked) {
          hiddenWindows = []
          hiddenWindows = await deps.hideOtherWindows()
        } else {
          const labels = hiddenWindows
          hiddenWindows = []
          await deps.showWindows(labels)
        }
      })
      .catch(() => {})
    return windowWork
  }

  function setLocked(locked) {
    const changed = state.locked !== locked
    state.locked = locked
    store()
    if (!changed) return Promise.resolve()
    deps.announce(locked)
    return followOtherWindows(locked)
  }

  // The workspace's lock request: an empty password sets no lock (and drops the old one).
  async function lock({ password, hint } = {}) {
    const entered = text(password)
    const record = entered === '' ? '' : await deps.createRecord(entered)
    state.record = record
    state.hint = text(hint)
    return setLocked(record !== '')
  }

  // The record and the hint stay for the next lock.
  const unlock = () => setLocked(false)

  return { state, load, lock, unlock, hiddenWindowLabels: () => [...hiddenWindows] }
}
