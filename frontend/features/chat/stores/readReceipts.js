/*
 * Read counts of own group messages: asked in batches 60 ms after the first request, not
 * again within 15 s, kept current by the chat service's receipt events, with the first
 * three readers fetched once per read count.
 */
import { reactive } from 'vue'
import { imService } from '../../../session/chat/imService.js'

export const RECEIPT_BATCH_MS = 60
export const RECEIPT_FRESH_MS = 15_000
export const RECEIPT_WATCH_MAX = 500
export const READERS_SHOWN = 3

export function createReadReceiptStore(deps = {}) {
  const chat = deps.chat ?? imService
  const now = deps.now ?? (() => Date.now())
  const later = deps.setTimeout ?? ((fn, ms) => setTimeout(fn, ms))
  const receipts = reactive({})
  let watched = new Map() // message id -> message, oldest first
  let waiting = new Map()
  let timer = null
  let readersRunning = new Set()
  let generation = 0

  function watch(message) {
    watched.delete(message.messageID)
    watched.set(message.messageID, message)
    while (watched.size > RECEIPT_WATCH_MAX) watched.delete(watched.keys().next().value)
  }

  function request(message) {
    if (!message?.messageID) return
    watch(message)
    const known = receipts[message.messageID]
    if (known && now() - known.fetchedAt < RECEIPT_FRESH_MS) return
    waiting.set(message.messageID, message)
    if (timer === null) timer = later(flush, RECEIPT_BATCH_MS)
  }

  async function flush() {
    timer = null
    const mine = generation
    const byConversation = new Map()
    for (const message of waiting.values()) {
      if (!byConversation.has(message.conversationID)) byConversation.set(message.conversationID, [])
      byConversation.get(message.conversationID).push(message)
    }
    waiting = new Map()
    for (const list of byConversation.values()) {
      const counts = await chat.getGroupReadReceipts(list).catch(() => ({}))
      if (mine !== generation) return
      for (const [id, count] of Object.entries(counts)) apply(id, count)
    }
  }

  function apply(id, { readCount, unreadCount }) {
    const previous = receipts[id] ?? { readers: [], readersFor: -1 }
    receipts[id] = { ...previous, readCount, unreadCount, fetchedAt: now() }
    if (readCount > 0 && receipts[id].readersFor !== readCount) fetchReaders(id)
  }

  async function fetchReaders(id) {
    const message = watched.get(id)
    if (!message || readersRunning.has(id)) return
    readersRunning.add(id)
    const mine = generation
    const wanted = receipts[id].readCount
    try {
      const page = await chat.getGroupReadMembers(message, { read: true, count: READERS_SHOWN })
      if (mine === generation && receipts[id]) receipts[id] = { ...receipts[id], readers: page.list.slice(0, READERS_SHOWN), readersFor: wanted }
    } catch {
      // shown without faces
    } finally {
      readersRunning.delete(id)
    }
  }

  // The service's receipt events ({messageID, readCount, unreadCount}).
  function onReceipts(list) {
    for (const entry of list ?? []) if (watched.has(entry.messageID)) apply(entry.messageID, entry)
  }

  function clear() {
    generation += 1
    for (const id of Object.keys(receipts)) delete receipts[id]
    watched = new Map()
    waiting = new Map()
    readersRunning = new Set()
  }

  return { receipts, request, onReceipts, clear }
}

export const readReceipts = createReadReceiptStore()
