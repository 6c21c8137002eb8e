// The business notice calls: pages by domain and read state, the unread numbers and
// domain totals counted from the caller's own notices, marking read, and deleting at
// most 100 of the caller's own at a time.
import { serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { DELETE_LIMIT, DOMAINS } from './state.mjs'
import { idParams, noQuery, object, recordId } from '../../schema.mjs'

const pageQuery = object({
  pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,5}$' },
  pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' },
  domain: { enum: DOMAINS },
  readFlag: { enum: ['0', '1'] },
})
const deleteBody = object({ ids: { type: 'array', minItems: 1, maxItems: DELETE_LIMIT, items: recordId } }, ['ids'])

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

  app.get('/app/notice/page', route('notice.page', { querystring: pageQuery }), async (request) => {
    const { pageNum = '1', pageSize = '20', domain = '', readFlag } = request.query
    const all = notices.list(request.account, { domain, unreadOnly: readFlag === '0' }).filter((notice) => readFlag !== '1' || notice.read)
    const from = (Number(pageNum) - 1) * Number(pageSize)
    return ok({ rows: all.slice(from, from + Number(pageSize)).map(wireNotice), total: all.length })
  })
  app.get('/app/notice/unreadCounts', route('notice.unreadCounts', { querystring: noQuery }), async (request) => ok(notices.unreadCounts(request.account)))
  app.get('/app/notice/domainTotals', route('notice.domainTotals', { querystring: noQuery }), async (request) => ok(notices.domainTotals(request.account)))
  app.post('/app/notice/:id/read', route('notice.read', { params: idParams }), async (request) => {
    if (!notices.markRead(request.account, request.params.id)) throw new Refusal(404, NOT_FOUND)
    return ok(null)
  })
  app.post('/app/notice/readAll', route('notice.readAll', {}), async (request) => {
    notices.markAllRead(request.account)
    return ok(null)
  })
  app.post('/app/notice/deleteBatch', route('notice.deleteBatch', { body: deleteBody }), async (request) =>
    ok({ deleted: notices.delete(request.account, request.body.ids) }),
  )
}
