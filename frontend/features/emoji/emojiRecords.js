// The emoji records as the views use them, built from the server's JSON: every text
// trimmed, a missing value "".
import { text } from '../../api/envelope.js'
import { isPlainObject } from '../../api/payload.js'

export const TAB_TYPES = Object.freeze(['default', 'favorite', 'pack'])
const TAB_TITLES = Object.freeze({ default: '默认表情', favorite: '我的收藏', pack: '表情包' })

// Arrays keep only their JSON objects (not arrays, not null).
export const objectItems = (value) => (Array.isArray(value) ? value.filter(isPlainObject) : [])

const firstText = (...values) => values.map(text).find(Boolean) ?? ''

// A finite number truncated; else the text as a decimal integer; else 0.
export function priceCents(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? Math.trunc(value) : 0
  const raw = text(value)
  return /^[+-]?\d+$/.test(raw) ? Number.parseInt(raw, 10) : 0
}

// The JSON true, or the text "true" in any case.
export const trueFlag = (value) => value === true || (typeof value === 'string' && value.trim().toLowerCase() === 'true')

export function mapTab(raw) {
  const declared = text(raw.type)
  const type = TAB_TYPES.includes(declared) ? declared : 'default'
  return {
    type,
    packId: type === 'pack' ? text(raw.packId) : '',
    title: text(raw.title) || TAB_TITLES[type],
    tabIconUrl: firstText(raw.tabOssId, raw.tabIconUrl),
  }
}

export const mapSticker = (raw) => ({
  id: text(raw.id),
  name: text(raw.name),
  url: firstText(raw.ossId, raw.url),
  fileHash: text(raw.fileHash),
  assetType: text(raw.assetType),
})

// The stickers of a pack as they are stored: the server's own field names.
export const stickerToWire = (sticker) => ({
  id: sticker.id,
  name: sticker.name,
  ossId: sticker.url,
  fileHash: sticker.fileHash,
  assetType: sticker.assetType,
})

export const mapPack = (raw) => ({
  id: text(raw.id),
  title: text(raw.title),
  tabIconUrl: firstText(raw.tabOssId, raw.tabIconUrl),
  coverUrl: firstText(raw.coverOssId, raw.coverUrl),
  priceCents: priceCents(raw.priceCents),
  currency: text(raw.currency) || 'CNY',
  purchased: trueFlag(raw.purchased),
  addedToPanel: trueFlag(raw.addedToPanel),
})

export const mapPackDetail = (raw) => ({ ...mapPack(raw), stickers: objectItems(raw.stickers).map(mapSticker) })
