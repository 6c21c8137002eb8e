// Message text as the text bubble draws it: default-emoji tokens, links (addresses,
// e-mail, phone numbers) and the search keyword's highlights, all as plain pieces that
// the bubble renders as text nodes.
import { find as findLinks } from 'linkifyjs'
import { splitDefaultEmojiText } from '../../../session/chat/payloads/emoji.js'
import { text } from '../../../session/readers.js'

const URL_SPAN = /(?:https?:\/\/|www\.)[^\s<>"'，。！？、；：（）【】[\]]+/i
const TRAILING = /[),.!?]+$/
const PHONE = /\+?\d[\d\s\-()]{6,}\d/g
// A phone's run of date-and-time characters, read from the phone's start (sticky).
const DATE_TIME_RUN = /[\d\s\-()/.:T+]*/y
// Longer than any date with a time: such a run is read as no date without copying it.
const DATE_TEXT_LIMIT = 40
// linkify finds nothing the narrowing keeps in text without these, so it is not asked.
const LINK_HINT = /@|https?:\/\/|www\./i
const SPACE = /\s/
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

// Linkify's e-mail and narrowed address tokens, in order and never overlapping.
function addressLinks(value) {
  const links = []
  if (!LINK_HINT.test(value)) return links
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
  return links
}

// Phone numbers in order, skipping those overlapping one of `links`. One pass: the regex
// moves on from each match, the date-and-time run after a phone is read once for all the
// phones inside it, and the overlap check walks the links alongside.
function phoneLinks(value, links) {
  const phones = []
  let runEnd = -1
  let runTrimmedEnd = -1
  let next = 0
  for (const match of value.matchAll(PHONE)) {
    const phone = match[0]
    const start = match.index
    const end = start + phone.length
    if (start >= runEnd) {
      DATE_TIME_RUN.lastIndex = start
      DATE_TIME_RUN.exec(value)
      runEnd = DATE_TIME_RUN.lastIndex
      runTrimmedEnd = runEnd
      while (runTrimmedEnd > start && SPACE.test(value[runTrimmedEnd - 1])) runTrimmedEnd--
    }
    // A date followed by a time ("2024-05-01 10:00") reads as a phone up to its colon.
    const withTimeLength = runTrimmedEnd - start
    if (isDateLike(phone) || (withTimeLength <= DATE_TEXT_LIMIT && isDateLike(value.slice(start, runTrimmedEnd)))) continue
    while (next < links.length && links[next].end <= start) next++
    if (next < links.length && links[next].start < end) continue
    phones.push({ start, end, kind: 'phone', value: phone, href: `tel:${phone.replace(/[^\d+]/g, '')}` })
  }
  return phones
}

// Links in order: {start, end, kind "url" | "email" | "phone", value, href}.
export function findMessageLinks(source) {
  const value = String(source ?? '')
  const addresses = addressLinks(value)
  const phones = phoneLinks(value, addresses)
  if (!phones.length) return addresses
  if (!addresses.length) return phones
  const links = []
  let a = 0
  let p = 0
  while (a < addresses.length || p < phones.length) {
    links.push(p >= phones.length || (a < addresses.length && addresses[a].start < phones[p].start) ? addresses[a++] : phones[p++])
  }
  return links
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

// Text pieces of source[from, to) pushed onto segments; without a keyword no piece list
// is built, as a long text has a piece between every two links.
function pushTextPieces(segments, source, from, to, keyword) {
  if (from >= to) return
  if (!keyword) {
    segments.push({ type: 'text', text: source.slice(from, to), highlight: false })
    return
  }
  for (const piece of highlightPieces(source.slice(from, to), keyword)) segments.push({ type: 'text', text: piece.text, highlight: piece.highlight })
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
      pushTextPieces(segments, part.value, from, link.start, keyword)
      segments.push({ type: 'link', kind: link.kind, text: link.value, href: link.href })
      from = link.end
    }
    pushTextPieces(segments, part.value, from, part.value.length, keyword)
  }
  return segments
}

// ---- long texts ----

// A cut before a whitespace that follows a character no link, phone number, date run or
// emoji token takes in: the segments on either side are those of the whole text.
const SAFE_CUT = /[^\d\s\-()/.:T+]\s/g
// Without an address or e-mail hint the only links are phone numbers. A phone holds no dot,
// nor does a date that starts with one (its separators fall within the phone's first eight
// characters): a cut after a dot or any character no phone, date run or emoji token takes
// in is safe, so a text without whitespace ("13800138000.13800138000...") is still chunked.
const PLAIN_CUT = /[^\d\s\-()/:T+[\]A-Za-z\ud800-\udbff]/g
export const TOKEN_CHUNK_LENGTH = 8000
// How far past the fold a cut is looked for before the fold's part is cut blindly.
const FOLD_CUT_REACH = 400

