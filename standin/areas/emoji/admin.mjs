// The custom emoji admin calls, under /__admin/emoji (loopback only).
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { PACK_MISSING } from './routes.mjs'

const accountQuery = {
  type: 'object',
  required: ['username'],
  properties: { username: { type: 'string', minLength: 1, maxLength: 64 } },
  additionalProperties: false,
}
const grantBody = {
  type: 'object',
  required: ['username', 'packId'],
  properties: {
    username: { type: 'string', minLength: 1, maxLength: 64 },
    packId: { type: 'string', pattern: '^[1-9][0-9]{0,9}$' },
  },
  additionalProperties: false,
}

const packBody = {
  type: 'object',
  required: ['title', 'stickerCount'],
  properties: {
    title: { type: 'string', minLength: 1, maxLength: 30 },
    priceCents: { type: 'integer', minimum: 0, maximum: 1_000_000 },
    stickerCount: { type: 'integer', minimum: 1, maximum: 2000 },
  },
  additionalProperties: false,
}

// GET /__admin/emoji?username=: what the account holds ({ favorites, owned, panel,
// purchases }); POST /__admin/emoji/grant { username, packId }: the account owns the pack;
// POST /__admin/emoji/packs { title, priceCents?, stickerCount }: a new pack in the store
// (the benchmarks' large packs), answered with its id.
export default async function emojiAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  app.get('', { schema: { querystring: accountQuery } }, async (request) => {
    const account = state.accounts.named(request.query.username)
    return ok(state.emoji.snapshot(account.id))
  })

  app.post('/grant', { schema: { body: grantBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    if (!state.emoji.catalogue.pack(request.body.packId)) throw new Refusal(404, PACK_MISSING)
    const holder = state.emoji.of(account.id)
    if (!holder.owned.includes(request.body.packId)) holder.owned.push(request.body.packId)
    return ok(state.emoji.snapshot(account.id))
  })

  app.post('/packs', { schema: { body: packBody } }, async (request) => {
    const pack = state.emoji.catalogue.addPack({ priceCents: 0, ...request.body })
    return ok({ id: pack.id, stickerCount: pack.stickers.length })
  })
}
