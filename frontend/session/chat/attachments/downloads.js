/*
 * Files from addresses: a download turned into a named, typed file object (favourites
 * re-sent, files saved from a message), the audio asset the voice send takes, and saving
 * a file where the user chooses through the shell's dialog.
 */
import { save as saveDialog, writeFile } from '../../../app/bridge/plugins.js'
import { shownFileName } from '../../../shared/format/fileNames.js'
import { createTrackedObjectUrl } from './objectUrls.js'

export const DOWNLOAD_URL_MISSING = '下载资源失败：地址缺失'

// Tried in this order: "video/mp4" is mp4, "audio/x-m4a" m4a.
const CONTENT_TYPE_EXTENSIONS = [
  [['jpeg'], 'jpg'],
  [['png'], 'png'],
  [['webp'], 'webp'],
  [['gif'], 'gif'],
  [['bmp'], 'bmp'],
  [['mp4'], 'mp4'],
  [['quicktime'], 'mov'],
  [['webm'], 'webm'],
  [['ogg'], 'ogg'],
  [['mpeg'], 'mp3'],
  [['aac', 'mp4a', 'x-m4a'], 'm4a'],
  [['wav'], 'wav'],
  [['pdf'], 'pdf'],
  [['json'], 'json'],
  [['zip'], 'zip'],
]

const NAME_TYPES = [
  ['.png', 'image/png'],
  ['.jpg', 'image/jpeg'],
  ['.jpeg', 'image/jpeg'],
  ['.webp', 'image/webp'],
  ['.gif', 'image/gif'],
  ['.bmp', 'image/bmp'],
  ['.mp4', 'video/mp4'],
  ['.mov', 'video/quicktime'],
  ['.webm', 'video/webm'],
  ['.ogg', 'audio/ogg'],
  ['.mp3', 'audio/mpeg'],
  ['.m4a', 'audio/mp4'],
  ['.wav', 'audio/wav'],
  ['.pdf', 'application/pdf'],
  ['.json', 'application/json'],
  ['.zip', 'application/zip'],
]

export function extensionOfContentType(contentType) {
  const value = String(contentType ?? '').toLowerCase()
  if (!value) return ''
  return CONTENT_TYPE_EXTENSIONS.find(([words]) => words.some((word) => value.includes(word)))?.[1] ?? ''
}

export function contentTypeOfName(name) {
  const lower = String(name ?? '').toLowerCase()
  return NAME_TYPES.find(([ending]) => lower.endsWith(ending))?.[1] ?? 'application/octet-stream'
}

const FORBIDDEN = /[\\/:*?"<>|]/g
const HAS_EXTENSION = /\.[A-Za-z0-9]+$/

function lastPathSegment(url) {
  let path
  try {
    path = new URL(url, globalThis.location?.href).pathname
  } catch {
    path = url.split(/[?#]/)[0]
  }
  const segment = path.slice(path.lastIndexOf('/') + 1)
  try {
    return decodeURIComponent(segment).trim()
  } catch {
    return segment.trim()
  }
}

/**
 * The resource at `url` as a file object. options: fileName (wins when given),
 * fallbackBaseName and fallbackExtension (for addresses that name nothing).
 */
export async function downloadUrlAsFile(url, options = {}, fetchImpl = globalThis.fetch) {
  const address = typeof url === 'string' ? url.trim() : ''
  if (!address) throw new Error(DOWNLOAD_URL_MISSING)
  const fallbackBase = String(options.fallbackBaseName ?? '').trim() || 'download'
  const fallbackExtension = String(options.fallbackExtension ?? '').trim() || 'dat'
  let response
  try {
    response = await fetchImpl(address)
  } catch {
    throw new Error('下载资源失败：网络异常')
  }
  if (!response.ok) throw new Error(`下载资源失败：${response.status}`)
  const blob = await response.blob()
  const contentType = String(response.headers?.get?.('content-type') ?? '')
    .split(';')[0]
    .trim()
  const given = shownFileName(String(options.fileName ?? ''))
  let name = (given || lastPathSegment(address) || `${fallbackBase}.${fallbackExtension}`).replace(FORBIDDEN, '_')
  if (!HAS_EXTENSION.test(name)) name = `${name}.${extensionOfContentType(contentType) || fallbackExtension}`
  const type = contentType || blob.type || contentTypeOfName(name)
  return new File([blob], name, { type })
}

const AUDIO_EXTENSIONS = {
  'audio/mp4': 'm4a',
  'audio/x-m4a': 'm4a',
  'audio/aac': 'm4a',
  'audio/mpeg': 'mp3',
  'audio/ogg': 'ogg',
  'audio/wav': 'wav',
  'audio/webm': 'webm',
}

// A voice asset of `file`: the SDK reads the duration (ms), size and local address off the
// file it uploads.
export function buildAudioAsset(file, durationSeconds) {
  const mimeType = (typeof file?.type === 'string' && file.type.trim()) || 'audio/mp4'
  const extension = AUDIO_EXTENSIONS[mimeType.toLowerCase()] ?? 'm4a'
  const seconds = Math.max(1, Math.round(Number(durationSeconds) || 0))
  const durationMs = seconds * 1000
  const localUrl = createTrackedObjectUrl(file)
  const fileName = (typeof file?.name === 'string' && file.name.trim()) || `voice-${Date.now()}.${extension}`
  Object.assign(file, { duration: durationMs, fileSize: Math.max(1, Number(file.size) || 0), uri: localUrl, tempFilePath: localUrl, fileName })
  return { file, fileName, fileSize: file.size, mimeType, extension, durationMs, durationSeconds: seconds, localUrl, sdkPayloadFile: file }
}

// Writes `file` where the user chooses; null when the dialog was cancelled.
export async function saveFileToDisk(file) {
  const answer = await saveDialog({ defaultPath: file?.name || undefined })
  const path = typeof answer === 'string' && answer.trim() !== '' ? answer : null
  if (!path) return null
  await writeFile(path, new Uint8Array(await file.arrayBuffer()))
  return path
}