// The first safe cut at or after `at`, or -1.
export function safeCutAfter(value, at, cuts = SAFE_CUT) {
  cuts.lastIndex = Math.max(0, at - 1)
  const match = cuts.exec(value)
  return match ? match.index + 1 : -1
}

// The segments chunk by chunk (about `size` characters each where the text allows a safe
// cut). A keyword's hit may cross any cut, so with a keyword the text is one chunk.
export function* messageTextChunks(source, keyword = '', size = TOKEN_CHUNK_LENGTH) {
  const value = String(source ?? '')
  const whole = text(keyword) !== ''
  const cuts = LINK_HINT.test(value) ? SAFE_CUT : PLAIN_CUT
  for (let from = 0; from < value.length;) {
    const cut = whole ? -1 : safeCutAfter(value, from + size, cuts)
    const to = cut < 0 ? value.length : cut
    yield tokenizeMessageText(value.slice(from, to), keyword)
    from = to
  }
}

const segmentLength = (segment) => (segment.type === 'emoji' ? segment.id.length + 4 : segment.text.length)
// A cut at `at` moved back off the middle of a surrogate pair.
const pairSafe = (value, at) => (at > 0 && at < value.length && /[\ud800-\udbff]/.test(value[at - 1]) ? at - 1 : at)

// The segments of the first `limit` characters, as a folded bubble shows them: only that
// part (and a little more, to a safe cut) is read; links and emoji are kept whole, and a
// link the blind cut may have shortened is shown as text.
export function foldedSegments(source, keyword, limit) {
  const value = String(source ?? '')
  const cut = safeCutAfter(value, limit)
  const end = cut >= 0 && cut <= limit + FOLD_CUT_REACH ? cut : Math.min(value.length, limit + FOLD_CUT_REACH)
  const blind = end !== cut && end !== value.length
  const shown = []
  let at = 0
  for (const segment of tokenizeMessageText(value.slice(0, end), keyword)) {
    if (at >= limit) break
    const length = segmentLength(segment)
    const shortened = segment.type === 'link' && blind && at + length === end
    if (shortened || (segment.type === 'text' && at + length > limit)) {
      const part = segment.text.slice(0, pairSafe(segment.text, limit - at))
      if (part) shown.push({ type: 'text', text: part, highlight: shortened ? false : segment.highlight })
    } else {
      shown.push(segment)
    }
    at += length
  }
  return shown
}

// Segments regrouped into pieces of at most `chars` characters and `count` segments, long
// text segments split between their characters, so that each piece is cheap to draw.
export function* segmentPieces(chunks, { chars, count }) {
  let piece = []
  let size = 0
  for (const chunk of chunks) {
    for (const segment of chunk) {
      if (segment.type !== 'text') {
        piece.push(segment)
        size += segmentLength(segment)
      } else {
        for (let from = 0; from < segment.text.length;) {
          let to = pairSafe(segment.text, Math.min(segment.text.length, from + chars - size))
          if (to === from && size > 0) {
            // Only half of a surrogate pair would fit: the pair starts the next piece.
            yield piece
            piece = []
            size = 0
            continue
          }
          if (to === from) to = from + 2
          piece.push(from === 0 && to === segment.text.length ? segment : { ...segment, text: segment.text.slice(from, to) })
          size += to - from
          from = to
          if (size >= chars && from < segment.text.length) {
            yield piece
            piece = []
            size = 0
          }
        }
      }
      if (size >= chars || piece.length >= count) {
        yield piece
        piece = []
        size = 0
      }
    }
  }
  if (piece.length) yield piece
}

// The address when the whole text is one web address, else ''. An address holds no
// whitespace, so a text with some is none without looking for links.
export function soleUrlOf(source) {
  const value = text(source)
  if (/\s/.test(value)) return ''
  const links = findMessageLinks(value)
  return links.length === 1 && links[0].kind === 'url' && links[0].start === 0 && links[0].end === value.length ? links[0].href : ''
}

// Looked for chunk by chunk, so a long text is read only up to its first address.
export function firstUrlOf(source) {
  const value = defaultEmojiFree(source)
  for (let from = 0; from < value.length;) {
    const cut = safeCutAfter(value, from + TOKEN_CHUNK_LENGTH)
    const to = cut < 0 ? value.length : cut
    const url = findMessageLinks(value.slice(from, to)).find((link) => link.kind === 'url')
    if (url) return url.href
    from = to
  }
  return ''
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
