// What a reward shows, and which rewards may show at all. A full-window animation is
// only ever made from a card the service wrote (its admin or notice account sent it;
// anybody can write a custom element), and its movie and picture are only loaded from
// the configured file hosts: the API lines and the chat configuration's `fileHosts`.
// A visual failing the host rule keeps its words and loses its media.
import { AppConfig } from '../../app/runtimeConfig.js'
import { chatFileHosts } from '../../session/chat/bootstrapConfig.js'
import { parseTovelBusinessCard, shownBusinessCard } from '../../session/chat/payloads/businessCards.js'
import { mergedSource, messageMarkers } from '../../session/chat/records/source.js'
import { text } from '../../api/envelope.js'

const CUSTOM_ELEM = 'TIMCustomElem'

function originOf(address) {
  try {
    const url = new URL(text(address))
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.origin : ''
  } catch {
    return ''
  }
}

// The origins media may come from: each API line's and each configured file host's.
export function allowedFileOrigins() {
  const listed = [...AppConfig.baseUrls, ...chatFileHosts()]
  return new Set(listed.map(originOf).filter(Boolean))
}

// An absolute http(s) address on an allowed origin, without user name or password.
export function isAllowedMediaUrl(address, origins = allowedFileOrigins()) {
  const raw = text(address)
  if (!raw) return false
  let url
  try {
    url = new URL(raw)
  } catch {
    return false
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return false
  if (url.username || url.password) return false
  return origins.has(url.origin)
}

// The visual with only media it may load.
export function withAllowedMedia(visual, origins = allowedFileOrigins()) {
  if (!visual || typeof visual !== 'object') return null
  const kept = { ...visual }
  for (const key of ['imageUrl', 'svgaUrl']) if (kept[key] !== undefined && !isAllowedMediaUrl(kept[key], origins)) delete kept[key]
  return kept
}

export function rewardVisualFromGiftCard(card) {
  const quantity = Number.isInteger(card?.quantity) ? card.quantity : 1
  const giftName = text(card?.giftName) || '礼物'
  const visual = { name: quantity > 1 ? `${giftName} ×${quantity}` : giftName }
  if (text(card?.senderName)) visual.senderLabel = text(card.senderName)
  if (text(card?.pngUrl)) visual.imageUrl = text(card.pngUrl)
  if (text(card?.svgaUrl)) visual.svgaUrl = text(card.svgaUrl)
  return visual
}

// The gift card's visual when the text is a gift card, else a bare one with the fallback name.
export function rewardVisualFromPayload(payload, fallbackName = '礼物') {
  const card = parseTovelBusinessCard(payload)
  if (card?.kind === 'gift') return rewardVisualFromGiftCard(card)
  return { name: text(fallbackName) || '礼物' }
}

export function rewardHeadline(visual) {
  if (text(visual?.headline)) return text(visual.headline)
  const name = text(visual?.name)
  return text(visual?.senderLabel) ? `${text(visual.senderLabel)} 送出了 ${name}` : `送出了 ${name}`
}

// The reward a received chat message may play: only a gift card the service wrote or
// vouched for (then it reports itself as the message's modifier). Takes a message record
// ({type, customData, isServiceWritten}) or an SDK message ({from, modifier, type, payload: {data}}),
// whose writer is read as a record's is.
export function rewardVisualFromMessage(message) {
  if (!message || text(message.type) !== CUSTOM_ELEM) return null
  const serviceWritten = typeof message.isServiceWritten === 'boolean' ? message.isServiceWritten : messageMarkers(message, mergedSource(message)).serverWritten
  const data = typeof message.customData === 'string' ? message.customData : message.payload?.data
  const card = shownBusinessCard(data, serviceWritten)
  if (card?.kind !== 'gift') return null
  return withAllowedMedia(rewardVisualFromGiftCard(card))
}
