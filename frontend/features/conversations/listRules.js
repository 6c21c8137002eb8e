// The conversation list's pure rules: merging records into the list, its order, the
// time label, the preview line, presence labels and the badge texts. The store and the
// pane only call these.
import { isolated } from '../../shared/format/isolate.js'
import { imageAddress } from '../../shared/format/webAddress.js'

export const MESSAGE_PLACEHOLDER = '[消息]'
export const DRAFT_PREFIX = '[草稿]'
export const SOMEONE = '有人'
const SYSTEM_SENDER = '@TIM#SYSTEM'
const SYSTEM_TYPES = new Set(['TIMGroupTipElem', 'TIMGroupSystemNoticeElem'])
const CREATED_OR_DISMISSED = /(群聊|群组|社群).*(创建|解散)|(创建群组|创建社群|解散群聊|解散群组|解散社群)/

const LAST_MESSAGE_FIELDS = [
  'lastMessageType',
  'lastMessageStatus',
  'lastMessageIsSelf',
  'lastMessagePeerRead',
  'lastMessageIsRevoked',
  'lastMessageIsSilentDeleted',
  'lastMessageSenderId',
  'lastMessageSenderNick',
  'lastMessageSenderNameCard',
  'lastMessageFriendRemark',
  'lastMessageTipOperatorId',
  'lastMessageIsWeakSignal',
]
// A row's fields about its newest message: what each arriving message changes, and what a
// typing signal must never change.
const NEWEST_MESSAGE_FIELDS = new Set(['preview', 'previewBody', 'unread', 'sortTimeMs', 'time', ...LAST_MESSAGE_FIELDS])
const AT_FIELDS = ['atMe', 'atAll', 'atInfoList', 'atInfoSynced']

const pad = (n) => String(n).padStart(2, '0')
const blank = (value) => typeof value !== 'string' || value.trim() === ''

// Whether two records of a conversation differ in nothing but their newest message.
export function sameApartFromNewest(a, b) {
  if (a === b) return true
  if (!a || !b) return false
  const keys = new Set([...Object.keys(a), ...Object.keys(b)])
  for (const key of keys) if (!NEWEST_MESSAGE_FIELDS.has(key) && !Object.is(a[key], b[key])) return false
  return true
}

// Today's HH:MM, "昨天", MM-DD this year, else YYYY-MM-DD; empty for no time.
export function timeLabel(ms, now = Date.now()) {
  return timeLabeler(now)(ms)
}

