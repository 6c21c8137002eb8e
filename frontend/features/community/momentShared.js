// What every view of moments shares: opening an author, relative time, the shared card
// of a moment, the restriction lines, a game's colour and opening a moment's medium.
import { OPEN_COMMUNITY_EVENT, OPEN_COMMUNITY_USER_PROFILE_EVENT, raisePageEvent } from '../../app/events.js'
import { StorageKeys, storage } from '../../app/storage.js'
import { isPlainObject } from '../../api/payload.js'
import { mediaPreview } from '../../shared/media/mediaPreview.js'
import { text } from '../../api/envelope.js'

const cut = (value, limit) => {
  const points = [...value]
  return points.length > limit ? `${points.slice(0, limit).join('')}…` : value
}

export function cachedUser(read = () => storage.get(StorageKeys.userInfoCache)) {
  try {
    const record = JSON.parse(read() ?? '')
    return isPlainObject(record) ? record : null
  } catch {
    return null
  }
}

// "self" (the signed-in user's own page opens), "other" (the profile card opens) or "".
export function openMomentAuthor({ userId, userPublicId, anchorEl } = {}, { user = cachedUser(), raise = raisePageEvent } = {}) {
  const id = text(userId)
  if (!id) return ''
  const self = user && ((text(userPublicId) && text(user.username) === text(userPublicId)) || text(user.id) === id)
  if (self) {
    raise(OPEN_COMMUNITY_EVENT, { kind: 'mine' })
    return 'self'
  }
  raise(OPEN_COMMUNITY_USER_PROFILE_EVENT, { userId: id, anchorEl: anchorEl ?? null })
  return 'other'
}

export function relativeTime(date, now = Date.now()) {
  const ms = date instanceof Date ? date.getTime() : typeof date === 'number' ? date : NaN
  if (!Number.isFinite(ms)) return ''
  const seconds = Math.floor((now - ms) / 1000)
  if (seconds < 60) return '刚刚'
  if (seconds < 3600) return `${Math.floor(seconds / 60)} 分钟前`
  if (seconds < 86400) return `${Math.floor(seconds / 3600)} 小时前`
  if (seconds < 7 * 86400) return `${Math.floor(seconds / 86400)} 天前`
  const day = new Date(ms)
  const md = `${day.getMonth() + 1}月${day.getDate()}日`
  return day.getFullYear() === new Date(now).getFullYear() ? md : `${day.getFullYear()}年${md}`
}

// Six hex digits of a theme colour ("#", "0x" and an alpha pair dropped), else "".
export function gameHex(colour) {
  const raw = text(colour).replace(/^#|^0x/i, '')
  if (/^[0-9a-f]{6}$/i.test(raw)) return raw.toLowerCase()
  if (/^[0-9a-f]{8}$/i.test(raw)) return raw.slice(2).toLowerCase()
  return ''
}
export const gameColour = (game) => `#${gameHex(game?.themeColor) || '735aff'}`

// The "zq_moment" card of a shared moment: { payload, description }.
export function momentCard(moment, game = null) {
  const data = { momentId: text(moment?.id) }
  const put = (key, value) => {
    if (value !== '' && value !== null && value !== undefined) data[key] = value
  }
  const content = text(moment?.content)
  const author = text(moment?.userName)
  const first = moment?.media?.[0]
  const mediaCount = moment?.mediaCount > 0 ? moment.mediaCount : (moment?.media?.length ?? 0)
  put('authorName', author)
  put('authorAvatar', text(moment?.userAvatarUrl))
  put('authorPublicId', text(moment?.userPublicId))
  put('content', content ? cut(content, 80) : '')
  put('mediaKind', text(moment?.mediaKind))
  put('coverUrl', first ? text(first.coverUrl) || text(first.url) : '')
  if (mediaCount > 0) data.mediaCount = mediaCount
  put('locationName', text(moment?.locationName))
  if (moment?.createTime instanceof Date) data.createdAt = Math.floor(moment.createTime.getTime() / 1000)
  put('gameId', text(game?.id) || text(moment?.gameId))
  put('gameName', text(game?.label))
  put('gameIconUrl', text(game?.iconUrl))
  const hex = text(game?.themeColor).replace(/^#/, '')
  const argb = (/^[0-9a-f]{6}$/i.test(hex) ? `FF${hex}` : hex).toLowerCase()
  if (/^[0-9a-f]{8}$/.test(argb)) data.gameThemeColor = argb
  const short = content ? cut(content, 24) : ''
  const description = short ? (author ? `[社区动态] ${author}：${short}` : `[社区动态] ${short}`) : author ? `[社区动态] ${author}` : '[社区动态]'
  return { payload: { type: 'zq_moment', ver: 1, data }, description }
}

const two = (value) => String(value).padStart(2, '0')

export function restrictionLines(privilege) {
  const items = privilege?.restricted ? (privilege.items ?? []) : []
  if (!items.length) return []
  const labels = items.map((item) => text(item.label)).filter(Boolean)
  const lines = [`受限操作：${labels.length ? labels.join('、') : '社区互动'}`]
  const reason = items.map((item) => text(item.reason)).find(Boolean)
  if (reason) lines.push(`限制理由：${reason}`)
  if (items.some((item) => !(item.expireTime instanceof Date))) lines.push('限制期限：永久')
  else {
    const latest = new Date(Math.max(...items.map((item) => item.expireTime.getTime())))
    lines.push(`解除时间：${latest.getFullYear()}-${two(latest.getMonth() + 1)}-${two(latest.getDate())} ${two(latest.getHours())}:${two(latest.getMinutes())}`)
  }
  lines.push('账号其他功能不受影响')
  return lines
}

// A video opens the video preview; a picture the gallery of the moment's pictures.
export function openMomentMedia(moment, index, preview = mediaPreview) {
  const media = moment?.media ?? []
  const item = media[index]
  if (!item) return
  if (item.kind === 'video') {
    preview.openVideoPreview({ src: item.url, poster: item.coverUrl, title: '视频' })
    return
  }
  const pictures = media.filter((medium) => medium.kind !== 'video')
  preview.openImageGallery({ items: pictures.map((medium) => ({ src: medium.url, title: '' })), index: pictures.indexOf(item) })
}
