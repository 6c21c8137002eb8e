/*
 * Turning what the user picks (through the shell's file dialog) or pastes into prepared
 * attachments for the send operations: checked against the chat limits, cleanly named,
 * typed, and for pictures and videos measured, with a tracked local preview URL. Every
 * refusal is an Error with the text to show; a cancelled dialog answers null.
 */
import { open as openDialog, readFile, stat } from '../../../app/bridge/plugins.js'
import {
  ALLOWED_IMAGE_EXTENSIONS,
  ALLOWED_VIDEO_EXTENSIONS,
  FILE_EMPTY,
  FILE_TOO_LARGE,
  IMAGE_BROKEN,
  IMAGE_METADATA_TIMEOUT_MS,
  IMAGE_UNSUPPORTED,
  JPEG_QUALITY,
  MAX_FILE_SIZE_BYTES,
  MAX_IMAGE_BYTES,
  NOT_AN_IMAGE,
  NOT_A_VIDEO,
  VIDEO_MESSAGE_EXTENSIONS,
  VIDEO_MESSAGE_MIME_TYPES,
  VIDEO_METADATA_TIMEOUT_MS,
  baseNameOf,
  baseNameOfPath,
  cleanFileName,
  extensionOf,
  fallbackFileName,
  fallbackImageName,
  fallbackVideoName,
  fileMimeOf,
  imageMimeOf,
  pastedImageExtensionOf,
  videoMimeOf,
} from './fileRules.js'
import { imageCodec, jpegTargetSize, videoProbe } from './media.js'
import { createTrackedObjectUrl, releaseObjectUrl, trackObjectUrl } from './objectUrls.js'

const typeOf = (file) => (typeof file?.type === 'string' ? file.type.trim() : '')
const nameOf = (file) => (typeof file?.name === 'string' ? file.name : '')
const noop = () => {}

// The same bytes under `name` and `type`, wrapped again only when either differs.
function rewrap(file, name, type) {
  if (nameOf(file) === name && typeOf(file) === type) return file
  return new File([file], name, { type, lastModified: file.lastModified })
}

// The dialog's answer as one path: a list gives its first entry, a blank answer is a cancel.
function pickedPath(answer) {
  const path = Array.isArray(answer) ? answer[0] : answer
  return typeof path === 'string' && path.trim() !== '' ? path : null
}

async function readPicked(path, name, type) {
  return new File([await readFile(path)], name, { type })
}

const dialogSource = (file, sourcePath) => ({ file, sourcePath, inputElement: null, dispose: noop })

// ---- files ----

export function validatePickedFile(file) {
  const size = Number(file?.size)
  if (!(size > 0)) throw new Error(FILE_EMPTY)
  if (size > MAX_FILE_SIZE_BYTES) throw new Error(FILE_TOO_LARGE)
}

export async function pickFileMessageSource() {
  const path = pickedPath(await openDialog({ directory: false, multiple: false }))
  if (!path) return null
  const name = cleanFileName(baseNameOfPath(path), fallbackFileName(Date.now()))
  // A file past the limit is refused before its bytes cross the bridge; without a size
  // the read below decides.
  const info = await stat(path).catch(() => null)
  if (Number(info?.size) > MAX_FILE_SIZE_BYTES) throw new Error(FILE_TOO_LARGE)
  const file = await readPicked(path, name, fileMimeOf(name))
  validatePickedFile(file)
  return dialogSource(file, path)
}

export function prepareFileMessageAsset(source) {
  const picked = source?.file
  const fileName = cleanFileName(nameOf(picked), fallbackFileName(Date.now()))
  const mimeType = typeOf(picked) || fileMimeOf(fileName)
  const file = rewrap(picked, fileName, mimeType)
  return { file, fileName, fileSize: file.size, mimeType, extension: extensionOf(fileName), sourcePath: source?.sourcePath ?? '' }
}

// ---- pictures ----

export function isAcceptableImageFile(file) {
  if (!file) return false
  return (
    typeOf(file).toLowerCase().startsWith('image/') ||
    ALLOWED_IMAGE_EXTENSIONS.includes(extensionOf(cleanFileName(nameOf(file), fallbackImageName(Date.now()))))
  )
}

export function isSendableImageFile(file) {
  if (!isAcceptableImageFile(file)) return false
  const extension = extensionOf(cleanFileName(nameOf(file), fallbackImageName(Date.now()))) || pastedImageExtensionOf(typeOf(file))
  return ALLOWED_IMAGE_EXTENSIONS.includes(extension)
}

export async function pickImageMessageSource() {
  const answer = await openDialog({ directory: false, multiple: false, filters: [{ name: 'Image', extensions: [...ALLOWED_IMAGE_EXTENSIONS] }] })
  const path = pickedPath(answer)
  if (!path) return null
  const name = cleanFileName(baseNameOfPath(path), fallbackImageName(Date.now()))
  if (!ALLOWED_IMAGE_EXTENSIONS.includes(extensionOf(name))) throw new Error(NOT_AN_IMAGE)
  const source = dialogSource(await readPicked(path, name, imageMimeOf(name)), path)
  if (!isAcceptableImageFile(source.file)) {
    source.dispose()
    throw new Error(NOT_AN_IMAGE)
  }
  return source
}

