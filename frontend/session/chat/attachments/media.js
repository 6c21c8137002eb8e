/*
 * The browser's media steps behind two small seams: decoding and re-encoding pictures
 * (an image element and a canvas) and reading a video's metadata (a hidden video
 * element). Tests without a canvas or media stack replace the methods; the decisions
 * around them (what to re-encode, at what size) live beside the callers.
 */
import { JPEG_QUALITY, MAX_IMAGE_EDGE, VIDEO_METADATA_FAILED, VIDEO_METADATA_TIMEOUT } from './fileRules.js'
import { createPictureRedraw } from './pictureRedraw.js'

const naturalSize = (image) => ({ width: Number(image?.naturalWidth) || 0, height: Number(image?.naturalHeight) || 0 })

// The canvas size of a re-encoded picture: the longer edge at most MAX_IMAGE_EDGE, never
// enlarged, at least 1 x 1; null without a size.
export function jpegTargetSize(width, height) {
  if (!(width > 0) || !(height > 0)) return null
  const scale = Math.min(1, MAX_IMAGE_EDGE / Math.max(width, height))
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) }
}

// A picture file redrawn over `background` at its natural size as a JPEG blob, on the page
// through `codec` (decode, naturalSize, encodeJpeg, release); null when the picture has no
// size or the page cannot draw; rejects when it does not decode within `timeoutMs`.
export async function redrawOnPage(codec, file, { quality = JPEG_QUALITY, background = '#ffffff', timeoutMs }) {
  const url = URL.createObjectURL(file)
  try {
    const image = await codec.decode(url, timeoutMs)
    try {
      const { width, height } = codec.naturalSize(image)
      if (!(width > 0 && height > 0)) return null
      return await codec.encodeJpeg(image, { width, height, quality, background })
    } finally {
      codec.release(image)
    }
  } finally {
    URL.revokeObjectURL(url)
  }
}

let redrawQueue = null

export const imageCodec = {
  naturalSize,

  // redrawOnPage's result, worked out in a worker where the engine allows, a few pictures at
  // a time.
  redrawJpeg(file, options) {
    redrawQueue ??= createPictureRedraw({ onPage: (picture, given) => redrawOnPage(imageCodec, picture, given) })
    return redrawQueue.redraw(file, options)
  },

  // An image element loaded from `url` (natural size read from it); rejects on an error
  // or after `timeoutMs`.
  decode(url, timeoutMs) {
    return new Promise((resolve, reject) => {
      const image = new Image()
      image.decoding = 'async'
      const timer = setTimeout(() => finish(new Error('image decode timeout')), timeoutMs)
      const finish = (error) => {
        clearTimeout(timer)
        image.onload = null
        image.onerror = null
        if (error) reject(error)
        else resolve(image)
      }
      image.onload = () => finish(null)
      image.onerror = () => finish(new Error('image decode failed'))
      image.src = url
    })
  },

  release(image) {
    if (image && typeof image === 'object' && 'src' in image) image.src = ''
  },

  // The picture drawn over white at `width` x `height`, as a JPEG blob; null when the
  // page cannot draw or encode.
  async encodeJpeg(image, { width, height, quality = JPEG_QUALITY, background = '#ffffff' }) {
    if (typeof document === 'undefined') return null
    const canvas = document.createElement('canvas')
    canvas.width = width
    canvas.height = height
    const context = typeof canvas.getContext === 'function' ? canvas.getContext('2d') : null
    if (!context || typeof canvas.toBlob !== 'function') return null
    context.fillStyle = background
    context.fillRect(0, 0, width, height)
    context.drawImage(image, 0, 0, width, height)
    return new Promise((resolve) => canvas.toBlob((blob) => resolve(blob ?? null), 'image/jpeg', quality))
  },
}

export const videoProbe = {
  // {duration (seconds, may be NaN), width, height} from a hidden, muted, inline video
  // element; the element is removed whatever happens.
  loadMetadata(url, timeoutMs) {
    return new Promise((resolve, reject) => {
      const video = document.createElement('video')
      video.preload = 'metadata'
      video.muted = true
      video.playsInline = true
      video.setAttribute('playsinline', '')
      video.style.display = 'none'
      const timer = setTimeout(() => finish(new Error(VIDEO_METADATA_TIMEOUT)), timeoutMs)
      const finish = (error) => {
        clearTimeout(timer)
        video.onloadedmetadata = null
        video.onerror = null
        const found = { duration: Number(video.duration), width: Number(video.videoWidth) || 0, height: Number(video.videoHeight) || 0 }
        video.removeAttribute('src')
        video.remove()
        if (error) reject(error)
        else resolve(found)
      }
      video.onloadedmetadata = () => finish(null)
      video.onerror = () => finish(new Error(VIDEO_METADATA_FAILED))
      document.body.appendChild(video)
      video.src = url
    })
  },
}
