/*
 * The per-conversation message caches of the signed-in chat account: pages from the chat
 * client, messages received and sent, updates (revokes, edits, read marks, silent
 * deletes), and the trim that bounds memory. One store per page; `clear` on sign-out.
 *
 * After `clear` the cache stays shut until the chat client has signed out and in again:
 * views still shown while a sign-out runs would otherwise fetch the ending account's
 * messages back while its chat connection is still up.
 */
import { ref } from 'vue'
import { imService } from '../../../session/chat/imService.js'
import { revokeNotice } from '../../../session/chat/records/messageRecord.js'
import { openConversation } from '../../../session/openConversation.js'
import { isPlainObject, text } from '../../../session/readers.js'

export const PAGE_SIZE = 20
export const KEPT_CONVERSATIONS = 12
export const KEPT_MESSAGES = 150
export const TRIM_DELAY_MS = 1000
export const FIRST_PAGE_RETRY_MS = 180
export const PREFETCH_PARALLEL = 2
export const PREFETCH_MIN_WAIT_MS = 80
export const PREFETCH_DEFAULT_WAIT_MS = 220
// Arrivals wait at most this long for a frame: a hidden window draws none.
export const ARRIVAL_FRAME_MS = 120

// Runs fn once on the next animation frame or after ARRIVAL_FRAME_MS, whichever comes first.
export function nextFrame(fn) {
  let done = false
  const run = () => {
    if (done) return
    done = true
    fn()
  }
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(run)
  setTimeout(run, ARRIVAL_FRAME_MS)
}

// What an absent cache reads as. A cache may also hold `unseen`: the arrivals held back
// while the user reads further up.
export const emptyCache = () => ({ messages: [], nextCursor: '', finished: true, initialized: false, sdkSynced: false, hydratedFromDisk: false })

// Keeps the first position of each id and the last version of its content; messages
// without an id are dropped.
export function mergeMessages(...lists) {
  const order = []
  const byId = new Map()
  for (const list of lists) {
    for (const message of list ?? []) {
      const id = text(message?.messageID)
      if (!id) continue
      if (!byId.has(id)) order.push(id)
      byId.set(id, message)
    }
  }
  return order.map((id) => byId.get(id))
}

// "<conversationID>:<sequence>:<random>" of the raw message, when it has both.
export function updateKeyOf(message) {
  const raw = isPlainObject(message?.rawMessage) ? message.rawMessage : {}
  const sequence = raw.sequence ?? raw.seq ?? message?.sequence
  const random = raw.random
  if (!message?.conversationID || sequence === undefined || sequence === null || random === undefined || random === null) return ''
  return `${message.conversationID}:${sequence}:${random}`
}

const truthyMarker = (value) => value === true || value === 1 || value === 'true'

function revokedByAdmin(update) {
  if (update.revokedByAdmin === true || update.isRevokedByAdmin === true) return true
  try {
    const cloud = typeof update.cloudCustomData === 'string' && update.cloudCustomData ? JSON.parse(update.cloudCustomData) : update.cloudCustomData
    return isPlainObject(cloud) && truthyMarker(cloud.revokeByAdmin)
  } catch {
    return false
  }
}

/**
 * The cached message after an update: the new fields, the old sender side when revoked,
 * the old names where the update has none, raw and SDK records merged, and the revoke
 * line as its text.
 */
export function applyUpdate(old, update) {
  const next = { ...old, ...update }
  for (const key of ['nick', 'nameCard', 'avatar']) if (!text(update[key])) next[key] = old[key]
  if (isPlainObject(old.rawMessage) && isPlainObject(update.rawMessage)) next.rawMessage = { ...old.rawMessage, ...update.rawMessage }
  if (update.sdkMessage === undefined) next.sdkMessage = old.sdkMessage
  if (old.isPeerRead === true) next.isPeerRead = true
  if (next.isPeerRead) next.needReadReceipt = false
  if (update.isRevoked) {
    for (const key of ['from', 'to', 'userID', 'flow', 'isSelf']) next[key] = old[key]
    const line = revokeLineOf(next, update)
    next.text = line
    next.previewText = line
  }
  return next
}

