// Wallet payloads the server writes: red packets, transfers and wallet notes. Their
// fields sit in a `data` object or, without one, at the top level.
import { isPlainObject, parseJsonObject, strictInt, text } from '../../readers.js'
import { readStickerFields } from './clientCards.js'

export const WALLET_TYPES = Object.freeze({ redPacket: 'zq_red_packet', transfer: 'zq_transfer', walletTip: 'zq_wallet_tip' })

const WALLET_TYPE_SET = new Set(Object.values(WALLET_TYPES))

// {type, fields} of a wallet payload text, or null.
export function readWalletPayload(payload) {
  const outer = parseJsonObject(typeof payload === 'string' ? payload : null)
  if (!outer) return null
  const type = text(outer.type).toLowerCase()
  if (!WALLET_TYPE_SET.has(type)) return null
  const inner = typeof outer.data === 'string' ? parseJsonObject(outer.data) : outer.data
  return { type, fields: isPlainObject(inner) ? inner : outer }
}

export const transferAmountCents = (fields) => strictInt(fields?.amountCents) ?? 0

// ---- red packet seal ----

const DEFAULT_SEAL_TEXT = '福'
const SEAL_TYPES = new Set(['default', 'text', 'sticker', 'avatar'])

const field = (fields, ...keys) => keys.map((key) => fields[key]).find((value) => value !== undefined && value !== null && value !== '')

const defaultSeal = () => ({ type: 'default', text: DEFAULT_SEAL_TEXT, sticker: null, avatarUrl: '' })

// The seal of a red packet from its fields (an object, or a wallet payload text).
export function parseRedPacketSeal(fields) {
  const source = typeof fields === 'string' ? readWalletPayload(fields)?.fields : fields
  if (!isPlainObject(source)) return defaultSeal()
  const type = text(field(source, 'sealType', 'seal_type')).toLowerCase() || 'default'
  if (!SEAL_TYPES.has(type)) return defaultSeal()
  if (type === 'text') {
    const first = [...text(field(source, 'sealText', 'seal_text'))][0]
    return { ...defaultSeal(), type: 'text', text: first ?? DEFAULT_SEAL_TEXT }
  }
  if (type === 'sticker') {
    const raw = field(source, 'sealSticker', 'seal_sticker', 'sealStickerJson', 'seal_sticker_json')
    const sticker = readStickerFields(typeof raw === 'string' ? parseJsonObject(raw) : raw)
    return sticker ? { ...defaultSeal(), type: 'sticker', sticker } : defaultSeal()
  }
  if (type === 'avatar') {
    const avatarUrl = text(field(source, 'sealAvatarUrl', 'seal_avatar_url'))
    return avatarUrl ? { ...defaultSeal(), type: 'avatar', avatarUrl } : defaultSeal()
  }
  return defaultSeal()
}

export function resolveRedPacketSealDisplayText(seal) {
  return seal?.type === 'text' && text(seal.text) ? text(seal.text) : DEFAULT_SEAL_TEXT
}
