// Puts one file into the platform's object storage.
import { ApiPath } from './apiPath.js'
import { asObject, checkUploadEnvelope, text } from './envelope.js'

export const UPLOAD_FAILED = '上传失败'
export const UPLOAD_INCOMPLETE = '上传接口缺少 url 或 ossId'

export function uploadFraction(event) {
  const total = Number(event?.total)
  if (!Number.isFinite(total) || total <= 0) return 0
  return Math.min(1, Number(event.loaded ?? 0) / total)
}

export function createUploadRepository(http) {
  return {
    async uploadFile(file, { onProgress } = {}) {
      const form = new FormData()
      form.append('file', file)
      const options = onProgress ? { onUploadProgress: (event) => onProgress(uploadFraction(event)) } : {}
      const response = await http.post(ApiPath.appOssUpload, form, options)
      const body = checkUploadEnvelope(response.data, UPLOAD_FAILED)
      const data = asObject(body.data) ?? {}
      const result = { url: text(data.url), fileName: text(data.fileName), ossId: text(data.ossId) }
      if (!result.url || !result.ossId) throw new Error(UPLOAD_INCOMPLETE)
      return result
    },
  }
}
