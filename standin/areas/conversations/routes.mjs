// The conversation list's marketplace call: the service types (companion, coaching) of
// chat users, for the chips beside their names. The admin API sets a user's types and
// seeds many one-to-one conversations for a chat user (benchmarks, end-to-end flows).
import { route } from '../../route.mjs'
import { ok } from '../../envelope.mjs'

export const CHAT_ID = '[A-Za-z0-9_@.-]{1,128}'

const serviceTagsQuery = {
  type: 'object',
  required: ['imUserIds'],
  properties: { imUserIds: { type: 'string', pattern: `^${CHAT_ID}(,${CHAT_ID}){0,199}$` } },
  additionalProperties: false,
}

export default async function conversationRoutes(app, { state }) {
  app.get('/app/providers/service-tags', route('providers.serviceTags', { querystring: serviceTagsQuery }), async (request) => {
    const ids = [...new Set(request.query.imUserIds.split(','))]
    return ok(ids.filter((id) => state.serviceTags.has(id)).map((id) => ({ imUserId: id, serviceTypes: [...state.serviceTags.get(id)] })))
  })
}
