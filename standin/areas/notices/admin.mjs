// The business notice admin calls, under /__admin/notices (loopback only): notices added
// for an account, each also sent to it as a chat notice by the notice sender, and an
// account's notices as the server holds them.
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { DOMAINS } from './state.mjs'
import { wireNotice } from './routes.mjs'
import { object } from '../../schema.mjs'

// The schema id of a business notice's chat payload.
export const NOTICE_SCHEMA = 'sarvon.biz.notice.v1'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const word = { type: 'string', pattern: '^[A-Za-z_]{0,64}$' }
const addBody = object(
  {
    username,
    notices: {
      type: 'array',
      minItems: 1,
      maxItems: 500,
      items: object(
        {
          domain: { enum: DOMAINS },
          title: { type: 'string', minLength: 1, maxLength: 100 },
          content: { type: 'string', maxLength: 1000 },
          receiverRole: word,
          bizType: word,
          bizId: { type: 'string', maxLength: 64 },
          bizNo: { type: 'string', maxLength: 128 },
          targetType: word,
          targetId: { type: 'string', maxLength: 64 },
          targetExtra: { type: 'object', maxProperties: 20, additionalProperties: { type: 'string', maxLength: 200 } },
          actionRequired: { type: 'boolean' },
          read: { type: 'boolean' },
          minutesAgo: { type: 'integer', minimum: 0, maximum: 5256000 },
        },
        ['domain', 'title'],
      ),
    },
  },
  ['username', 'notices'],
)
const listQuery = object({ username }, ['username'])

export default async function businessNoticeAdminRoutes(app, { state, settings }) {
  app.addHook('onRequest', loopbackOnly)

  // Answers the new notices' ids, in the order given.
  app.post('/add', { schema: { body: addBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    const ids = []
    for (const entry of request.body.notices) {
      const notice = state.businessNotices.add(account, entry)
      ids.push(notice.id)
      const data = JSON.stringify({
        schema: NOTICE_SCHEMA,
        noticeId: notice.id,
        domain: notice.domain,
        bizType: notice.bizType,
        title: notice.title,
        content: notice.content,
        targetType: notice.targetType,
        targetId: notice.targetId,
      })
      state.chat.admin.inject(settings.chatBusinessNoticeSender, {
        conversationType: 'C2C',
        to: account.imUserId,
        type: 'TIMCustomElem',
        payload: { data, description: notice.title },
      })
    }
    return ok({ ids })
  })
  app.get('/list', { schema: { querystring: listQuery } }, async (request) =>
    ok(state.businessNotices.list(state.accounts.named(request.query.username)).map(wireNotice)),
  )
}
