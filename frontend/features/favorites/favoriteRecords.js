// What a message favourite reads as: its record from the server's fields, the type and
// copy-state labels, the summary, the sender's name, the time, the copy text and the
// voice bars.
import { isPlainObject } from '../../api/payload.js'
import { shownFileName } from '../../shared/format/fileNames.js'
import { webAddress } from '../../shared/format/webAddress.js'
import { text } from '../../api/envelope.js'

const number = (value) => {
  const parsed = Number(value)
  return Number.isFinite(parsed) ? parsed : 0
}

export const ElemType = Object.freeze({ text: 1, image: 3, voice: 4, video: 5, file: 6, location: 7 })
const TYPE_LABELS = { 1: '文本', 3: '图片', 4: '语音', 5: '视频', 6: '文件', 7: '位置' }
const MEDIA_TYPES = new Set([3, 4, 5, 6])

// The filter chips: label, the element type asked for, the counts' key.
export const FAVORITE_FILTERS = Object.freeze([
  { id: 'all', label: '全部', elemType: null, countKey: 'total' },
  { id: 'text', label: '文本', elemType: 1, countKey: 'text' },
  { id: 'image', label: '图片', elemType: 3, countKey: 'image' },
  { id: 'video', label: '视频', elemType: 5, countKey: 'video' },
  { id: 'file', label: '文件', elemType: 6, countKey: 'file' },
])

// A creation time given as seconds, milliseconds or a date text.
function createdAt(value) {
  if (typeof value === 'number' && Number.isFinite(value) && value > 0) return value < 1e12 ? value * 1000 : value
  const raw = text(value)
  if (!raw) return 0
  if (/^\d+$/.test(raw)) return createdAt(Number(raw))
  const parsed = Date.parse(raw.replace(' ', 'T'))
  return Number.isFinite(parsed) ? parsed : 0
}

export function favoriteRecord(raw) {
  const source = isPlainObject(raw) ? raw : {}
  const elemType = number(source.elemType)
  // A file's name (and the summary that repeats it) as a name is shown: no direction overrides.
  const fileName = shownFileName(text(source.fileName))
  return {
    id: text(source.id),
    conversationId: text(source.conversationId),
    msgKey: text(source.msgKey),
    elemType,
    fromUserId: text(source.fromUserId),
    fromName: text(source.fromName),
    fromAvatar: text(source.fromAvatar),
    msgTime: number(source.msgTime),
    title: text(source.title),
    summary: elemType === ElemType.file ? shownFileName(text(source.summary)) : text(source.summary),
    textContent: typeof source.textContent === 'string' ? source.textContent : '',
    latitude: number(source.latitude),
    longitude: number(source.longitude),
    locationDesc: text(source.locationDesc),
    duration: number(source.duration),
    fileName,
    fileSize: number(source.fileSize),
    originMediaUrl: text(source.originMediaUrl),
    originCoverUrl: text(source.originCoverUrl),
    mediaOssId: text(source.mediaOssId),
    mediaUrl: text(source.mediaUrl),
    coverOssId: text(source.coverOssId),
    coverUrl: text(source.coverUrl),
    transferStatus: text(source.transferStatus),
    transferFailReason: text(source.transferFailReason),
    createdAt: createdAt(source.createTime ?? source.createdAt),
  }
}

export function favoriteCounts(raw) {
  const source = isPlainObject(raw) ? raw : {}
  const count = (key) => Math.max(0, Math.trunc(number(source[key])))
  return { total: count('total'), text: count('text'), image: count('image'), video: count('video'), file: count('file') }
}

export const typeLabel = (elemType) => TYPE_LABELS[elemType] ?? '消息'
export const isMediaFavorite = (favorite) => MEDIA_TYPES.has(favorite.elemType)
export const copyFailed = (favorite) => isMediaFavorite(favorite) && favorite.transferStatus === '2'

// "转存中", "转存失败" or "已转存" for media; '' for the rest.
export function copyStateLabel(favorite) {
  if (!isMediaFavorite(favorite)) return ''
  if (favorite.transferStatus === '0') return '转存中'
  return favorite.transferStatus === '2' ? '转存失败' : '已转存'
}

const seconds = (favorite) => Math.max(0, Math.round(favorite.duration))

export function favoriteSummary(favorite) {
  if (favorite.summary) return favorite.summary
  switch (favorite.elemType) {
    case 1:
      return text(favorite.textContent) || '文本'
    case 3:
      return '图片'
    case 4:
      return `语音 ${seconds(favorite)}″`
    case 5:
      return `视频 ${seconds(favorite)}s`
    case 6:
      return favorite.fileName || '文件'
    case 7:
      return favorite.locationDesc || '位置'
    default:
      return '消息'
  }
}

// The line under the summary: the file name, the place or the failure reason.
export function favoriteNote(favorite) {
  if (copyFailed(favorite) && favorite.transferFailReason) return favorite.transferFailReason
  if (favorite.elemType === 6) return favorite.fileName
  if (favorite.elemType === 7) return favorite.locationDesc
  return ''
}

// The sender's name: the chat service's nick, the name kept with the favourite, the id.
export const senderName = (favorite, nick = '') => text(nick) || favorite.fromName || favorite.fromUserId || '未知用户'
export const senderInitial = (name) => [...text(name)][0] ?? 'U'

const two = (value) => String(value).padStart(2, '0')

// "MM-DD HH:mm" this year, else "YYYY-MM-DD HH:mm"; '' without a time.
export function favoriteTime(ms, now = Date.now()) {
  if (!ms) return ''
  const at = new Date(ms)
  const clock = `${two(at.getHours())}:${two(at.getMinutes())}`
  const day = `${two(at.getMonth() + 1)}-${two(at.getDate())}`
  return at.getFullYear() === new Date(now).getFullYear() ? `${day} ${clock}` : `${at.getFullYear()}-${day} ${clock}`
}
// The message's own time, else when it was kept.
export const shownTime = (favorite, now) => favoriteTime(favorite.msgTime ? favorite.msgTime * 1000 : favorite.createdAt, now)

// { value, empty }: what "复制" writes, or the line shown when there is nothing.
export function copyText(favorite) {
  const pick = (...values) => values.map(text).find(Boolean) ?? ''
  switch (favorite.elemType) {
    case 1:
      return pick(favorite.textContent, favorite.summary) || '该收藏没有可展示的文本内容'
    case 7:
      return pick(favorite.locationDesc, favorite.summary) || '位置收藏'
    case 6:
      return pick(favorite.fileName, favorite.summary) || '文件收藏'
    default:
      return ''
  }
}

export const mediaAddress = (favorite) => webAddress(favorite.mediaUrl) || webAddress(favorite.originMediaUrl)
export const posterAddress = (favorite) => webAddress(favorite.coverUrl) || webAddress(favorite.originCoverUrl) || mediaAddress(favorite)

const BAR_HEIGHTS = [5, 10, 14, 18, 12, 16, 9]
// A voice's bars: one more per five seconds, between 9 and 19.
export function voiceBars(durationSeconds) {
  const count = Math.min(19, Math.max(9, 9 + Math.ceil(Math.max(0, number(durationSeconds)) / 5)))
  return Array.from({ length: count }, (_, index) => BAR_HEIGHTS[index % BAR_HEIGHTS.length])
}
