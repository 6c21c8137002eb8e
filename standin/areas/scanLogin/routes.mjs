// Scan-login sessions of the desktop client: made before any sign-in, polled with their
// secret (in the query: the request log writes paths only), exchanged at /auth/login.
import { route } from '../../route.mjs'
import { SCAN_SESSION_UNKNOWN } from './state.mjs'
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

export default async function scanLoginRoutes(app, { state }) {
  app.post('/app/scanLogin/session', route('scanLogin.session', { body: sessionBody }, { signedIn: false }), async (request) =>
    ok(state.scanLogin.create(request.body)),
  )

  app.get('/app/scanLogin/status', route('scanLogin.status', { querystring: statusQuery }, { signedIn: false }), async (request) => {
    const status = state.scanLogin.status(request.query.sid, request.query.secret)
    return status ? ok(status) : fail(500, SCAN_SESSION_UNKNOWN)
  })
}
