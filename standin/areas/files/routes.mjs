// Uploads (multipart field "file") and the files they stored.
import { readUpload, sendByteRange } from './transfer.mjs'
import { route } from '../../route.mjs'
import { ok } from '../../envelope.mjs'
import { fileUrl, inlineFileType } from './state.mjs'

// Uploaded content is foreign: nothing in it may run on this origin.
const sandbox = async (request, reply) => {
  reply.header('Content-Security-Policy', "default-src 'none'; sandbox")
}

export default async function fileRoutes(app, { settings, state, origin }) {
  app.post('/app/resource/oss/upload', route('files.upload'), async (request) => {
    const { account } = request
    // The framing's allowance lets a file of exactly the limit (the clients' own) through.
    const file = await readUpload(request, settings.uploadLimitBytes, { envelopeBytes: 64 * 1024 })
    const { ossId, name } = state.uploads.put({ ...file, ownerId: account.id })
    return ok({ url: fileUrl(origin(), ossId, name), fileName: name, ossId }, '上传成功')
  })

  const fileParams = {
    type: 'object',
    properties: { ossId: { type: 'string', pattern: '^[0-9]{1,20}$' }, name: { type: 'string' } },
  }
  app.get('/files/:ossId/:name', { ...route('files.get', { params: fileParams }, { signedIn: false }), onRequest: sandbox }, async (request, reply) => {
    const file = state.uploads.get(request.params.ossId)
    if (!file) return reply.code(404).type('text/plain;charset=utf-8').send('not found')
    const inline = inlineFileType(file.type)
    reply.headers({
      'Content-Type': inline ? file.type : 'application/octet-stream',
      'Accept-Ranges': 'bytes',
      'X-Content-Type-Options': 'nosniff',
      'Content-Disposition': `${inline ? 'inline' : 'attachment'}; filename*=UTF-8''${encodeURIComponent(file.name)}`,
    })
    return sendByteRange(request, reply, file.data)
  })
}
