/*
 * The texts of the user's own text messages, kept 120 s after sending so that a revoked
 * one can be edited again, also after a restart. One JSON object per account in the
 * storage mirror: message id -> {text, sentAt}.
 */
import { StorageKeys, storage as appStorage } from '../../../app/storage.js'

export const REVOKED_TEXT_TTL_MS = 120_000
export const REVOKED_TEXTS_KEY_PREFIX = 'im_revoked_texts_'

export function createRevokedTextStore({ storage = appStorage, now = () => Date.now() } = {}) {
  let entries = {}
  let key = ''

  const fresh = (entry) => entry && typeof entry.text === 'string' && Number.isFinite(entry.sentAt) && now() - entry.sentAt < REVOKED_TEXT_TTL_MS

  function prune() {
    entries = Object.fromEntries(Object.entries(entries).filter(([, entry]) => fresh(entry)))
  }

  function save() {
    prune()
    if (!key) return
    if (Object.keys(entries).length) storage.set(key, JSON.stringify(entries))
    else storage.remove(key)
  }

  // Reads the active account's entries (on every account change).
  function load() {
    key = REVOKED_TEXTS_KEY_PREFIX + (storage.get(StorageKeys.activeUserId) ?? '')
    let parsed
    try {
      parsed = JSON.parse(storage.get(key) || '{}')
    } catch {
      parsed = {}
    }
    entries = parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {}
    save()
  }

  function remember(messageId, text, sentAt) {
    if (!messageId || typeof text !== 'string' || !text) return
    if (!key) load()
    entries[messageId] = { text, sentAt: Number(sentAt) || now() }
    save()
  }

  // The text while it is still within its 120 s, else ''.
  function textOf(messageId) {
    if (!key) load()
    const entry = entries[messageId]
    return fresh(entry) ? entry.text : ''
  }

  function forget(messageId) {
    if (!Object.hasOwn(entries, messageId)) return
    delete entries[messageId]
    save()
  }

  // Sign-out: the memory goes, the stored entries expire on their own.
  function clearMemory() {
    entries = {}
    key = ''
  }

  return { load, remember, textOf, forget, clearMemory }
}

export const revokedTexts = createRevokedTextStore()
