// Pictures of a personal quick phrase: made smaller where a JPEG redraw helps, checked
// against 5 MiB, and uploaded with progress.
import { uploadRepository as defaultUploads } from '../../../api/http.js'
import { imageCodec, redrawOnPage } from '../../../session/chat/attachments/index.js'

export const PHRASE_IMAGE_MAX_BYTES = 5 * 1024 * 1024
export const PHRASE_IMAGE_QUALITY = 0.88
const REDRAWN = new Set(['image/jpeg', 'image/png', 'image/webp', 'image/bmp'])
export const BAD_RESOURCE_ID = '上传返回的资源编号无效，请重新上传'

// "<x.x>MB" style sizes: one decimal below 100 units.
export function phraseImageSize(bytes) {
  const units = ['B', 'KB', 'MB', 'GB']
  let value = Math.max(0, Number(bytes) || 0)
  let unit = 0
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024
    unit += 1
  }
  return `${value < 100 && unit > 0 ? value.toFixed(1) : Math.round(value)}${units[unit]}`
}

export const tooManyImagesText = (max, kept) => (kept > 0 ? `每条快捷语最多 ${max} 张图片，已保留前 ${kept} 张` : `每条快捷语最多 ${max} 张图片`)

// The smaller of the picture and its JPEG redraw over white. A codec without its own
// redrawJpeg is used on the page. `onPreview(blob)` hears of a small copy `previewWidth`
// wide when the redraw makes one.
export async function compressPhraseImage(file, codec = imageCodec, { previewWidth = 0, onPreview } = {}) {
  if (!REDRAWN.has(String(file?.type).toLowerCase())) return file
  const options = { quality: PHRASE_IMAGE_QUALITY, background: '#ffffff', timeoutMs: 12000, previewWidth, onPreview }
  try {
    const blob = codec.redrawJpeg ? await codec.redrawJpeg(file, options) : await redrawOnPage(codec, file, options)
    if (!blob || !(blob.size > 0) || blob.size >= file.size) return file
    return new File([blob], `${(file.name || 'image').replace(/\.[^.]*$/, '')}.jpg`, { type: 'image/jpeg' })
  } catch {
    return file
  }
}

// Checks and uploads one picture; answers { ossId, url } or throws the text to show.
export async function uploadPhraseImage(file, { onProgress, uploads = defaultUploads, compress = compressPhraseImage } = {}) {
  const ready = await compress(file)
  if (ready.size > PHRASE_IMAGE_MAX_BYTES) throw new Error(`单张图片不能超过 5MB，当前 ${phraseImageSize(ready.size)}`)
  let answer
  try {
    answer = await uploads.uploadFile(ready, { onProgress })
  } catch {
    throw new Error('图片上传失败')
  }
  const ossId = String(answer?.ossId ?? '').trim()
  if (!ossId || ossId === '0') throw new Error(BAD_RESOURCE_ID)
  return { ossId, url: answer.url }
}
