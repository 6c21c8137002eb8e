// The order-service staff member's create options as the chat's order dialog reads them
// (GET /app/staff/order/options): the games and service types of their scope. The order
// workbench's area serves the full options (packages, custom range); this route stands in
// only while that area is absent, so it steps aside when the route is already declared.
import { fail, ok } from '../../envelope.mjs'
import { gameById } from '../groups/state.mjs'

const PATH = '/app/staff/order/options'
const optionsQuery = {
  type: 'object',
  additionalProperties: false,
  properties: { gameId: { type: 'string', pattern: '^[0-9]{1,19}$' }, serviceType: { enum: ['COMPANION', 'COACHING'] } },
}

export default async function staffOptionRoutes(app, { state }) {
  if (app.hasRoute({ method: 'GET', url: PATH })) return
  app.get(PATH, { config: { name: 'quotes.staffOptions' }, schema: { querystring: optionsQuery } }, async (request) => {
    const account = state.user(request.headers.authorization)
    if (!state.quotes.isOrderService(account)) return fail(403, '没有订单客服权限')
    const scopes = state.quotes.rosterOf(account).scopes.map((scope) => scope.split('#'))
    const gameIds = [...new Set(scopes.map(([gameId]) => gameId))]
    return ok({
      games: gameIds.map((gameId) => ({ gameId, gameName: gameById(gameId)?.gameName ?? '' })),
      serviceTypes: [...new Set(scopes.map(([, type]) => type))],
      packages: [],
      customMinAmount: null,
      customMaxAmount: null,
    })
  })
}