export function revokeLineOf(message, update = message) {
  return revokeNotice({ kind: message.kind, isSelf: message.isSelf === true, revokedByAdmin: revokedByAdmin(update), message, source: {} })
}

/**
 * deps (all optional): chat (getMessageList, on; isLoggedIn and sessionGeneration, which
 * counts its sign-outs), now(), setTimeout/clearTimeout, open (the session's open
 * conversation, which received messages join even before its first page), frame(fn) (when
 * the arrivals gathered so far are applied; the next animation frame by default).
 */
export function createMessageCache(deps = {}) {
  const chat = deps.chat ?? imService
  const open = deps.open ?? openConversation
  const now = deps.now ?? (() => Date.now())
  const later = deps.setTimeout ?? ((fn, ms) => setTimeout(fn, ms))
  const cancel = deps.clearTimeout ?? ((id) => clearTimeout(id))
  const frame = deps.frame ?? nextFrame

  // Bumped on every change: views read the caches through `read`, which depends on it.
  const revision = ref(0)
  let caches = new Map()
  let touched = new Map()
  let inFlight = new Map()
  let openId = ''
  // Whether the open conversation's list shows its end; arrivals past the window cut its top.
  let openAtEnd = true
  // Arrivals of the open conversation held back while the user reads further up: the newest
  // KEPT_MESSAGES of them, and whether older ones were left out.
  let held = { messages: [], gap: false }
  // Arrivals waiting for the next frame, by conversation, and whether a frame is asked for.
  let arrivals = new Map()
  let arrivalFrame = false
  let trimTimer = null
  let generation = 0
  let prefetch = { running: false, again: false, timer: null }
  // The chat client's sign-out count when the cache was cleared; null while open.
  let shutAt = null

  // Open, or opened again by a chat sign-in that came after the clear.
  function admits() {
    if (shutAt === null) return true
    if (chat.isLoggedIn !== true || chat.sessionGeneration === shutAt) return false
    shutAt = null
    return true
  }

  const touch = (id) => touched.set(id, now())
  function changed(id) {
    if (id) touch(id)
    revision.value += 1
    if (trimTimer === null) {
      trimTimer = later(() => {
        trimTimer = null
        trim()
      }, TRIM_DELAY_MS)
    }
  }
  function write(id, patch) {
    caches.set(id, { ...(caches.get(id) ?? emptyCache()), ...patch })
    changed(id)
  }

  function read(id) {
    void revision.value
    return caches.get(id) ?? emptyCache()
  }

  // Apart from the open one, at most 12 caches (the most recently touched) with their
  // newest 150 messages each.
  function trim() {
    const others = [...caches.keys()].filter((id) => id !== openId).sort((a, b) => (touched.get(b) ?? 0) - (touched.get(a) ?? 0))
    const room = KEPT_CONVERSATIONS - (caches.has(openId) ? 1 : 0)
    for (const id of others.slice(Math.max(0, room))) {
      caches.delete(id)
      touched.delete(id)
    }
    let cut = false
    for (const id of others.slice(0, Math.max(0, room))) {
      const cache = caches.get(id)
      if (cache.messages.length <= KEPT_MESSAGES) continue
      const kept = cache.messages.slice(-KEPT_MESSAGES)
      caches.set(id, { ...cache, messages: kept, nextCursor: kept[0].messageID, finished: false })
      cut = true
    }
    if (cut || others.length > room) revision.value += 1
  }

  function setOpen(id) {
    applyArrivals()
    if ((id || '') !== openId) {
      release()
      openAtEnd = true
    }
    openId = id || ''
    if (openId) touch(openId)
  }

  // The open conversation's list reached its end (arrivals join it, the window is kept) or
  // left it (arrivals wait, counted as unseen).
  function follow(id, atEnd) {
    if (!id || id !== openId || openAtEnd === (atEnd === true)) return
    applyArrivals()
    openAtEnd = atEnd === true
    if (openAtEnd) release()
  }

  // The held arrivals join the list; with a gap before them the list starts anew from them,
  // the rest being paged back in from the chat client.
  function release() {
    const id = openId
    const waiting = held
    held = { messages: [], gap: false }
    const cache = caches.get(id)
    if (!id || !cache || (!waiting.messages.length && !cache.unseen)) return
    if (waiting.gap) {
      const messages = waiting.messages
      write(id, { messages, nextCursor: messages[0].messageID, finished: false, unseen: 0 })
    } else write(id, { ...windowed(mergeMessages(cache.messages, waiting.messages), cache), unseen: 0 })
  }

  // The newest KEPT_MESSAGES of an open conversation at its end; older ones are paged in again
  // (before its first page there is no cursor to page with, and the page replaces them).
  function windowed(messages, cache) {
    if (messages.length <= KEPT_MESSAGES || !cache?.initialized) return { messages }
    const kept = messages.slice(-KEPT_MESSAGES)
    return { messages: kept, nextCursor: kept[0].messageID, finished: false }
  }

  // ---- paging ----

  // One request per conversation at a time; later callers share it.
  function shared(id, key, run) {
    const slot = `${key}:${id}`
    if (inFlight.has(slot)) return inFlight.get(slot)
    const requests = inFlight
    const running = run().finally(() => {
      // A clear meanwhile: the slot may hold a later request of the same conversation.
      if (requests.get(slot) === running) requests.delete(slot)
    })
    inFlight.set(slot, running)
    return running
  }
  const pending = (id) => inFlight.has(`first:${id}`) || inFlight.has(`older:${id}`)

  function loadFirstPage(id) {
    if (!admits()) return Promise.resolve({ ok: false })
    return shared(id, 'first', async () => {
      const mine = generation
      let page = await chat.getMessageList(id, '', PAGE_SIZE)
      if (mine !== generation) return { ok: false }
      if (!page.ok && !read(id).sdkSynced) {
        await new Promise((resolve) => later(resolve, FIRST_PAGE_RETRY_MS))
        if (mine !== generation) return { ok: false }
        if (read(id).sdkSynced) return { ok: true }
        page = await chat.getMessageList(id, '', PAGE_SIZE)
        if (mine !== generation) return { ok: false }
      }
      if (!page.ok) return { ok: false }
      // Messages that arrived or were sent while the page was on its way stay after it.
      applyArrivals()
      const current = read(id)
      const newer = current.initialized ? [] : current.messages.filter((message) => !page.list.some((entry) => entry.messageID === message.messageID))
      write(id, {
        messages: mergeMessages(page.list, newer),
        nextCursor: page.nextCursor ?? '',
        finished: page.finished === true || !page.nextCursor,
        initialized: true,
        sdkSynced: true,
      })
      return { ok: true }
    })
  }

  function canLoadOlder(id) {
    const cache = read(id)
    return cache.initialized && !cache.finished && !pending(id)
  }

  function loadOlder(id) {
    if (!admits()) return Promise.resolve({ ok: false, added: 0 })
    if (inFlight.has(`older:${id}`)) return inFlight.get(`older:${id}`)
    if (!canLoadOlder(id)) return Promise.resolve({ ok: true, added: 0 })
    return shared(id, 'older', async () => {
      const mine = generation
      const cursor = read(id).nextCursor
      const page = await chat.getMessageList(id, cursor, PAGE_SIZE)
      if (mine !== generation) return { ok: false, added: 0 }
      if (!page.ok) return { ok: false, added: 0 }
      applyArrivals()
      const current = read(id)
      const before = current.messages.length
      const messages = mergeMessages(page.list, current.messages)
      write(id, { messages, nextCursor: page.nextCursor ?? '', finished: page.finished === true || !page.nextCursor })
      return { ok: true, added: messages.length - before }
    })
  }

  // ---- background prefetch ----

  // Not initialized or not synced: the open one first, then in list order, two at a time.
  function requestPrefetch(ids, waitMs = PREFETCH_DEFAULT_WAIT_MS) {
    if (prefetch.running) {
      prefetch.again = ids
      return
    }
    if (prefetch.timer !== null) cancel(prefetch.timer)
    prefetch.timer = later(() => runPrefetch(ids), Math.max(PREFETCH_MIN_WAIT_MS, waitMs))
  }
  async function runPrefetch(ids) {
    prefetch.timer = null
    prefetch.running = true
    const mine = generation
    const order = [...new Set([openId, ...ids].filter(Boolean))].filter((id) => !isSynced(id))
    const worker = async () => {
      while (order.length && mine === generation) await loadFirstPage(order.shift()).catch(() => {})
    }
    await Promise.all(Array.from({ length: PREFETCH_PARALLEL }, worker))
    prefetch.running = false
    if (mine !== generation) return
    const again = prefetch.again
    prefetch.again = false
    if (again) runPrefetch(again)
  }
  const isSynced = (id) => read(id).initialized && read(id).sdkSynced

  // ---- incoming messages and updates ----

  function appendMessages(id, list) {
    if (!admits()) return
    const cache = caches.get(id)
    if (!cache?.initialized && id !== openId) return
    if (id === openId && !openAtEnd && cache?.initialized) {
      // Read further up: the list stays as it is and counts what waits below.
      const known = new Set([...cache.messages, ...held.messages].map((message) => text(message?.messageID)))
      const fresh = mergeMessages(list).filter((message) => !known.has(message.messageID))
      const waiting = mergeMessages(held.messages, list)
      held = { messages: waiting.slice(-KEPT_MESSAGES), gap: held.gap || waiting.length > KEPT_MESSAGES }
      if (fresh.length) write(id, { unseen: (cache.unseen ?? 0) + fresh.length })
      return
    }
    const messages = mergeMessages(cache?.messages ?? [], list)
    write(id, id === openId ? windowed(messages, cache) : { messages })
  }

  // Everything gathered since the last frame, one write per conversation.
  function applyArrivals() {
    if (!arrivals.size) return
    const gathered = arrivals
    arrivals = new Map()
    for (const [id, list] of gathered) appendMessages(id, list)
  }

  // Messages the chat client received: silent deletes are updates, typing signals nothing;
  // the rest join the conversation the list has open and those already loaded, gathered
  // until the next frame so that a burst rebuilds each list once per frame.
  function receive(records) {
    if (!Array.isArray(records)) return
    const silent = records.filter((record) => record.isSilentDeleted)
    if (silent.length) {
      applyArrivals()
      applyUpdates(silent)
    }
    for (const record of records) {
      if (record.isSilentDeleted || record.isTypingStatus) continue
      const id = record.conversationID
      if (id !== open.id && !isSynced(id)) continue
      if (!arrivals.has(id)) arrivals.set(id, [])
      arrivals.get(id).push(record)
    }
    if (arrivals.size && !arrivalFrame) {
      arrivalFrame = true
      const mine = generation
      frame(() => {
        if (mine !== generation) return
        arrivalFrame = false
        applyArrivals()
      })
    }
  }

  // Hears the chat client's received messages; answers the unsubscribe.
  const followReceivedMessages = () => chat.on('messageReceived', receive)

  function applyUpdates(list) {
    applyArrivals()
    const byConversation = new Map()
    for (const update of list ?? []) {
      if (!update?.conversationID) continue
      if (!byConversation.has(update.conversationID)) byConversation.set(update.conversationID, [])
      byConversation.get(update.conversationID).push(update)
    }
    for (const [id, updates] of byConversation) {
      const cache = caches.get(id)
      if (!cache) continue
      let messages = cache.messages.slice()
      for (const update of updates) {
        const key = updateKeyOf(update)
        const at = messages.findIndex((message) => message.messageID === update.messageID || (key && updateKeyOf(message) === key))
        if (update.isSilentDeleted) {
          if (at >= 0) messages.splice(at, 1)
          continue
        }
        if (at >= 0) messages[at] = applyUpdate(messages[at], update)
        else if (!update.isRevoked) messages.push(update)
      }
      write(id, { messages })
    }
  }

  // Members' new names and avatars on every cached message of theirs.
  function applyProfiles(profiles, selfId = '') {
    const byUser = new Map((profiles ?? []).filter((profile) => profile?.userID).map((profile) => [profile.userID, profile]))
    if (!byUser.size) return
    applyArrivals()
    for (const [id, cache] of caches) {
      let hit = false
      const messages = cache.messages.map((message) => {
        const owner = message.isSelf ? selfId || message.from : message.from
        const profile = byUser.get(owner)
        if (!profile) return message
        hit = true
        return { ...message, nick: text(profile.nick) || message.nick, avatar: text(profile.avatar) || message.avatar }
      })
      if (hit) write(id, { messages })
    }
  }

  function findMessage(id, messageID) {
    return read(id).messages.find((message) => message.messageID === messageID) ?? null
  }

  function updateMessage(id, messageID, patch) {
    applyArrivals()
    const cache = caches.get(id)
    const at = cache?.messages.findIndex((message) => message.messageID === messageID) ?? -1
    if (at < 0) return false
    const messages = cache.messages.slice()
    messages[at] = typeof patch === 'function' ? patch(messages[at]) : { ...messages[at], ...patch }
    write(id, { messages })
    return true
  }

  function replaceMessage(id, messageID, message) {
    applyArrivals()
    const cache = caches.get(id)
    if (!cache || !message?.messageID) return false
    const at = cache.messages.findIndex((entry) => entry.messageID === messageID)
    if (at < 0) return false
    // The sent message may have come in already through the received messages.
    const messages = cache.messages
      .map((entry, index) => (index === at ? message : entry))
      .filter((entry, index) => index === at || entry.messageID !== message.messageID)
    write(id, { messages })
    return true
  }

  function removeMessages(id, messageIDs) {
    applyArrivals()
    const cache = caches.get(id)
    if (!cache) return
    const gone = new Set(messageIDs)
    write(id, { messages: cache.messages.filter((message) => !gone.has(message.messageID)) })
  }

  // The composer's hold on the caches: a local echo, then the sent message in its place.
  const adaptor = Object.freeze({
    insertLocal(id, message) {
      if (!id || !message?.messageID || !admits()) return
      applyArrivals()
      // One's own message brings the list to its end.
      if (id === openId) follow(id, true)
      const cache = caches.get(id)
      const messages = mergeMessages(cache?.messages ?? [], [message])
      write(id, id === openId ? windowed(messages, cache) : { messages })
    },
    replaceLocal(id, localMessageId, message) {
      if (!replaceMessage(id, localMessageId, message)) adaptor.insertLocal(id, message)
    },
    updateLocal(id, localMessageId, patch) {
      updateMessage(id, localMessageId, patch)
    },
  })

  // ---- object URLs ----

  function objectUrlsInUse() {
    const urls = new Set()
    for (const cache of caches.values()) {
      for (const message of cache.messages) {
        for (const value of Object.values(message)) if (typeof value === 'string' && value.startsWith('blob:')) urls.add(value)
      }
    }
    return urls
  }

  // Forgets every page and request in flight; the cache stays open (a fresh read of the
  // same account).
  function drop() {
    generation += 1
    caches = new Map()
    touched = new Map()
    inFlight = new Map()
    openId = ''
    openAtEnd = true
    held = { messages: [], gap: false }
    arrivals = new Map()
    arrivalFrame = false
    if (trimTimer !== null) cancel(trimTimer)
    trimTimer = null
    if (prefetch.timer !== null) cancel(prefetch.timer)
    prefetch = { running: false, again: false, timer: null }
    revision.value += 1
  }

  // The account's end: forgets everything and stays shut until the next sign-in.
  function clear() {
    drop()
    shutAt = chat.sessionGeneration ?? 0
  }

  return {
    revision,
    read,
    setOpen,
    follow,
    openId: () => openId,
    trim,
    loadFirstPage,
    loadOlder,
    canLoadOlder,
    isPending: pending,
    isSynced,
    requestPrefetch,
    appendMessages,
    receive,
    applyArrivals,
    followReceivedMessages,
    applyUpdates,
    applyProfiles,
    findMessage,
    updateMessage,
    replaceMessage,
    removeMessages,
    adaptor,
    objectUrlsInUse,
    drop,
    clear,
  }
}

export const messageCache = createMessageCache()
