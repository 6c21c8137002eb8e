/*
 * One key of this window's storage copy as a writable ref. Reading follows every
 * write of the window (storage.set and remove, values taken over from other windows);
 * writing null or undefined removes the key, anything else is stored as text. `key`
 * may be a getter, so that a per-user key follows the account.
 */
import { computed, toValue } from 'vue'
// Follows writes only over the reactive copy.
import '../../app/reactiveStorage.js'
import { storage } from '../../app/storage.js'

export function useStorageValue(key) {
  return computed({
    get: () => storage.get(toValue(key)),
    set: (value) => (value == null ? storage.remove(toValue(key)) : storage.set(toValue(key), value)),
  })
}
