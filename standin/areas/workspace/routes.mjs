// The workspace shell's calls: the caller's staff roles with whether they may apply to
// become a provider, and the provider identity (the
// client gates its workbenches and the provider desk on them, advisory only: the
// workbench routes refuse non-staff themselves) and the announcement popup. The admin
// API grants and revokes roles and sets the popup.
import { route } from '../../route.mjs'
import { ok } from '../../envelope.mjs'
import { noQuery } from '../../schema.mjs'

const popupQuery = {
  type: 'object',
  required: ['platform'],
  properties: { platform: { enum: ['desktop', 'mobile', 'web'] } },
  additionalProperties: false,
}

export default async function workspaceRoutes(app, { state }) {
  app.get('/app/staff/capabilities', route('workspace.staffCapabilities', { querystring: noQuery }), async (request) =>
    ok({
      ...state.workspace.capabilities(request.account),
      ...state.eligibility(request.account),
    }),
  )

  app.get('/app/provider/identity', route('workspace.providerIdentity', { querystring: noQuery }), async (request) =>
    ok(state.workspace.isProvider(request.account)),
  )

  // An empty object when there is none, as the client expects.
  app.get('/app/announcement/popup', route('workspace.announcementPopup', { querystring: popupQuery }), async (request) => {
    const popup = state.workspace.popup
    return ok(
      popup && popup.platform === request.query.platform
        ? { id: popup.id, title: popup.title, contentHtml: popup.contentHtml, publishTime: popup.publishTime }
        : {},
    )
  })
}
