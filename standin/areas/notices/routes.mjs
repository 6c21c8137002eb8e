// The business notice calls: pages by domain and read state, the unread numbers and
// domain totals counted from the caller's own notices, marking read, and deleting at
// most 100 of the caller's own at a time.
import { StandinError, ok } from '../../envelope.mjs'
import { serverTimeText } from '../security/routes.mjs'
import { DELETE_LIMIT, DOMAINS } from './state.mjs'
import { noQuery, object } from '../../schema.mjs'

const digits = { type: 'string', pattern: '^[1-9][0-9]{0,19}$' }
const pageQuery = object({
  pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,5}$' },
  pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' },
  domain: { enum: DOMAINS },
  readFlag: { enum: ['0', '1'] },
})
const idParams = object({ id: digits }, ['id'])
const deleteBody = object({ ids: { type: 'array', minItems: 1, maxItems: DELETE_LIMIT, items: digits } }, ['ids'])

const NOT_FOUND = '通知不存在或已删除'

// The row as the server writes it: the target's extra fields as JSON text.
export const wireNotice = (notice) => ({
  id: notice.id,
  receiverRole: notice.receiverRole,
  domain: notice.domain,
  bizType: notice.bizType,
  bizId: notice.bizId,
  bizNo: notice.bizNo,
  title: notice.title,
  content: notice.content,
  targetType: notice.targetType,
  targetId: notice.targetId,
  targetExtraJson: JSON.stringify(notice.targetExtra),
  actionRequired: notice.actionRequired,
  read: notice.read,
  createdAt: serverTimeText(notice.createMs),
})

export default async function businessNoticeRoutes(app, { state }) {
  const { businessNotices: notices } = state
  const route = (method, url, name, schema, handler) =>
    app.route({ method, url, config: { name }, schema, handler: async (request) => handler(request, state.user(request.headers.authorization)) })

  route('GET', '/app/notice/page', 'notice.page', { querystring: pageQuery }, async (request, account) => {
    const { pageNum = '1', pageSize = '20', domain = '', readFlag } = request.query
    const all = notices.list(account, { domain, unreadOnly: readFlag === '0' }).filter((notice) => readFlag !== '1' || notice.read)
    const from = (Number(pageNum) - 1) * Number(pageSize)
    return ok({ rows: all.slice(from, from + Number(pageSize)).map(wireNotice), total: all.length })
  })
  route('GET', '/app/notice/unreadCounts', 'notice.unreadCounts', { querystring: noQuery }, async (_request, account) => ok(notices.unreadCounts(account)))
  route('GET', '/app/notice/domainTotals', 'notice.domainTotals', { querystring: noQuery }, async (_request, account) => ok(notices.domainTotals(account)))
  route('POST', '/app/notice/:id/read', 'notice.read', { params: idParams }, async (request, account) => {
    if (!notices.markRead(account, request.params.id)) throw new StandinError(200, NOT_FOUND, 404)
    return ok(null)
  })
  route('POST', '/app/notice/readAll', 'notice.readAll', {}, async (_request, account) => {
    notices.markAllRead(account)
    return ok(null)
  })
  route('POST', '/app/notice/deleteBatch', 'notice.deleteBatch', { body: deleteBody }, async (request, account) =>
    ok({ deleted: notices.delete(account, request.body.ids) }),
  )
}
