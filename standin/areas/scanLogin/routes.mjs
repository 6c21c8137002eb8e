// Scan-login sessions of the desktop client: made before any sign-in, polled with their
// secret (in the query: the request log writes paths only), exchanged at /auth/login.
import { fail, ok } from '../../envelope.mjs'

const sessionBody = {
  type: 'object',
  required: ['clientType', 'clientName'],
  properties: {
    clientType: { type: 'string', minLength: 1, maxLength: 32 },
    clientName: { type: 'string', maxLength: 64 },
  },
  additionalProperties: false,
}

const statusQuery = {
  type: 'object',
  required: ['sid', 'secret'],
  properties: { sid: { type: 'string', minLength: 1, maxLength: 64 }, secret: { type: 'string', minLength: 1, maxLength: 128 } },
  additionalProperties: false,
}

export const SCAN_SESSION_UNKNOWN = '扫码会话不存在或已失效'

export default async function scanLoginRoutes(app, { state }) {
  app.post('/app/scanLogin/session', { config: { name: 'scanLogin.session' }, schema: { body: sessionBody } }, async (request) =>
    ok(state.scanLogin.create(request.body)),
  )

  app.get('/app/scanLogin/status', { config: { name: 'scanLogin.status' }, schema: { querystring: statusQuery } }, async (request) => {
    const status = state.scanLogin.status(request.query.sid, request.query.secret)
    return status ? ok(status) : fail(500, SCAN_SESSION_UNKNOWN)
  })
}
