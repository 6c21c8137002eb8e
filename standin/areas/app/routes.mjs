// The line probe.
import { route } from '../../route.mjs'
import { ok } from '../../envelope.mjs'

export default async function appRoutes(app, { settings }) {
  app.get(settings.probePath, route('probe', {}, { signedIn: false }), async () => ok({ status: 'up' }))
}
