// Pictures before an upload: the smaller of a picture and its JPEG redraw, and the size
// text the upload errors show. Used by the chat composer, the community and the provider
// desk alike.
import { imageCodec, redrawOnPage } from '../../session/chat/attachments/index.js'

export const PICTURE_QUALITY = 0.88
const REDRAWN = new Set(['image/jpeg', 'image/png', 'image/webp', 'image/bmp'])

// "<x.x>MB" style sizes: one decimal below 100 units.
export function pictureSizeText(bytes) {
  const units = ['B', 'KB', 'MB', 'GB']
  let value = Math.max(0, Number(bytes) || 0)
  let unit = 0
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024
    unit += 1
  }
  return `${value < 100 && unit > 0 ? value.toFixed(1) : Math.round(value)}${units[unit]}`
}

// The smaller of the picture and its JPEG redraw over white. A codec without its own
// redrawJpeg is used on the page. `onPreview(blob)` hears of a small copy `previewWidth`
// wide when the redraw makes one.
export async function compressPicture(file, codec = imageCodec, { previewWidth = 0, onPreview } = {}) {
  if (!REDRAWN.has(String(file?.type).toLowerCase())) return file
  const options = { quality: PICTURE_QUALITY, background: '#ffffff', timeoutMs: 12000, previewWidth, onPreview }
  try {
    const blob = codec.redrawJpeg ? await codec.redrawJpeg(file, options) : await redrawOnPage(codec, file, options)
    if (!blob || !(blob.size > 0) || blob.size >= file.size) return file
    return new File([blob], `${(file.name || 'image').replace(/\.[^.]*$/, '')}.jpg`, { type: 'image/jpeg' })
  } catch {
    return file
  }
}
