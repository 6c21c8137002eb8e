/*
 * The lock screen's rule for every window but the main one: while the lock is on, a
 * window shows no content. The main window hides the other windows when it locks, but
 * a window made while it is locked (or one that would not hide) must not show the
 * workspace's data either. The lock lives in the shell's store ("lock_screen_enabled"
 * "1" with a password record under "lock_screen_password"), which every window reads
 * when it starts, and each change is announced on the bus (LOCK_STATE_CHANGED_EVENT).
 */
import { LOCK_STATE_CHANGED_EVENT, listenBroadcast } from './events.js'
import { StorageKeys, storage } from './storage.js'

const trimmed = (value) => String(value ?? '').trim()

export function storedLockState(read = (key) => storage.get(key)) {
  return trimmed(read(StorageKeys.lockScreenEnabled)) === '1' && trimmed(read(StorageKeys.lockScreenPassword)) !== ''
}

// Calls onChange(locked) for every announced change, from this page or the bus; returns
// the remover.
export function followLockState(onChange) {
  return listenBroadcast(LOCK_STATE_CHANGED_EVENT, (detail) => onChange(detail?.locked === true))
}
