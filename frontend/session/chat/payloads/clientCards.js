// Cards this client writes: user cards, stickers and mini programs. Each builder gives
// the custom element's `data`; the *Element helpers add the summary (`description`)
// and type name (`extension`) that other clients and pushes show.
import { isPlainObject, parseJsonObject, storedBool, strictInt, text } from '../../readers.js'
import { PAYLOAD_VERSION, envelopeText } from './envelope.js'

export const CLIENT_CARD_TYPES = Object.freeze({ userCard: 'zq_card', sticker: 'zq_sticker', miniProgram: 'zq_mini_program' })

export const STICKER_SOURCES = Object.freeze(['default', 'favorite', 'store'])

const jsonEntries = (entries) => `{${entries.map(([key, json]) => `${JSON.stringify(key)}:${json}`).join(',')}}`

// The outer object of a client card of `type`, version 1, with an object `data`.
function readClientCard(payload, type) {
  const outer = parseJsonObject(typeof payload === 'string' ? payload : null)
  if (!outer || text(outer.type) !== type || strictInt(outer.ver) !== PAYLOAD_VERSION) return null
  const data = typeof outer.data === 'string' ? parseJsonObject(outer.data) : outer.data
  return isPlainObject(data) ? data : null
}

// ---- user card ----

export function buildTovelUserCardData(card = {}) {
  const userId = text(card.userId)
  const nickname = text(card.nickname)
  if (!userId && !nickname) throw new Error('名片缺少用户ID和昵称')
  const data = { userId, nickname, avatar: text(card.avatar) }
  if (text(card.bio)) data.bio = text(card.bio)
  if (card.provider === true) {
    data.provider = true
    for (const key of ['imUserId', 'providerNo', 'skillText', 'rating']) if (text(card[key])) data[key] = text(card[key])
    const count = Number(card.completedOrderCount)
    if (Number.isFinite(count) && count > 0) data.completedOrderCount = count
  }
  return envelopeText(CLIENT_CARD_TYPES.userCard, JSON.stringify(data))
}

export function parseTovelUserCardData(payload) {
  const data = readClientCard(payload, CLIENT_CARD_TYPES.userCard)
  if (!data) return null
  const userId = text(data.userId) || text(data.userID)
  const nickname = text(data.nickname) || text(data.nickName) || text(data.nick)
  if (!userId && !nickname) return null
  const card = { userId, nickname, avatar: text(data.avatar), bio: text(data.bio), provider: storedBool(data.provider) }
  if (card.provider) {
    for (const key of ['imUserId', 'providerNo', 'skillText', 'rating']) card[key] = text(data[key])
    const count = Number(data.completedOrderCount)
    card.completedOrderCount = Number.isFinite(count) && count > 0 ? count : 0
  }
  return card
}

export function userCardElement(card) {
  const data = buildTovelUserCardData(card)
  const name = text(card.nickname) || text(card.userId) || '名片'
  return { data, description: card.provider === true ? `[大神卡] ${name}` : `[名片] ${name}`, extension: CLIENT_CARD_TYPES.userCard }
}

// ---- sticker ----

// Ids of digits only travel as JSON numbers (other clients write them so). A digit
// text with a leading zero stays a text: as a number it would not be valid JSON.
const CANONICAL_DIGITS = /^(0|[1-9]\d*)$/
const idJson = (value) => (CANONICAL_DIGITS.test(value) ? value : JSON.stringify(value))

export function buildTovelStickerData(sticker = {}) {
  const source = text(sticker.source)
  if (!STICKER_SOURCES.includes(source)) throw new Error(`表情来源无效：${source || '空'}`)
  const entries = [['source', JSON.stringify(source)]]
  if (text(sticker.localKey)) entries.push(['localKey', JSON.stringify(text(sticker.localKey))])
  if (text(sticker.packId)) entries.push(['packId', idJson(text(sticker.packId))])
  entries.push(['assetId', idJson(text(sticker.assetId))], ['url', JSON.stringify(text(sticker.url))], ['hash', JSON.stringify(text(sticker.hash))])
  return envelopeText(CLIENT_CARD_TYPES.sticker, jsonEntries(entries))
}

// A sticker object's fields (camelCase or snake_case keys), or null without a valid source.
export function readStickerFields(data) {
  if (!isPlainObject(data)) return null
  const source = text(data.source)
  if (!STICKER_SOURCES.includes(source)) return null
  const field = (...keys) => keys.map((key) => text(data[key])).find(Boolean) ?? ''
  return {
    source,
    localKey: field('localKey', 'local_key'),
    packId: field('packId', 'pack_id'),
    assetId: field('assetId', 'asset_id'),
    url: field('url'),
    hash: field('hash'),
  }
}

export function parseTovelStickerData(payload) {
  return readStickerFields(readClientCard(payload, CLIENT_CARD_TYPES.sticker))
}

export function stickerElement(sticker) {
  return { data: buildTovelStickerData(sticker), description: '[表情]', extension: CLIENT_CARD_TYPES.sticker }
}

// ---- mini program ----

const entryTypeOf = (value) => (text(value).toLowerCase() === 'app' ? 'app' : 'web')

function miniProgramExtra(extra) {
  if (!isPlainObject(extra)) return null
  const entries = Object.entries(extra)
    .map(([key, value]) => [text(key), text(value)])
    .filter(([key, value]) => key && value)
  return entries.length ? Object.fromEntries(entries) : null
}

function checkEntry(program) {
  if (program.entryType === 'web' && !program.url) return '网页小程序缺少链接'
  if (program.entryType === 'app' && !program.appId) return '应用小程序缺少AppID'
  return ''
}

export function buildTovelMiniProgramData(program = {}) {
  const data = {
    title: text(program.title),
    icon: text(program.icon),
    description: text(program.description),
    entryType: entryTypeOf(program.entryType),
  }
  if (text(program.url)) data.url = text(program.url)
  if (text(program.appId)) data.appId = text(program.appId)
  const problem = checkEntry({ ...data, url: data.url ?? '', appId: data.appId ?? '' })
  if (problem) throw new Error(problem)
  const extra = miniProgramExtra(program.extra)
  if (extra) data.extra = extra
  return envelopeText(CLIENT_CARD_TYPES.miniProgram, JSON.stringify(data))
}

export function parseTovelMiniProgramData(payload) {
  const data = readClientCard(payload, CLIENT_CARD_TYPES.miniProgram)
  if (!data) return null
  const program = {
    title: text(data.title),
    icon: text(data.icon),
    description: text(data.description),
    entryType: entryTypeOf(data.entryType),
    url: text(data.url),
    appId: text(data.appId),
    extra: miniProgramExtra(data.extra) ?? {},
  }
  return checkEntry(program) ? null : program
}

export function miniProgramElement(program) {
  const data = buildTovelMiniProgramData(program)
  return { data, description: `[小程序] ${text(program.title) || '小程序'}`, extension: CLIENT_CARD_TYPES.miniProgram }
}
