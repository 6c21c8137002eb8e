// The growth admin call, under /__admin/growth (loopback only): an account's growth value
// set outright, so a test can show any level.
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'

const growthBody = {
  type: 'object',
  required: ['username', 'growthValue'],
  properties: { username: { type: 'string', minLength: 1, maxLength: 64 }, growthValue: { type: 'integer', minimum: 0, maximum: 1_000_000 } },
  additionalProperties: false,
}

export default async function profileAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  app.post('', { schema: { body: growthBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    state.growth.setGrowthValue(account, request.body.growthValue)
    return ok(state.growth.member(account))
  })
}
