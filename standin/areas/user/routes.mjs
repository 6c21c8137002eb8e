// The signed-in user's record.
import { userRecord } from './record.mjs'
import { route } from '../../route.mjs'
import { ok } from '../../envelope.mjs'

export default async function userRoutes(app, { state }) {
  app.get('/app/user/getInfo', route('user.getInfo'), async (request) => ok(userRecord(request.account, state)))
}
