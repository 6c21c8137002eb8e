// Quoted messages: the reference a reply carries in its cloud data, the summary of the
// quoted message, and the resolver that finds the quoted message once per id.
import { replySender } from '../composer/replyReference.js'
import { isPlainObject, parseJsonObject, text } from '../../../session/readers.js'
import { shownFileName } from '../../../shared/format/fileNames.js'
import { messageKindOf } from './messageKinds.js'

export const DEFAULT_REPLY_SENDER = '对方'
// Said of a quote whose message this device has not received: its sender and words are
// only what the quoting client wrote.
export const QUOTE_NOT_FOUND_TEXT = '原消息在本设备不可见'
const SUMMARY_LIMIT = 40

const ELEM_KINDS = { 1: 'text', 3: 'image', 4: 'voice', 5: 'video', 6: 'file', 7: 'location' }
export const elemTypeKind = (value) => ELEM_KINDS[Number(value)] ?? 'other'

const MERGED_WORDS = new Set(['聊天记录', '[聊天记录]', '合并', '合并转发', '合并转发消息'])
export const isMergedWord = (value) => MERGED_WORDS.has(text(value))

const PLAIN_KINDS = { 图片: 'image', 视频: 'video', 语音: 'voice', 文件: 'file', 位置: 'location' }
const TAGGED_KINDS = { ...PLAIN_KINDS, 表情: 'other', 名片: 'other', 小程序: 'other', 自定义: 'other' }

const firstLine = (value) =>
  text(value)
    .split(/\r?\n/)
    .find((line) => line.trim())
    ?.trim() ?? ''

// {kind, text} of a plain abstract as a reply stores it.
export function normalizeReplyAbstract(value) {
  const raw = text(value)
  if (!raw) return { kind: 'text', text: '原消息' }
  if (raw === '[自定义消息]' || raw === '自定义') return { kind: 'other', text: '消息' }
  if (raw === '名片' || raw === '小程序' || raw.startsWith('名片：') || raw.startsWith('小程序：')) return { kind: 'other', text: raw }
  if (raw === '表情' || raw === '[表情]') return { kind: 'other', text: '表情' }
  let match = /^\[名片\]\s*(.+)$/s.exec(raw)
  if (match) return { kind: 'other', text: `名片：${match[1].trim()}` }
  match = /^\[小程序\]\s*(?:·\s*)?(.+)$/s.exec(raw)
  if (match) return { kind: 'other', text: `小程序：${match[1].trim()}` }
  if (isMergedWord(raw)) return { kind: 'relay', text: '聊天记录' }
  match = /^\[(图片|视频|语音|文件|位置|表情|名片|小程序|自定义)消息\]\s*(.*)$/s.exec(raw)
  if (match) {
    const label = match[1] === '自定义' ? '消息' : match[1]
    const rest = firstLine(match[2])
    return { kind: TAGGED_KINDS[match[1]], text: rest ? `${label}：${rest}` : label }
  }
  match = /^\[?(图片|视频|语音|文件|位置)\]?$/.exec(raw)
  if (match) return { kind: PLAIN_KINDS[match[1]], text: match[1] }
  return { kind: 'text', text: firstLine(raw) || raw }
}

const positiveOrZero = (value) => (Number(value) > 0 ? Number(value) : 0)

// The reply reference of a message's cloud data, or null.
export function parseReplyReference(cloudCustomData) {
  const cloud = isPlainObject(cloudCustomData) ? cloudCustomData : parseJsonObject(text(cloudCustomData))
  if (!cloud) return null
  const reply = cloud.messageReply
  if (isPlainObject(reply)) {
    const messageId = text(reply.messageID)
    if (!messageId) return null
    const structured = parseJsonObject(text(reply.messageAbstract))
    let abstract
    let kind
    if (structured) {
      abstract = text(structured.summary)
      kind = structured.elemType !== undefined ? elemTypeKind(structured.elemType) : normalizeReplyAbstract(abstract).kind
    } else {
      ;({ text: abstract, kind } = normalizeReplyAbstract(reply.messageAbstract))
    }
    if (reply.messageType !== undefined && reply.messageType !== null && reply.messageType !== '' && !structured) {
      const typed = elemTypeKind(reply.messageType)
      if (typed !== 'other' && kind === 'text' && typed !== 'text') kind = typed
    }
    return {
      messageId,
      sender: text(reply.messageSender) || DEFAULT_REPLY_SENDER,
      abstract,
      kind,
      timestamp: positiveOrZero(reply.timestamp ?? reply.messageTime ?? structured?.timestamp),
      seq: positiveOrZero(reply.seq ?? structured?.seq),
    }
  }
  const legacy = cloud.korvanReply
  if (isPlainObject(legacy)) {
    const messageId = text(legacy.messageId)
    if (!messageId) return null
    const { text: abstract, kind } = normalizeReplyAbstract(legacy.preview)
    return { messageId, sender: text(legacy.senderName) || DEFAULT_REPLY_SENDER, abstract, kind, timestamp: positiveOrZero(legacy.timestamp), seq: 0 }
  }
  return null
}