// A pasted or dropped picture, named "<base>.<extension>"; a pasted "image" or a nameless
// one becomes "paste-<ms>-<n>" so several from one paste stay apart.
export function imageSourceFromFile(file, index = 0) {
  const name = cleanFileName(nameOf(file), '')
  const extension = extensionOf(name) || pastedImageExtensionOf(typeOf(file)) || 'png'
  let base = extensionOf(name) ? baseNameOf(name) : name
  if (!base.trim() || base.trim().toLowerCase() === 'image') base = `paste-${Date.now()}-${Number(index) + 1}`
  const renamed = rewrap(file, `${base}.${extension}`, typeOf(file) || imageMimeOf(`x.${extension}`))
  return { file: renamed, sourcePath: '', inputElement: null, dispose: noop }
}

// The picture drawn again as a JPEG of at most MAX_IMAGE_EDGE on its longer side over
// white; null when it has no size or cannot be encoded.
export async function compressImageToJpeg(image, fileName) {
  const { width, height } = imageCodec.naturalSize(image)
  const size = jpegTargetSize(width, height)
  if (!size) return null
  let blob
  try {
    blob = await imageCodec.encodeJpeg(image, { ...size, quality: JPEG_QUALITY, background: '#ffffff' })
  } catch {
    return null
  }
  if (!blob || !(blob.size > 0)) return null
  const base = baseNameOf(typeof fileName === 'string' ? fileName.trim() : '') || `image-${Date.now()}`
  return new File([blob], `${base}.jpg`, { type: 'image/jpeg' })
}

async function decodeOrNull(file) {
  const url = URL.createObjectURL(file)
  try {
    return { url, image: await imageCodec.decode(url, IMAGE_METADATA_TIMEOUT_MS) }
  } catch {
    releaseObjectUrl(url)
    return null
  }
}

export async function prepareImageMessageAsset(source) {
  const picked = source?.file
  if (!(Number(picked?.size) > 0)) throw new Error(IMAGE_BROKEN)
  let fileName = cleanFileName(nameOf(picked), fallbackImageName(Date.now()))
  let mimeType = typeOf(picked) || imageMimeOf(fileName)
  let file = rewrap(picked, fileName, mimeType)
  let sourcePath = source?.sourcePath ?? ''
  let decoded = await decodeOrNull(file)
  if (!decoded) throw new Error(IMAGE_UNSUPPORTED)
  try {
    if (file.size > MAX_IMAGE_BYTES && mimeType.toLowerCase() !== 'image/gif') {
      const jpeg = await compressImageToJpeg(decoded.image, fileName)
      const redecoded = jpeg ? await decodeOrNull(jpeg) : null
      if (redecoded) {
        imageCodec.release(decoded.image)
        releaseObjectUrl(decoded.url)
        decoded = redecoded
        file = jpeg
        fileName = jpeg.name
        mimeType = jpeg.type
        sourcePath = ''
      }
    }
    const { width, height } = imageCodec.naturalSize(decoded.image)
    return {
      file,
      fileName,
      fileSize: file.size,
      mimeType,
      extension: extensionOf(fileName),
      sourcePath,
      imageWidth: width,
      imageHeight: height,
      localImageUrl: trackObjectUrl(decoded.url),
    }
  } finally {
    imageCodec.release(decoded.image)
  }
}

// ---- videos ----

export function isAcceptableVideoFile(file) {
  if (!file) return false
  return typeOf(file).toLowerCase().startsWith('video/') || ALLOWED_VIDEO_EXTENSIONS.includes(extensionOf(cleanFileName(nameOf(file), '')))
}

export function isVideoMessageFile(file) {
  if (!file) return false
  const extension = extensionOf(cleanFileName(nameOf(file), ''))
  if (extension) return VIDEO_MESSAGE_EXTENSIONS.includes(extension)
  return VIDEO_MESSAGE_MIME_TYPES.includes(typeOf(file).toLowerCase())
}

export async function pickVideoMessageSource() {
  const answer = await openDialog({ directory: false, multiple: false, filters: [{ name: 'Video', extensions: [...ALLOWED_VIDEO_EXTENSIONS] }] })
  const path = pickedPath(answer)
  if (!path) return null
  const name = cleanFileName(baseNameOfPath(path), fallbackVideoName(Date.now()))
  if (!ALLOWED_VIDEO_EXTENSIONS.includes(extensionOf(name))) throw new Error(NOT_A_VIDEO)
  const file = await readPicked(path, name, videoMimeOf(name))
  if (!isAcceptableVideoFile(file)) throw new Error(NOT_A_VIDEO)
  return { file, sourcePath: path }
}

export async function prepareVideoMessageAsset(source) {
  const picked = source?.file
  const fileName = cleanFileName(nameOf(picked), fallbackVideoName(Date.now()))
  const mimeType = typeOf(picked) || videoMimeOf(fileName)
  const file = rewrap(picked, fileName, mimeType)
  const localVideoUrl = createTrackedObjectUrl(file)
  const meta = await videoProbe.loadMetadata(localVideoUrl, VIDEO_METADATA_TIMEOUT_MS)
  const duration = Number(meta?.duration)
  const videoWidth = Number(meta?.width) > 0 ? Math.floor(meta.width) : 0
  const videoHeight = Number(meta?.height) > 0 ? Math.floor(meta.height) : 0
  // An empty poster: the service makes none and the bubble draws its own.
  const snapshotFile = new File([], `${baseNameOf(fileName) || 'video-poster'}.jpg`, { type: 'image/jpeg' })
  return {
    file,
    fileName,
    fileSize: file.size,
    mimeType,
    extension: extensionOf(fileName),
    sourcePath: source?.sourcePath ?? '',
    durationSeconds: Number.isFinite(duration) ? Math.max(1, Math.round(duration)) : 1,
    videoWidth,
    videoHeight,
    snapshotFile,
    snapshotUrl: '',
    snapshotWidth: videoWidth,
    snapshotHeight: videoHeight,
    localVideoUrl,
  }
}
