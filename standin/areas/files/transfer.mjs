// Reading an upload within its limit, and answering a byte range of stored data.
import { Refusal, badRequest, fieldMessage, tooLarge } from '../../envelope.mjs'

// The multipart reader counts only file bytes; the limit holds for the whole body, even
// one that never declares its length or never reaches a part. Whatever is refused, the
// rest of the body is drained unread so the client still gets its answer. `envelopeBytes`
// lets the body exceed the file limit by its multipart framing, so a file of exactly the
// limit passes.
export async function readUpload(request, limitBytes, { envelopeBytes = 0 } = {}) {
  const raw = request.raw
  const bodyLimit = limitBytes + envelopeBytes
  if (Number(raw.headers['content-length']) > bodyLimit) throw tooLarge()
  if (!request.isMultipart()) throw badRequest(UPLOAD_FORMAT)
  let refuse
  const overflow = new Promise((_, reject) => (refuse = reject))
  const reading = fileOfForm(request.parts({ limits: { fileSize: limitBytes } }))
  let size = 0
  const count = (chunk) => {
    size += chunk.length
    if (size > bodyLimit) refuse(tooLarge())
  }
  raw.on('data', count)
  try {
    return await Promise.race([reading, overflow])
  } catch (error) {
    raw.unpipe()
    raw.resume()
    if (error instanceof Refusal) throw error
    throw error.statusCode === 413 ? tooLarge() : badRequest(UPLOAD_FORMAT)
  } finally {
    raw.off('data', count)
    reading.catch(() => {})
    overflow.catch(() => {})
  }
}

// One range of "bytes=a-b", "bytes=a-" or "bytes=-n" as [first, last]; null (the whole file)
// for no header, another unit or several ranges; "unsatisfiable" past the end.
export function byteRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(String(header ?? '').trim())
  if (!match || (match[1] === '' && match[2] === '')) return null
  if (match[1] === '') {
    const suffix = Number(match[2])
    if (suffix === 0 || size === 0) return 'unsatisfiable'
    return [Math.max(0, size - suffix), size - 1]
  }
  const start = Number(match[1])
  const end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1)
  if (start >= size || (match[2] !== '' && Number(match[2]) < start)) return 'unsatisfiable'
  return [start, end]
}

// The whole of `data`, or the one range the request asks for (206), or 416 past its end.
export function sendByteRange(request, reply, data) {
  const range = byteRange(request.headers.range, data.length)
  if (range === 'unsatisfiable') return reply.code(416).header('Content-Range', `bytes */${data.length}`).send()
  if (!range) return reply.header('Content-Length', data.length).send(data)
  const [start, end] = range
  return reply
    .code(206)
    .headers({ 'Content-Range': `bytes ${start}-${end}/${data.length}`, 'Content-Length': end - start + 1 })
    .send(data.subarray(start, end + 1))
}

export const UPLOAD_FORMAT = '上传内容格式错误，应为 multipart/form-data 字段 file'

// The one part "file", holding a file; anything else in the form is refused. Every part
// is read to the end first, so the message says what matters most: a wrong or missing
// file before a stray part.
export async function fileOfForm(parts) {
  let file = null
  let wrongType = false
  let refused = null
  for await (const part of parts) {
    const data = part.type === 'file' ? await part.toBuffer() : null
    if (part.fieldname !== 'file') refused ??= fieldMessage.extra(part.fieldname)
    else if (!data) wrongType = true
    else if (file) refused ??= '参数 file 重复'
    else file = { name: part.filename, type: part.mimetype, data }
  }
  if (wrongType) throw badRequest(fieldMessage.type('file', '文件'))
  if (!file) throw badRequest(fieldMessage.missing('file'))
  if (refused) throw badRequest(refused)
  return file
}
