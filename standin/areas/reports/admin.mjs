// The reports admin calls, under /__admin/ (loopback only): what was filed, the operator's
// decision, the published penalties.
import { fail, ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { wireForms } from './routes.mjs'
import { noQuery } from '../../schema.mjs'

export default async function reportAdminRoutes(admin, { state, origin }) {
  const { wireReport, wireBlackroom } = wireForms(state, origin)
  admin.addHook('onRequest', loopbackOnly)
  const accountName = (id) => state.accounts.byId(id)?.username ?? ''

  // Every report filed, newest first: who filed it, against whom, and its screenshots.
  admin.get('', { schema: { querystring: noQuery } }, async () =>
    ok(
      state.reports.all().map((report) => ({
        ...wireReport(report),
        reporter: accountName(report.reporterId),
        sceneType: report.sceneType,
        reasonCode: report.reasonCode,
        evidenceOssIds: [...report.evidence],
        source: { ...(report.source ?? {}) },
      })),
    ),
  )

  const decideBody = {
    type: 'object',
    required: ['id', 'status'],
    properties: {
      id: { type: 'string', pattern: '^[1-9][0-9]{0,9}$' },
      status: { enum: ['APPROVED', 'REJECTED', 'CLOSED'] },
      resultAction: { enum: ['WARN', 'BAN', 'RECORD'] },
      banDurationCode: { type: 'string', pattern: '^(forever|[1-9][0-9]{0,3}d)$' },
      scope: { enum: ['ACCOUNT', 'COMMUNITY'] },
      publicReply: { type: 'string', maxLength: 500 },
    },
    additionalProperties: false,
  }
  // The operator's decision; an approved ban joins the blackroom.
  admin.post('/decide', { schema: { body: decideBody } }, async (request) => {
    const report = state.reports.byId(request.body.id)
    if (!report) return fail(404, `举报不存在 ${request.body.id}`)
    return ok(wireReport(state.reports.decide(report, request.body)))
  })

  const blackroomBody = {
    type: 'object',
    required: ['username', 'scope', 'reasonLabel', 'banDurationCode'],
    properties: {
      username: { type: 'string', minLength: 1, maxLength: 64 },
      scope: { enum: ['ACCOUNT', 'COMMUNITY'] },
      reasonLabel: { type: 'string', minLength: 1, maxLength: 100 },
      reasonDetail: { type: 'string', maxLength: 500 },
      banDurationCode: { type: 'string', pattern: '^(forever|[1-9][0-9]{0,3}d)$' },
    },
    additionalProperties: false,
  }
  // A penalty the operator publishes without a report, starting now.
  admin.post('/blackroom', { schema: { body: blackroomBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    const { scope, reasonLabel, reasonDetail = '', banDurationCode } = request.body
    const label = scope === 'COMMUNITY' ? `社区功能限制：${reasonLabel}` : reasonLabel
    return ok(
      wireBlackroom(
        state.reports.addBlackroom({
          username: account.username,
          nickname: account.nickname,
          scope,
          reasonLabel: label,
          reasonDetail,
          banDurationCode,
          startMs: state.now(),
        }),
      ),
    )
  })

  // The published penalties, newest first, as the client reads them.
  admin.get('/blackroom', { schema: { querystring: noQuery } }, async () => ok(state.reports.blackroom().map(wireBlackroom)))
}