export function cutSummary(value) {
  const chars = [...text(value)]
  return chars.length > SUMMARY_LIMIT ? `${chars.slice(0, SUMMARY_LIMIT).join('')}…` : chars.join('')
}

const REFERENCE_KIND_OF = {
  text: 'text',
  image: 'image',
  video: 'video',
  audio: 'voice',
  file: 'file',
  sticker: 'sticker',
  'user-card': 'user-card',
  'mini-program': 'mini-program',
  relay: 'relay',
}

// {kind, abstract} of a quoted message that is at hand.
export function summaryOfMessage(target) {
  const kind = messageKindOf(target)
  let summary
  switch (kind) {
    case 'text':
      summary = firstLine(target.text || target.previewText)
      break
    case 'image':
      summary = '图片'
      break
    case 'video':
      summary = target.videoSecond > 0 ? `视频：${Math.round(target.videoSecond)}s` : '视频'
      break
    case 'audio':
      summary = `语音：${Math.round(Number(target.soundSecond) || 0)}″`
      break
    case 'file':
      summary = `文件：${shownFileName(text(target.fileName)) || '文件'}`
      break
    case 'sticker':
      summary = '表情'
      break
    case 'user-card':
      summary = `名片：${text(target.userCard?.nickname) || text(target.userCard?.userId)}`
      break
    case 'mini-program':
      summary = `小程序：${text(target.miniProgram?.title)}`
      break
    case 'relay':
    case 'business-card':
      summary = text(target.text)
      break
    default:
      summary = '消息'
  }
  return { kind: REFERENCE_KIND_OF[kind] ?? 'other', abstract: cutSummary(summary) || '消息' }
}

// The note a resolved quote carries: '' when its message is at hand, else the not-found text.
export const quoteNotice = (reply) => (reply && !reply.target ? QUOTE_NOT_FOUND_TEXT : '')

const idsOf = (message) => [text(message?.messageID), text(message?.sdkMessage?.ID), text(message?.rawMessage?.ID)].filter(Boolean)

/**
 * The resolver of quoted messages, one per window. lookup: { findMessage(id),
 * findMessageInConversation(id, conversationId) } (the chat client).
 *
 * The sender and summary a reply carries are the quoting client's own words: whenever the
 * quoted message itself is at hand its real sender and content are shown instead, and
 * the stored words only stand in for a message this device cannot find.
 */
export function createReplyResolver(lookup) {
  const resolved = new Map() // conversation + id -> { reference, target }
  const inFlight = new Map() // conversation + id -> the one lookup of that id

  const keyOf = (conversationId, id) => `${text(conversationId)}\u0000${id}`
  const withTarget = (reference, target) => ({ reference: { ...reference, ...summaryOfMessage(target), sender: replySender(target) }, target })
  // Only a message the service delivered in the reply's own conversation answers it: not
  // one of another conversation, nor one inside a merged record (its sender chose its id).
  const belongs = (target, conversationId) =>
    isPlainObject(target) && target.inRecord !== true && text(conversationId) !== '' && text(target.conversationID) === text(conversationId)

  return {
    // {reference, target} at once: a resolved entry, else the target among the loaded
    // messages, else the reference as it came; null without a reference.
    resolveNow(message, loadedMessages = []) {
      const reference = parseReplyReference(message?.cloudCustomData)
      if (!reference) return null
      const cached = resolved.get(keyOf(message?.conversationID, reference.messageId))
      if (cached) return cached
      const target = (Array.isArray(loadedMessages) ? loadedMessages : []).find(
        (entry) => idsOf(entry).includes(reference.messageId) && belongs(entry, message?.conversationID),
      )
      return target ? withTarget(reference, target) : { reference, target: null }
    },

    // Looks the quoted message up once per id and conversation; resolves to the new
    // {reference, target} or null (not found, or found already).
    resolveLater(message, conversationId = '') {
      const reference = parseReplyReference(message?.cloudCustomData)
      const key = reference && keyOf(message?.conversationID, reference.messageId)
      if (!reference || resolved.has(key)) return Promise.resolve(null)
      // A lookup runs once per id for the window, found or not.
      if (inFlight.has(key)) return inFlight.get(key)
      const id = reference.messageId
      const run = (async () => {
        try {
          const target = text(conversationId) ? await lookup.findMessageInConversation(id, conversationId) : await lookup.findMessage(id)
          if (!belongs(target, conversationId || message?.conversationID)) return null
          const entry = withTarget(reference, target)
          resolved.set(key, entry)
          return entry
        } catch {
          return null
        }
      })()
      inFlight.set(key, run)
      return run
    },
  }
}
