// Message text as the text bubble draws it: default-emoji tokens, links (addresses,
// e-mail, phone numbers) and the search keyword's highlights, all as plain pieces that
// the bubble renders as text nodes.
import { find as findLinks } from 'linkifyjs'
import { splitDefaultEmojiText } from '../../../session/chat/payloads/emoji.js'
import { text } from '../../../session/readers.js'

const URL_SPAN = /(?:https?:\/\/|www\.)[^\s<>"'，。！？、；：（）【】[\]]+/i
const TRAILING = /[),.!?]+$/
const PHONE = /\+?\d[\d\s\-()]{6,}\d/g
const PHONE_WHOLE = /^(?:\+?\d[\d\s\-()]{6,}\d)$/
const TIME = String.raw`(?:[ T]\d{1,2}(?::\d{2}){0,2})?`
const DATE = new RegExp(String.raw`^(?:\d{4}[-/.]\d{1,2}[-/.]\d{1,2}|\d{1,2}[-/.]\d{1,2}[-/.]\d{4})${TIME}$`)
const LABEL = /^[a-z0-9-]+$/i
const LAST_LABEL = /^(?:[a-z]{2,}|xn--[a-z0-9-]{2,})$/i

// The host of an address as written (no scheme, user, port or path), lower-cased.
function hostOf(address) {
  const rest = address.replace(/^https?:\/\//i, '')
  const authority = rest.split(/[/?#]/)[0]
  return authority
    .slice(authority.lastIndexOf('@') + 1)
    .replace(/:\d*$/, '')
    .toLowerCase()
}

export function isLinkableHost(address) {
  const host = hostOf(address)
  const labels = host.split('.')
  const minimum = /^www\./i.test(address) ? 3 : 2
  return labels.length >= minimum && labels.every((label) => LABEL.test(label)) && LAST_LABEL.test(labels.at(-1))
}

// The part of a linkify address token that is a link: {offset, value, href}, or null.
export function narrowUrlToken(value) {
  const match = URL_SPAN.exec(value)
  if (!match) return null
  const address = match[0].replace(TRAILING, '')
  if (!address || !isLinkableHost(address)) return null
  return { offset: match.index, value: address, href: /^www\./i.test(address) ? `https://${address}` : address }
}

export const isDateLike = (value) => DATE.test(text(value).trim())

// Links in order: {start, end, kind "url" | "email" | "phone", value, href}.
export function findMessageLinks(source) {
  const value = String(source ?? '')
  const links = []
  for (const token of findLinks(value)) {
    if (token.type === 'email') {
      links.push({ start: token.start, end: token.end, kind: 'email', value: token.value, href: `mailto:${token.value}` })
    } else if (token.type === 'url') {
      const narrowed = narrowUrlToken(token.value)
      if (!narrowed) continue
      const start = token.start + narrowed.offset
      links.push({ start, end: start + narrowed.value.length, kind: 'url', value: narrowed.value, href: narrowed.href })
    }
  }
  for (const match of value.matchAll(PHONE)) {
    const phone = match[0]
    const start = match.index
    const end = start + phone.length
    // A date followed by a time ("2024-05-01 10:00") reads as a phone up to its colon.
    const withTime = value
      .slice(start)
      .match(/^[\d\s\-()/.:T+]+/)[0]
      .trim()
    if (!PHONE_WHOLE.test(phone) || isDateLike(phone) || isDateLike(withTime)) continue
    if (links.some((link) => start < link.end && end > link.start)) continue
    links.push({ start, end, kind: 'phone', value: phone, href: `tel:${phone.replace(/[^\d+]/g, '')}` })
  }
  return links.sort((a, b) => a.start - b.start)
}

// Plain text cut into {text, highlight} pieces by the keyword (case-insensitive).
export function highlightPieces(value, keyword) {
  const source = String(value ?? '')
  const needle = text(keyword).toLowerCase()
  if (!needle || !source) return source ? [{ text: source, highlight: false }] : []
  const lower = source.toLowerCase()
  const pieces = []
  let from = 0
  for (let at = lower.indexOf(needle); at !== -1; at = lower.indexOf(needle, at + needle.length)) {
    if (at > from) pieces.push({ text: source.slice(from, at), highlight: false })
    pieces.push({ text: source.slice(at, at + needle.length), highlight: true })
    from = at + needle.length
  }
  if (from < source.length) pieces.push({ text: source.slice(from), highlight: false })
  return pieces
}

/**
 * The bubble's segments in order: {type: "emoji", id}, {type: "link", kind, text, href}
 * and {type: "text", text, highlight}.
 */
export function tokenizeMessageText(source, keyword = '') {
  const segments = []
  for (const part of splitDefaultEmojiText(source)) {
    if (part.type === 'emoji') {
      segments.push({ type: 'emoji', id: part.value })
      continue
    }
    let from = 0
    for (const link of findMessageLinks(part.value)) {
      for (const piece of highlightPieces(part.value.slice(from, link.start), keyword)) segments.push({ type: 'text', ...piece })
      segments.push({ type: 'link', kind: link.kind, text: link.value, href: link.href })
      from = link.end
    }
    for (const piece of highlightPieces(part.value.slice(from), keyword)) segments.push({ type: 'text', ...piece })
  }
  return segments
}

// The address when the whole text is one web address, else ''.
export function soleUrlOf(source) {
  const value = text(source)
  const links = findMessageLinks(value)
  return links.length === 1 && links[0].kind === 'url' && links[0].start === 0 && links[0].end === value.length ? links[0].href : ''
}

export function firstUrlOf(source) {
  return findMessageLinks(defaultEmojiFree(source)).find((link) => link.kind === 'url')?.href ?? ''
}

const defaultEmojiFree = (source) => String(source ?? '').replace(/\[e:[A-Za-z0-9]*\]/g, ' ')

// ---- the link card ----

export const LINK_TITLE_LIMIT = 72
export const LINK_DESCRIPTION_LIMIT = 108

export function cutCardText(value, limit) {
  const chars = [...text(value).replace(/\s+/g, ' ').trim()]
  return chars.length > limit ? `${chars.slice(0, limit).join('')}…` : chars.join('')
}

function parsedUrl(address) {
  try {
    return new URL(address)
  } catch {
    return null
  }
}

// The address when it is an absolute http(s) one, else ''. The card's address and icon
// come from the fetched page, so nothing else may reach the opener or an <img>.
export function webAddressOf(value) {
  const url = parsedUrl(text(value))
  return url && (url.protocol === 'http:' || url.protocol === 'https:') ? url.href : ''
}

// The card shown before (or instead of) the fetched one: no icon of its own, as asking a
// third party for the host's icon would tell it what the user reads.
export function localLinkCard(address) {
  const url = parsedUrl(address)
  const host = url ? url.hostname.replace(/^www\./i, '') : ''
  let path = url ? `${url.pathname}${url.search}` : ''
  try {
    path = decodeURIComponent(path)
  } catch {
    // kept as written
  }
  return {
    href: address,
    host,
    title: host || '网页链接',
    description: path && path !== '/' ? path : host || '点击打开链接',
    iconUrl: '',
  }
}

// The local card with what the link preview found put over it.
export function mergeLinkPreview(local, meta) {
  if (!meta || typeof meta !== 'object') return local
  return {
    href: webAddressOf(meta.href) || local.href,
    host: local.host,
    title: text(meta.title) || local.host || '网页链接',
    description: text(meta.description) || local.host || '点击打开链接',
    iconUrl: webAddressOf(meta.iconUrl) || local.iconUrl,
  }
}

// The card's width from the text's measured width and the row's.
export function linkCardWidth(textWidth, rowWidth) {
  const width = textWidth > rowWidth * 0.4 ? textWidth : textWidth * 1.8
  return Math.min(width, rowWidth)
}
