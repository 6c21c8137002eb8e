// The conversation list's admin calls, under /__admin/ (loopback only): a chat user's service
// types, and many one-to-one conversations seeded for one user.
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { CHAT_ID } from './routes.mjs'

export const SERVICE_TYPES = ['COMPANION', 'COACHING']
export const SEED_MAX_CONVERSATIONS = 10_000

const serviceTagsBody = {
  type: 'object',
  required: ['imUserId', 'serviceTypes'],
  properties: {
    imUserId: { type: 'string', pattern: `^${CHAT_ID}$` },
    serviceTypes: { type: 'array', maxItems: 2, uniqueItems: true, items: { enum: SERVICE_TYPES } },
  },
  additionalProperties: false,
}
const seedBody = {
  type: 'object',
  required: ['userID', 'count'],
  properties: {
    userID: { type: 'string', pattern: `^${CHAT_ID}$` },
    count: { type: 'integer', minimum: 1, maximum: SEED_MAX_CONVERSATIONS },
    prefix: { type: 'string', pattern: '^[a-z][a-z0-9_-]{0,23}$' },
  },
  additionalProperties: false,
}

export default async function conversationAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  app.post('/service-tags', { schema: { body: serviceTagsBody } }, async (request) => {
    const { imUserId, serviceTypes } = request.body
    if (serviceTypes.length) state.serviceTags.set(imUserId, serviceTypes)
    else state.serviceTags.delete(imUserId)
    return ok(null)
  })

  // `count` peers "<prefix><n>" each send the user one text message.
  app.post('/seed', { schema: { body: seedBody } }, async (request) => {
    const { userID, count, prefix = 'seed' } = request.body
    const chat = state.chat.admin
    const peers = Array.from({ length: count }, (_, i) => `${prefix}${String(i + 1).padStart(5, '0')}`)
    for (let at = 0; at < peers.length; at += 100) {
      chat.addUsers(peers.slice(at, at + 100).map((id, i) => ({ userID: id, nick: `会话 ${at + i + 1}` })))
    }
    chat.addUsers([{ userID }])
    for (const [i, peer] of peers.entries()) {
      chat.inject(peer, { conversationType: 'C2C', to: userID, type: 'TIMTextElem', payload: { text: `第 ${i + 1} 条消息` } })
    }
    return ok({ userID, count, first: peers[0], last: peers.at(-1) })
  })
}
