// The line probe.
import { ok } from '../../envelope.mjs'

export default async function appRoutes(app, { settings }) {
  app.get(settings.probePath, { config: { name: 'probe' } }, async () => ok({ status: 'up' }))
}
