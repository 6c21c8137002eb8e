// File names and sizes as the bubbles and the download flow show and save them.
import { text } from '../../../session/readers.js'
import { sanitizeDownloadFileName, shownFileName } from '../../../shared/format/fileNames.js'
import { isHttpUrl } from '../../../api/envelope.js'

export { sanitizeDownloadFileName, shownFileName }

const NAMED_EXTENSION = /\.([A-Za-z0-9]{2,6})$/
const GENERIC_TITLES = new Set(['', '视频', '图片', '视频预览'])

// The save dialog's filter of a name's extension (1 to 8 letters or digits), else null.
export function saveDialogFilter(name) {
  const match = /\.([A-Za-z0-9]{1,8})$/.exec(text(name))
  return match ? { name: match[1].toUpperCase(), extensions: [match[1]] } : null
}

function pathOf(address) {
  try {
    return new URL(address).pathname
  } catch {
    return ''
  }
}

function lastSegment(address) {
  const path = pathOf(address)
  const segment = path.slice(path.lastIndexOf('/') + 1)
  try {
    return decodeURIComponent(segment)
  } catch {
    return segment
  }
}

const pad = (value) => String(value).padStart(2, '0')
const stamp = (date) =>
  `${date.getFullYear()}${pad(date.getMonth() + 1)}${pad(date.getDate())}_${pad(date.getHours())}${pad(date.getMinutes())}${pad(date.getSeconds())}`

/**
 * The name "另存为" offers for a previewed picture or video: the title when it names a
 * file, else the title with the address's extension, else the address's own file name,
 * else "图片_<date>_<time>.jpg" / "视频_<date>_<time>.mp4".
 */
export function previewSaveFileName({ title, src, kind = 'image', now = new Date() }) {
  const name = shownFileName(text(title))
  if (NAMED_EXTENSION.test(name)) return name
  const segment = lastSegment(src)
  const fallbackExtension = kind === 'video' ? '.mp4' : '.jpg'
  const extension = NAMED_EXTENSION.exec(segment)?.[0] ?? fallbackExtension
  if (!GENERIC_TITLES.has(name)) return `${name}${extension}`
  if (isHttpUrl(src) && NAMED_EXTENSION.test(segment)) return segment
  return `${kind === 'video' ? '视频' : '图片'}_${stamp(now)}${extension}`
}

// Built-in provider covers are the app's own pictures, not the user's to save.
export const isBuiltInCover = (src) => /^\/provider_covers\/[^/]+\.svg$/.test(pathOf(text(src)) || text(src))

const UNITS = [
  [1024 ** 3, 'GB'],
  [1024 ** 2, 'MB'],
  [1024, 'KB'],
]

// "", "<n> B", "<x> KB", "<x> MB" (no decimals from 10 up) or "<x.y> GB".
export function formatFileSize(bytes) {
  const size = Number(bytes)
  if (!Number.isFinite(size) || size <= 0) return ''
  if (size < 1024) return `${Math.round(size)} B`
  const [unit, label] = UNITS.find(([limit]) => size >= limit)
  const value = size / unit
  if (label === 'GB') return `${value.toFixed(1)} GB`
  return `${value >= 10 ? Math.round(value) : value.toFixed(1)} ${label}`
}

// Each colour carries the white extension label at 4.5:1.
const ICON_COLOURS = [
  [['pdf'], '#B91C1C'],
  [['doc', 'docx'], '#1D4ED8'],
  [['ppt', 'pptx'], '#C2410C'],
  [['xls', 'xlsx', 'csv'], '#15803D'],
  [['zip', 'rar', '7z', 'tar', 'gz'], '#B45309'],
  [['psd', 'ai', 'sketch'], '#7E22CE'],
  [['mp3', 'aac', 'wav', 'm4a'], '#0369A1'],
  [['mp4', 'mov', 'mkv'], '#6D28D9'],
  [['png', 'jpg', 'jpeg', 'gif', 'webp'], '#0F766E'],
  [['json', 'xml', 'yaml', 'yml'], '#475569'],
]

export function fileExtension(name) {
  const match = /\.([^.\\/]+)$/.exec(text(name))
  return match ? match[1].toLowerCase() : ''
}

export function fileIconColour(name) {
  const extension = fileExtension(name)
  return ICON_COLOURS.find(([extensions]) => extensions.includes(extension))?.[1] ?? '#4B5563'
}
