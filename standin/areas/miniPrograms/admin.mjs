// The mini-program admin calls, under /__admin/mini-programs (loopback only): the listed
// entries replaced (a web entry's `page` names a stand-in page), and how often the weather
// widget and each page were asked for.
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { object } from '../../schema.mjs'

const entry = {
  type: 'object',
  properties: {
    id: { anyOf: [{ type: 'integer' }, { type: 'string', maxLength: 64 }] },
    title: { type: 'string', maxLength: 64 },
    icon: { type: 'string', maxLength: 2048 },
    description: { type: 'string', maxLength: 200 },
    entryType: { type: 'string', maxLength: 16 },
    page: { type: 'string', maxLength: 64 },
    url: { type: 'string', maxLength: 2048 },
    host: { type: 'string', maxLength: 256 },
    appId: { type: 'string', maxLength: 64 },
    sort: { type: 'integer' },
    requiresLaunchTicket: { anyOf: [{ type: 'boolean' }, { type: 'integer' }, { type: 'string', maxLength: 16 }] },
    authMode: { type: 'string', maxLength: 32 },
  },
  additionalProperties: false,
}

export default async function miniProgramAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  app.post('/list', { schema: { body: object({ entries: { type: 'array', maxItems: 100, items: entry } }, ['entries']) } }, async (request) => {
    state.miniPrograms.replace(request.body.entries)
    return ok(null)
  })

  app.get('/requests', { schema: { querystring: object({}) } }, async () => ok(state.miniPrograms.requests()))
}
