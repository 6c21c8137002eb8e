// The built-in emoji: "[e:<id>]" tokens inside message text, their pictures among the
// front end's own assets, and the recent list of the signed-in user.
import { StorageKeys, storage, userPrefixedKey } from '../../../app/storage.js'
import { DEFAULT_EMOJI_NAMES } from './emojiNames.js'

const ASSET_DIR = '/emoji_default/72-72'
export const DEFAULT_EMOJI_INDEX_URL = `${ASSET_DIR}/index.json`
export const RECENT_DEFAULT_EMOJI_LIMIT = 24

const TOKEN = /\[e:([A-Za-z0-9]*)\]/g

export function buildDefaultEmojiToken(id) {
  const value = String(id ?? '').trim()
  return value ? `[e:${value}]` : ''
}

export const defaultEmojiAssetUrl = (id) => `${ASSET_DIR}/${String(id ?? '').trim()}.png`

// What assistive technology reads for an emoji: its name, never its code.
export const defaultEmojiName = (id) => DEFAULT_EMOJI_NAMES[String(id ?? '').trim()] ?? '表情'

export function defaultEmojiPlainText(value) {
  return String(value ?? '').replace(/\[e:[^\]]*\]/g, '[表情]')
}

// Text and emoji segments in order; a token without an id stays text.
export function splitDefaultEmojiText(value) {
  const source = String(value ?? '')
  const segments = []
  let last = 0
  for (const match of source.matchAll(TOKEN)) {
    if (match.index > last) segments.push({ type: 'text', value: source.slice(last, match.index) })
    segments.push(match[1] ? { type: 'emoji', value: match[1] } : { type: 'text', value: match[0] })
    last = match.index + match[0].length
  }
  if (last < source.length || segments.length === 0) segments.push({ type: 'text', value: source.slice(last) })
  return segments
}

// ---- the id list ----

let emojiIds = null
let loadingIds = null

const ID_OF_PATH = /72-72\/([A-Za-z0-9]+)\.png$/

// Loaded once per page; a failed load gives an empty list for the page's life.
export function loadDefaultEmojiIds(fetchImpl = globalThis.fetch) {
  if (emojiIds) return Promise.resolve(emojiIds)
  if (loadingIds) return loadingIds
  loadingIds = (async () => {
    try {
      const response = await fetchImpl(DEFAULT_EMOJI_INDEX_URL)
      if (!response.ok) return []
      const paths = await response.json()
      if (!Array.isArray(paths)) return []
      return paths.map((path) => ID_OF_PATH.exec(String(path))?.[1]).filter(Boolean)
    } catch {
      return []
    }
  })().then((ids) => {
    emojiIds = ids
    loadingIds = null
    return ids
  })
  return loadingIds
}

// ---- recent emoji ----

const recentKey = () => userPrefixedKey(StorageKeys.recentDefaultEmojiPrefix)
function limitOf(limit) {
  const value = Math.floor(Number(limit))
  return Number.isFinite(value) ? Math.max(1, value) : RECENT_DEFAULT_EMOJI_LIMIT
}

export function readRecentDefaultEmojiIds(limit = RECENT_DEFAULT_EMOJI_LIMIT) {
  let stored
  try {
    stored = JSON.parse(storage.get(recentKey()) ?? '[]')
  } catch {
    return []
  }
  if (!Array.isArray(stored)) return []
  const ids = stored.map((id) => (typeof id === 'string' ? id.trim() : '')).filter(Boolean)
  return ids.slice(0, limitOf(limit))
}

export function pushRecentDefaultEmoji(id, limit = RECENT_DEFAULT_EMOJI_LIMIT) {
  const value = String(id ?? '').trim()
  if (!value) return readRecentDefaultEmojiIds(limit)
  const ids = [value, ...readRecentDefaultEmojiIds(Number.MAX_SAFE_INTEGER).filter((other) => other !== value)].slice(0, limitOf(limit))
  storage.set(recentKey(), JSON.stringify(ids))
  return ids
}
