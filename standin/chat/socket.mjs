// The chat service's WebSocket route: one socket per client, JSON frames.
//   request {id, op, params}   reply {id, code, message?, data?}   push {event, data, seq?}
// The first request must be "login" {userID, userSig, lastSeq?}; the user of every later
// request is the one that socket signed in as, whatever a frame says.
import { readUpload } from '../areas/files/transfer.mjs'
import { badRequest, fail, fieldMessage, httpRefusal, ok } from '../envelope.mjs'
import { isLoopbackSocket } from '../loopback.mjs'
import { fileUrl } from '../areas/files/state.mjs'
import { CODES, ChatError } from './codes.mjs'

export const CHAT_SOCKET_PATH = '/im/socket'
export const CHAT_UPLOAD_PATH = '/im/upload'
const MAX_ID_LENGTH = 64

// Requests a socket may make: a burst, refilled at a steady rate.
// On the stand-in's clock, so a test decides when tokens come back.
function rateLimiter({ burst, perSecond }, now) {
  let tokens = burst
  let last = now()
  return () => {
    const at = now()
    tokens = Math.min(burst, tokens + ((at - last) / 1000) * perSecond)
    last = at
    if (tokens < 1) return false
    tokens -= 1
    return true
  }
}

function parseFrame(raw, isBinary) {
  if (isBinary) return null
  let frame
  try {
    frame = JSON.parse(raw.toString('utf8'))
  } catch {
    return null
  }
  if (frame === null || typeof frame !== 'object' || Array.isArray(frame)) return null
  const idOk = (typeof frame.id === 'string' && frame.id.length <= MAX_ID_LENGTH) || Number.isSafeInteger(frame.id)
  if (!idOk || typeof frame.op !== 'string') return { id: idOk ? frame.id : null, bad: true }
  if (frame.params !== undefined && (frame.params === null || typeof frame.params !== 'object' || Array.isArray(frame.params)))
    return { id: frame.id, bad: true }
  return frame
}

export default async function chatSocketRoutes(app, { settings, state, origin }) {
  const chat = state.chat
  const sweep = setInterval(chat.sweepExpired, 1000)
  sweep.unref()
  app.addHook('onClose', async () => clearInterval(sweep))
  const loopbackOnly = async (request) => {
    if (!isLoopbackSocket(request.socket)) throw httpRefusal(403, '仅限本机访问')
  }

  // The upload plug-in's files (multipart field "file"), from a signed-in chat user: the
  // signature goes in headers, as the socket's login carries it.
  app.post(CHAT_UPLOAD_PATH, { config: { name: 'chat.upload' }, onRequest: loopbackOnly }, async (request) => {
    for (const header of ['x-im-user-id', 'x-im-user-sig']) if (!request.headers[header]) throw badRequest(fieldMessage.missing(header))
    try {
      chat.verify(String(request.headers['x-im-user-id']), request.headers['x-im-user-sig'])
    } catch (error) {
      if (error instanceof ChatError) throw httpRefusal(401, error.message, error.code)
      throw error
    }
    const file = await readUpload(request, settings.chatUploadLimitBytes, { envelopeBytes: 64 * 1024 })
    const { ossId, name } = state.uploads.put(file)
    return ok({ url: fileUrl(origin(), ossId, name), ossId, name, size: file.data.length, type: file.type })
  })

  app.route({
    method: 'GET',
    url: CHAT_SOCKET_PATH,
    config: { name: 'chat.socket' },
    // Browsers let any page open a socket anywhere; only the client's own origins may (tools
    // and tests send none).
    onRequest: [
      loopbackOnly,
      async (request) => {
        const from = request.headers.origin
        if (from !== undefined && !settings.allowedOrigins.includes(from)) throw httpRefusal(403, '来源不被允许')
      },
    ],
    // A plain request, not an upgrade.
    handler: async (request, reply) => reply.code(426).header('Upgrade', 'websocket').send(fail(426, '请以 WebSocket 连接')),
    wsHandler: (socket) => {
      const allow = rateLimiter(settings.chatRate, state.now)
      const session = {
        userID: null,
        // A silenced socket stays open and hears nothing either way, as a dead link would.
        silenced: false,
        send(frame) {
          if (!session.silenced && socket.readyState === socket.OPEN) socket.send(JSON.stringify(frame))
        },
        kick: () => socket.close(4001, 'kicked out'),
        drop: () => socket.terminate(),
        restart: () => socket.close(1012, 'service reset'),
      }
      const reply = (id, code, message, data) =>
        session.send(code === 0 ? { id, code, data: data ?? null } : { id, code, message, ...(data === undefined ? {} : { data }) })

      socket.on('message', (raw, isBinary) => {
        if (session.silenced) return
        const frame = parseFrame(raw, isBinary)
        if (!frame || frame.bad) return reply(frame?.id ?? null, CODES.BAD_FRAME, '数据帧格式错误')
        if (!allow()) return reply(frame.id, CODES.RATE_LIMITED, '请求过于频繁')
        const params = frame.params ?? {}
        try {
          if (frame.op === 'login') return reply(frame.id, 0, undefined, chat.login(session, params))
          if (frame.op === 'logout') {
            chat.logout(session)
            return reply(frame.id, 0)
          }
          if (frame.op === 'ping') return reply(frame.id, 0)
          return reply(frame.id, 0, undefined, chat.call(session, frame.op, params))
        } catch (error) {
          if (error instanceof ChatError) return reply(frame.id, error.code, error.message)
          console.error('standin chat:', error)
          return reply(frame.id, CODES.INTERNAL, '服务器内部错误')
        }
      })
      socket.on('close', () => chat.logout(session))
      socket.on('error', () => {})
    },
  })
}
