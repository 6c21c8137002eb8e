// What the chat accepts as an attachment: the limits, the name rules and the MIME types
// by extension, one table per kind.

import { shownFileName } from '../../../shared/format/fileNames.js'

export const FILE_PICKER_ACCEPT = '*/*'
export const MAX_FILE_SIZE_BYTES = 100 * 1024 * 1024
export const IMAGE_PICKER_ACCEPT = '.png,.jpg,.jpeg,.webp,.gif,.bmp,.heic,.heif,image/*'
export const ALLOWED_IMAGE_EXTENSIONS = Object.freeze(['png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp'])
export const IMAGE_METADATA_TIMEOUT_MS = 12000
// Larger pictures (not GIF) are re-encoded as JPEG.
export const MAX_IMAGE_BYTES = 20 * 1024 * 1024
export const MAX_IMAGE_EDGE = 2560
export const JPEG_QUALITY = 0.85
export const VIDEO_PICKER_ACCEPT = '.mp4,.mov,.m4v,.webm,.ogv,.avi,.mkv,video/*'
export const ALLOWED_VIDEO_EXTENSIONS = Object.freeze(['mp4', 'mov', 'm4v', 'webm', 'ogv', 'avi', 'mkv'])
// Videos sent as video messages; other videos go as files.
export const VIDEO_MESSAGE_EXTENSIONS = Object.freeze(['mp4', 'mov', 'm4v'])
export const VIDEO_MESSAGE_MIME_TYPES = Object.freeze(['video/mp4', 'video/quicktime', 'video/x-m4v'])
export const VIDEO_METADATA_TIMEOUT_MS = 12000
// An object URL younger than this is never released.
export const RELEASE_GRACE_MS = 120000

export const FILE_EMPTY = '文件为空，无法发送'
export const FILE_TOO_LARGE = '文件超过 100MB，暂不支持发送'
export const NOT_AN_IMAGE = '请选择图片文件'
export const IMAGE_BROKEN = '图片文件异常，请重试'
export const IMAGE_UNSUPPORTED = '暂不支持该图片格式，请换一张再发'
export const NOT_A_VIDEO = '请选择视频文件'
export const VIDEO_METADATA_FAILED = 'wait loadedmetadata failed'
export const VIDEO_METADATA_TIMEOUT = 'wait loadedmetadata timeout'

const FORBIDDEN_NAME_CHARS = /[\\/:*?"<>|]/g

// As shownFileName shows it, forbidden characters as "_", an empty name as `emptyName`.
export function cleanFileName(name, emptyName) {
  const trimmed = shownFileName(name)
  return (trimmed || emptyName).replace(FORBIDDEN_NAME_CHARS, '_')
}

export const fallbackFileName = (now) => `file-${now}`
export const fallbackImageName = (now) => `image-${now}.png`
export const fallbackVideoName = (now) => `video-${now}.mp4`

// The part after the last dot, lower-cased; none when the dot is first or last.
export function extensionOf(name) {
  const value = typeof name === 'string' ? name : ''
  const dot = value.lastIndexOf('.')
  if (dot <= 0 || dot === value.length - 1) return ''
  return value.slice(dot + 1).toLowerCase()
}

// The name without its extension (the whole name when it has none).
export function baseNameOf(name) {
  const extension = extensionOf(name)
  return extension ? name.slice(0, name.length - extension.length - 1) : name
}

// The last segment of a dialog path.
export function baseNameOfPath(path) {
  const value = typeof path === 'string' ? path : ''
  return value.slice(Math.max(value.lastIndexOf('\\'), value.lastIndexOf('/')) + 1)
}

const FILE_MIME = { txt: 'text/plain', pdf: 'application/pdf', json: 'application/json', zip: 'application/zip' }
const IMAGE_MIME = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
  bmp: 'image/bmp',
  heic: 'image/heic',
  heif: 'image/heif',
}
const VIDEO_MIME = {
  mp4: 'video/mp4',
  mov: 'video/quicktime',
  m4v: 'video/x-m4v',
  webm: 'video/webm',
  ogv: 'video/ogg',
  avi: 'video/x-msvideo',
  mkv: 'video/x-matroska',
}
const PASTED_IMAGE_EXTENSION = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/webp': 'webp', 'image/gif': 'gif', 'image/bmp': 'bmp' }

export const fileMimeOf = (name) => FILE_MIME[extensionOf(name)] ?? 'application/octet-stream'
export const imageMimeOf = (name) => IMAGE_MIME[extensionOf(name)] ?? 'image/png'
export const videoMimeOf = (name) => VIDEO_MIME[extensionOf(name)] ?? 'video/mp4'
export const pastedImageExtensionOf = (mimeType) => PASTED_IMAGE_EXTENSION[String(mimeType ?? '').toLowerCase()] ?? ''
