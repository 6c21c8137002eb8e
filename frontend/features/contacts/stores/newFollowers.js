/*
 * Who started following the signed-in chat account since the user last looked: the
 * unseen followers (the contacts entry's badge) and the known followers, both kept per
 * chat account in the storage mirror. The first followers load only remembers who is
 * there; later loads and the chat service's follower changes add the newcomers.
 */
import { shallowReactive } from 'vue'
import { chatUserKey, storage } from '../../../app/storage.js'

export const UNSEEN_FOLLOWERS_KEY = 'social_unseen_followers_v1'
export const KNOWN_FOLLOWERS_KEY = 'social_known_followers_v1'

const readIds = (store, key) => {
  try {
    const parsed = JSON.parse(store.get(key) ?? 'null')
    return Array.isArray(parsed) ? parsed.filter((id) => typeof id === 'string' && id) : null
  } catch {
    return null
  }
}

export function createNewFollowers({ store = storage } = {}) {
  const state = shallowReactive({ account: '', unseen: [], known: null })

  const keys = () => [chatUserKey(UNSEEN_FOLLOWERS_KEY, state.account), chatUserKey(KNOWN_FOLLOWERS_KEY, state.account)]
  function save() {
    if (!state.account) return
    const [unseenKey, knownKey] = keys()
    store.set(unseenKey, JSON.stringify(state.unseen))
    if (state.known) store.set(knownKey, JSON.stringify(state.known))
  }

  function bind(account) {
    const id = String(account ?? '').trim()
    if (id === state.account) return
    state.account = id
    if (!id) {
      state.unseen = []
      state.known = null
      return
    }
    const [unseenKey, knownKey] = keys()
    state.unseen = readIds(store, unseenKey) ?? []
    state.known = readIds(store, knownKey)
  }

  // A full followers load (chat ids).
  function applyFollowers(ids) {
    if (!state.account) return
    const current = [...new Set(ids)]
    if (state.known === null) {
      state.known = current
      state.unseen = state.unseen.filter((id) => current.includes(id))
    } else {
      const known = new Set(state.known)
      const unseen = [...state.unseen, ...current.filter((id) => !known.has(id) && !state.unseen.includes(id))]
      state.unseen = unseen.filter((id) => current.includes(id))
      state.known = current
    }
    save()
  }

  // The chat service's follower change: ids added or gone.
  function applyChange({ userIDs = [], isAdd = false } = {}) {
    if (!state.account || !userIDs.length) return
    const known = new Set(state.known ?? [])
    if (isAdd) {
      const fresh = userIDs.filter((id) => !known.has(id) && !state.unseen.includes(id))
      state.unseen = [...state.unseen, ...fresh]
      state.known = [...known, ...userIDs.filter((id) => !known.has(id))]
    } else {
      state.unseen = state.unseen.filter((id) => !userIDs.includes(id))
      state.known = [...known].filter((id) => !userIDs.includes(id))
    }
    save()
  }

  // Opening the followers tab: answers those new at this moment and clears the badge.
  function markSeen() {
    const seen = state.unseen
    if (seen.length) {
      state.unseen = []
      save()
    }
    return seen
  }

  return { state, bind, applyFollowers, applyChange, markSeen, count: () => state.unseen.length }
}

export const newFollowers = createNewFollowers()
