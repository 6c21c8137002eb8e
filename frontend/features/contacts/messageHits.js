// Cloud message search results as the global search shows them: which messages really
// contain the keyword (default emoji tokens read as blanks), merged without repeats,
// newest first, grouped per conversation, with snippets and highlight pieces that stay
// text.
import { defaultEmojiPlainText } from '../../session/chat/payloads/emoji.js'

const EMOJI_TOKEN = /\[e:[^\]]*\]/g

const searchable = (value) =>
  String(value ?? '')
    .replace(EMOJI_TOKEN, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .toLowerCase()

// Whether the message's text, file name or translation holds the keyword.
export function messageMatches(message, keyword) {
  const word = searchable(keyword)
  if (!word) return false
  return [message?.text, message?.fileName, message?.translatedText].some((value) => searchable(value).includes(word))
}

export const hitKey = (conversationID, message) => `${conversationID}::${message.messageID}`

// Adds the matching messages of a search answer to `hits` (a Map by hit key); answers the
// merged list, newest first.
export function mergeHits(hits, results, keyword) {
  for (const result of results ?? []) {
    for (const message of result.messageList ?? []) {
      if (!message?.messageID || !messageMatches(message, keyword)) continue
      const conversationID = result.conversationID || message.conversationID || ''
      hits.set(hitKey(conversationID, message), { conversationID, message })
    }
  }
  return [...hits.values()].sort((a, b) => (b.message.timestampMs ?? 0) - (a.message.timestampMs ?? 0))
}

// The line a hit shows: emoji tokens as "[表情]", "[消息]" when nothing is left.
export function hitSnippet(message) {
  const plain = defaultEmojiPlainText(message?.text || message?.fileName || '')
    .replace(/\s+/g, ' ')
    .trim()
  return plain || '[消息]'
}

// Text pieces with the keyword's occurrences marked (case-insensitive), for a template
// that prints each piece as text.
export function highlightPieces(value, keyword) {
  const source = String(value ?? '')
  const word = String(keyword ?? '').trim()
  if (!word) return [{ text: source, hit: false }]
  const pieces = []
  const lower = source.toLowerCase()
  const needle = word.toLowerCase()
  let at = 0
  for (let found = lower.indexOf(needle); found !== -1; found = lower.indexOf(needle, at)) {
    if (found > at) pieces.push({ text: source.slice(at, found), hit: false })
    pieces.push({ text: source.slice(found, found + word.length), hit: true })
    at = found + word.length
  }
  if (at < source.length || !pieces.length) pieces.push({ text: source.slice(at), hit: false })
  return pieces
}

// Hits grouped per conversation in the order of their newest hit.
export function groupHits(hits) {
  const groups = new Map()
  for (const hit of hits) {
    let group = groups.get(hit.conversationID)
    if (!group) groups.set(hit.conversationID, (group = { conversationID: hit.conversationID, hits: [] }))
    group.hits.push(hit)
  }
  return [...groups.values()]
}

const two = (n) => String(n).padStart(2, '0')
// "MM-DD HH:mm".
export function hitTime(ms) {
  const date = new Date(ms)
  if (!Number.isFinite(date.getTime())) return ''
  return `${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`
}
