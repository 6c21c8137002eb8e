// Pictures of a personal quick phrase: made smaller where a JPEG redraw helps (see
// shared/media/pictures.js), checked against 5 MiB, and uploaded with progress.
import { uploadRepository as defaultUploads } from '../../../api/http.js'
import { compressPicture, pictureSizeText } from '../../../shared/media/pictures.js'

export const PHRASE_IMAGE_MAX_BYTES = 5 * 1024 * 1024
export const BAD_RESOURCE_ID = '上传返回的资源编号无效，请重新上传'

export const tooManyImagesText = (max, kept) => (kept > 0 ? `每条快捷语最多 ${max} 张图片，已保留前 ${kept} 张` : `每条快捷语最多 ${max} 张图片`)

// Checks and uploads one picture; answers { ossId, url } or throws the text to show.
export async function uploadPhraseImage(file, { onProgress, uploads = defaultUploads, compress = compressPicture } = {}) {
  const ready = await compress(file)
  if (ready.size > PHRASE_IMAGE_MAX_BYTES) throw new Error(`单张图片不能超过 5MB，当前 ${pictureSizeText(ready.size)}`)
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
