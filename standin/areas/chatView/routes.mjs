// The conversation view's marketplace calls: the forbidden-word list (message favourites
// are the favorites area's, the group records the groups area's).
// The admin API sets the word list and seeds long histories for paging.
import { route } from '../../route.mjs'
import { ok } from '../../envelope.mjs'

const CHAT_ID = '^[A-Za-z0-9_@#.-]{1,128}$'
export const chatId = { type: 'string', pattern: CHAT_ID }
export const shortText = (maxLength) => ({ type: 'string', maxLength })

const versionQuery = { type: 'object', properties: { version: shortText(32) }, additionalProperties: false }

export default async function chatViewRoutes(app, { state }) {
  app.get('/app/im/forbiddenWords', route('chatView.forbiddenWords', { querystring: versionQuery }), async (request) => {
    const { version, words, tip } = state.chatView.forbidden
    const changed = request.query.version !== version
    return ok({ version, changed, words: changed ? words : [], tip })
  })
}