// The labeller of one moment: the day boundaries are worked out once for a whole list.
export function timeLabeler(now = Date.now()) {
  const today = new Date(now)
  const startOfToday = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime()
  const startOfTomorrow = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1).getTime()
  const startOfYesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1).getTime()
  const year = today.getFullYear()
  return (ms) => {
    if (!(Number(ms) > 0)) return ''
    const at = new Date(ms)
    if (ms >= startOfToday && ms < startOfTomorrow) return `${pad(at.getHours())}:${pad(at.getMinutes())}`
    if (ms >= startOfYesterday && ms < startOfToday) return '昨天'
    if (at.getFullYear() === year) return `${pad(at.getMonth() + 1)}-${pad(at.getDate())}`
    return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`
  }
}

export function isSystemLastMessage(record) {
  return SYSTEM_TYPES.has(record.lastMessageType) || record.lastMessageSenderId === SYSTEM_SENDER || CREATED_OR_DISMISSED.test(record.previewBody ?? '')
}

// The line under the title; `memberRemark(userId)` is the user's own remark of a member.
export function previewText(record, memberRemark = () => '') {
  const body = record.previewBody ?? ''
  if (blank(body)) return ''
  if (record.kind !== 'group' || record.lastMessageIsSelf || record.lastMessageIsRevoked || isSystemLastMessage(record)) return body
  const sender =
    [memberRemark(record.lastMessageSenderId), record.lastMessageFriendRemark, record.lastMessageSenderNameCard, record.lastMessageSenderNick].find(
      (name) => !blank(name),
    ) ?? SOMEONE
  return `${sender === SOMEONE ? sender : isolated(sender)}: ${body}`
}

// A row shows one line of some 30 characters; a preview is cut well beyond that before it
// is split, so a peer's 10,000 emoji or a megabyte of text costs what a line costs.
export const ROW_PREVIEW_UNITS = 80
const EMOJI_TOKEN = /\[e:([A-Za-z0-9]+)\]/g

// The foot line's parts: { text } and { emoji, alt } for each "[e:<id>]", at most
// ROW_PREVIEW_UNITS characters and emoji in all.
export function previewParts(source) {
  const value = typeof source === 'string' ? source : ''
  const out = []
  let units = 0
  const addText = (piece) => {
    const chars = Array.from(piece.slice(0, 2 * (ROW_PREVIEW_UNITS - units))).slice(0, ROW_PREVIEW_UNITS - units)
    if (chars.length) out.push({ text: chars.join('') })
    units += chars.length
  }
  let last = 0
  for (const match of value.matchAll(EMOJI_TOKEN)) {
    if (match.index > last) addText(value.slice(last, Math.min(match.index, last + 2 * ROW_PREVIEW_UNITS)))
    if (units >= ROW_PREVIEW_UNITS) return out
    out.push({ emoji: `/emoji_default/72-72/${match[1]}.png`, alt: match[0] })
    units += 1
    last = match.index + match[0].length
    if (units >= ROW_PREVIEW_UNITS) return out
  }
  if (last < value.length) addText(value.slice(last, last + 2 * ROW_PREVIEW_UNITS))
  return out
}

// A row whose service preview says nothing, or names a message silently deleted
// (moderated), shows the newest cached message that may still be shown.
export const needsCachedPreview = (record) =>
  blank(record.previewBody) || record.previewBody.trim() === MESSAGE_PLACEHOLDER || record.lastMessageIsSilentDeleted === true

export function cachedPreviewSource(messages) {
  for (let at = (messages?.length ?? 0) - 1; at >= 0; at--) {
    const message = messages[at]
    if (!message || message.isSilentDeleted || message.isRevoked || message.isTypingStatus) continue
    const preview = typeof message.previewText === 'string' ? message.previewText.trim() : ''
    if (preview && preview !== MESSAGE_PLACEHOLDER) return message
  }
  return null
}

// Pinned first, then newest first, ties by id.
export function compareConversations(a, b) {
  if (a.pinned !== b.pinned) return a.pinned ? -1 : 1
  if (a.sortTimeMs !== b.sortTimeMs) return b.sortTimeMs - a.sortTimeMs
  return a.id === b.id ? 0 : a.id.localeCompare(b.id)
}

export const sortConversations = (list) => list.sort(compareConversations)

/**
 * Merges records into the list. `full` replaces the list by `incoming`; otherwise every
 * existing record stays and the incoming ones overlay theirs. Gives a new sorted array.
 * decorate(record) finishes a merged record (titles, VIP, preview); the default only
 * sets `time` and `preview`.
 */
export function mergeConversations(existing, incoming, { full = false, now = Date.now(), decorate = null } = {}) {
  // Only the incoming ids are looked up: a map of the whole list, built anew for each page
  // of a long list, costs more than the merge (and leaves garbage every page).
  const wanted = new Set()
  for (const fresh of incoming) if (fresh?.id) wanted.add(fresh.id)
  const byId = new Map()
  for (const record of existing) if (wanted.has(record.id)) byId.set(record.id, record)
  let labelsByPeer = null
  if (full) {
    labelsByPeer = new Map()
    for (const record of existing) if (record.kind === 'c2c' && record.userId) labelsByPeer.set(record.userId, record)
  }
  const merged = new Map()
  const rebuilt = []
  const label = timeLabeler(now)
  for (const fresh of incoming) {
    if (!fresh?.id) continue
    const old = merged.get(fresh.id) ?? byId.get(fresh.id)
    // A row the service did not change (or a kept row handed back, as a capped sync's
    // tail) keeps its record (no new object, no re-render) unless its time label moved on.
    // `decorate` reads only the record.
    if (old && (fresh === old || unchanged(fresh, old)) && old.time === label(old.sortTimeMs)) {
      merged.set(old.id, old)
      continue
    }
    const peer = old ?? (labelsByPeer && fresh.kind === 'c2c' ? labelsByPeer.get(fresh.userId) : null)
    // One literal, so that every merged record has the same shape (thousands of them).
    const next = {
      ...fresh,
      online: peer ? peer.online === true : fresh.online === true,
      onlineLabel: peer ? (peer.onlineLabel ?? '') : (fresh.onlineLabel ?? ''),
      vipLevel: fresh.vipLevel ?? old?.vipLevel ?? null,
      vipIconUrl: fresh.vipIconUrl ?? old?.vipIconUrl ?? null,
      time: '',
      // What the service said, to tell an unchanged record in the next push.
      source: fresh,
    }
    if (old) {
      const oldAt = old.atInfoList ?? []
      const newAt = next.atInfoList ?? []
      if (next.atInfoSynced !== true || (oldAt.length > 0 && newAt.length === 0)) for (const field of AT_FIELDS) next[field] = old[field]
      if (next.lastMessageIsWeakSignal === true) for (const field of NEWEST_MESSAGE_FIELDS) next[field] = old[field]
    } else if (next.lastMessageIsWeakSignal === true) {
      next.preview = ''
      next.previewBody = ''
      next.unread = 0
    }
    next.time = label(next.sortTimeMs)
    if (decorate) decorate(next)
    else next.preview = previewText(next)
    merged.set(next.id, next)
    rebuilt.push(next)
  }
  // A full list with exactly the rows there are is an overlay too. The kept rows are in
  // order already: one pass merges them with the rebuilt ones (paging and pushes stay cheap).
  const sameRows = full && merged.size === existing.length && existing.every((record) => merged.get(record.id) !== undefined)
  if (full && !sameRows) return sortConversations([...merged.values()])
  // A page of rows new to the list (the usual next page) moves none of the kept ones.
  const changed = new Set()
  for (const record of rebuilt) if (byId.has(record.id)) changed.add(record.id)
  return mergeSorted(changed.size ? existing.filter((record) => !changed.has(record.id)) : existing, sortConversations(rebuilt))
}

// Whether a fresh record says what the merged one says already (fields the merge adds aside).
function unchanged(fresh, old) {
  if (old.source === undefined) return false
  for (const key in fresh) {
    const a = fresh[key]
    const b = old.source[key]
    if (a === b) continue
    if (Array.isArray(a) && Array.isArray(b) && a.length === b.length && JSON.stringify(a) === JSON.stringify(b)) continue
    return false
  }
  return true
}

function mergeSorted(a, b) {
  // Rows that all sort after the list's last one (older pages) join at its end.
  if (!b.length || !a.length || compareConversations(a.at(-1), b[0]) <= 0) return a.concat(b)
  const out = new Array(a.length + b.length)
  let i = 0
  let j = 0
  let k = 0
  while (i < a.length && j < b.length) out[k++] = compareConversations(a[i], b[j]) <= 0 ? a[i++] : b[j++]
  while (i < a.length) out[k++] = a[i++]
  while (j < b.length) out[k++] = b[j++]
  return out
}

// Moves one changed record to its place in an already sorted list, without sorting it all.
export function placeConversation(list, record) {
  const without = list.filter((entry) => entry.id !== record.id)
  let low = 0
  let high = without.length
  while (low < high) {
    const mid = (low + high) >> 1
    if (compareConversations(without[mid], record) <= 0) low = mid + 1
    else high = mid
  }
  without.splice(low, 0, record)
  return without
}

// The foot line's text: a draft for rows other than the selected one, else the preview.
export function footLine(record, { selectedId = '', drafts = {} } = {}) {
  const draft = record.id !== selectedId ? drafts[record.id] : ''
  if (!blank(draft)) return { draft: true, text: draft }
  return { draft: false, text: record.preview ?? '' }
}

export const countBadge = (n) => (n > 99 ? '99+' : String(Math.max(0, Math.floor(n || 0))))

// "[@所有人][@我]", "[@所有人]", "[@我]" or empty.
export function mentionPrefix(record) {
  if (record.kind !== 'group') return ''
  const kinds = new Set((record.atInfoList ?? []).map((entry) => entry.kind ?? entry.type))
  if (kinds.has('at-all-at-me') || (kinds.has('at-all') && kinds.has('at-me'))) return '[@所有人][@我]'
  if (kinds.has('at-all') || record.atAll) return '[@所有人]'
  if (kinds.has('at-me') || record.atMe) return '[@我]'
  return ''
}

// The avatar: an image address, or the initial to draw.
export function avatarOf(record) {
  const value = record.avatar ?? ''
  const image = imageAddress(value)
  if (image) return { image, initial: '' }
  const source = !blank(value) ? value : !blank(record.title) ? record.title : '#'
  return { image: '', initial: ([...source.trim()][0] ?? '#').toUpperCase() }
}

const DEVICE_RULES = [
  ['iPad在线', (d) => d.includes('ipad')],
  ['iPhone在线', (d) => d.includes('iphone') || /\bios\b/.test(d) || d.includes('ios')],
  ['安卓在线', (d) => d.includes('android')],
  ['鸿蒙在线', (d) => ['ohos', 'harmony', 'openharmony', 'open harmony'].some((k) => d.includes(k))],
  ['PC在线', (d) => ['web', 'windows', 'win32', 'macos', 'mac', 'osx', 'pc', 'desktop'].some((k) => d.includes(k)) || /\bwin\b/.test(d)],
]

// The presence label of a status; device names count only with the device feature.
export function presenceLabel(status, { deviceModel = false } = {}) {
  if (Number(status?.statusType) !== 1) return '离线'
  if (!deviceModel) return '在线'
  const devices = (Array.isArray(status?.onlineDevices) ? status.onlineDevices : []).map((d) => String(d).toLowerCase())
  for (const [label, matches] of DEVICE_RULES) if (devices.some(matches)) return label
  return '在线'
}

// Ids worth a presence subscription: c2c peers and friends, no placeholders or blanks.
export function presenceIds(conversations, friendIds = []) {
  const ids = new Set()
  const take = (id) => {
    if (typeof id !== 'string' || !id || /\s/.test(id) || /^(conv-|friend-|group-)/.test(id)) return
    ids.add(id)
  }
  for (const record of conversations) if (record.kind === 'c2c') take(record.userId)
  for (const id of friendIds) take(id)
  return [...ids]
}

// The conversation actions that ask first, wherever they are started (the row menu, the
// open conversation's header).
export const ACTION_CONFIRMS = Object.freeze({
  clear: { title: '清空聊天记录', message: '确定清空这个会话的聊天记录吗？', confirmText: '清空' },
  delete: { title: '删除会话', message: '确定删除这个会话吗？', confirmText: '删除' },
  unfollow: { title: '取消关注', message: '取消后将不再是互相关注，可随时重新关注。', confirmText: '取消关注' },
  'quit-group': { title: '退出群聊', message: '退出后将不再接收群消息。', confirmText: '退出' },
  'dismiss-group': { title: '解散群聊', message: '解散后将同步清理业务端群登记。', confirmText: '解散' },
})
