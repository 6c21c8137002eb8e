// Reports and the blackroom: the reasons of a scene, the reported user's lookup, filing
// a report with screenshots the caller uploaded, the caller's own reports, and the
// published penalties. The admin API reads what was filed and decides it.
import { serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { SCENES, reasonOf, reasonsOfScene } from './state.mjs'
import { fileUrl } from '../files/state.mjs'
import { idParams, noQuery } from '../../schema.mjs'

const sourceText = { type: 'string', maxLength: 128 }

const reasonsQuery = { type: 'object', required: ['sceneType'], properties: { sceneType: { enum: SCENES } }, additionalProperties: false }
const targetQuery = {
  type: 'object',
  required: ['account'],
  properties: { account: { type: 'string', minLength: 1, maxLength: 100 } },
  additionalProperties: false,
}
const pageQuery = {
  type: 'object',
  properties: { pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,5}$' }, pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' } },
  additionalProperties: false,
}
const limitQuery = { type: 'object', properties: { limit: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' } }, additionalProperties: false }

const submitBody = {
  type: 'object',
  required: ['targetPublicUserId', 'sceneType', 'reasonCode', 'evidenceOssIds'],
  properties: {
    targetPublicUserId: { type: 'string', minLength: 1, maxLength: 64 },
    sceneType: { enum: SCENES },
    reasonCode: { type: 'string', minLength: 1, maxLength: 64 },
    content: { type: 'string', maxLength: 20000 },
    evidenceOssIds: { type: 'array', maxItems: 20, items: { type: 'string', pattern: '^[0-9]{1,20}$' } },
    sourceConversationId: sourceText,
    sourceOrderNo: sourceText,
    sourceType: { enum: ['MOMENT', 'COMMENT'] },
    sourceId: sourceText,
    sourceMomentId: sourceText,
  },
  additionalProperties: false,
}

const timeText = (ms) => (ms === null || ms === undefined ? null : serverTimeText(ms))

// The records as the client reads them.
export function wireForms(state, origin) {
  const evidenceUrls = (report) =>
    report.evidence.map((ossId) => {
      const file = state.uploads.get(ossId)
      return file ? fileUrl(origin(), ossId, file.name) : ''
    })
  const wireReport = (report) => ({
    id: report.id,
    targetUsername: report.targetUsername,
    targetNickname: report.targetNickname,
    reasonName: report.reasonName,
    reasonDescription: report.reasonDescription,
    content: report.content,
    evidenceUrls: evidenceUrls(report),
    status: report.status,
    resultAction: report.resultAction,
    publicReply: report.publicReply,
    banDurationCode: report.banDurationCode,
    banExpireTime: timeText(report.banExpireMs),
    handleTime: timeText(report.handleMs),
    createTime: timeText(report.createMs),
  })
  const wireBlackroom = (record) => ({
    id: record.id,
    maskedUsername: record.maskedUsername,
    maskedNickname: record.maskedNickname,
    reasonLabel: record.reasonLabel,
    reasonDetail: record.reasonDetail,
    actionType: record.actionType,
    scope: record.scope,
    banDurationCode: record.banDurationCode,
    displayStatus: record.banExpireMs !== null && record.banExpireMs <= state.now() ? 'EXPIRED' : 'ACTIVE',
    banStartTime: timeText(record.banStartMs),
    banExpireTime: timeText(record.banExpireMs),
  })

  return { wireReport, wireBlackroom }
}

export default async function reportRoutes(app, { state, origin }) {
  const { wireReport, wireBlackroom } = wireForms(state, origin)

  const findAccount = (name) => {
    const wanted = name.trim()
    return (
      state.accounts
        .list()
        .find((account) => account.username === wanted || String(account.id) === wanted || (account.phonenumber && account.phonenumber === wanted)) ?? null
    )
  }
  const target = (account) => ({
    userId: String(account.id),
    publicUserId: String(account.id),
    username: account.username,
    nickname: account.nickname,
    avatarUrl: account.avatar,
    kind: 'user',
  })
  app.get('/app/report/reasons', route('report.reasons', { querystring: reasonsQuery }), async (request) => ok(reasonsOfScene(request.query.sceneType)))

  app.get('/app/report/target', route('report.target', { querystring: targetQuery }), async (request) => {
    const found = findAccount(request.query.account)
    if (!found) throw new Refusal(500, '未找到该用户，请确认账号或用户 ID')
    if (found === request.account) throw new Refusal(500, '不能举报自己')
    return ok(target(found))
  })

  app.post('/app/report/user', route('report.submit', { body: submitBody }), async (request) => {
    const { account } = request
    const body = request.body
    const found = state.accounts.byKey(body.targetPublicUserId.trim())
    if (!found) throw new Refusal(500, '被举报用户不存在')
    if (found === account) throw new Refusal(500, '不能举报自己')
    const reason = reasonOf(body.sceneType, body.reasonCode)
    if (!reason) throw new Refusal(500, '举报类型无效')
    const evidence = body.evidenceOssIds
    if (evidence.length === 0) throw new Refusal(500, '请上传举报截图')
    if (evidence.length > reason.evidenceMaxCount) throw new Refusal(500, `举报截图最多 ${reason.evidenceMaxCount} 张`)
    if (new Set(evidence).size !== evidence.length) throw new Refusal(500, '举报截图重复')
    // Screenshots are pictures the caller uploaded, nobody else's.
    const foreign = evidence.some((ossId) => {
      const file = state.uploads.get(ossId)
      return !file || file.ownerId !== account.id || !file.type.startsWith('image/')
    })
    if (foreign) throw new Refusal(500, '举报截图无效，请重新上传')
    const content = (body.content ?? '').trim()
    if (reason.contentRequired && !content) throw new Refusal(500, '请填写举报描述')
    if ([...content].length > reason.contentMaxLength) throw new Refusal(500, `举报描述不能超过 ${reason.contentMaxLength} 个字`)
    const report = state.reports.add({
      reporterId: account.id,
      targetUserId: found.id,
      targetUsername: found.username,
      targetNickname: found.nickname,
      sceneType: body.sceneType,
      reasonCode: reason.reasonCode,
      reasonName: reason.reasonName,
      reasonDescription: reason.description,
      content,
      evidence: [...evidence],
      source: {
        conversationId: body.sourceConversationId ?? '',
        orderNo: body.sourceOrderNo ?? '',
        type: body.sourceType ?? '',
        id: body.sourceId ?? '',
        momentId: body.sourceMomentId ?? '',
      },
    })
    return ok({ id: report.id }, '举报已提交')
  })

  app.get('/app/report/my', route('report.mine', { querystring: pageQuery }), async (request) => {
    const pageNum = Number(request.query.pageNum ?? 1)
    const pageSize = Number(request.query.pageSize ?? 50)
    const reports = state.reports.ofReporter(request.account.id)
    return ok({ rows: reports.slice((pageNum - 1) * pageSize, pageNum * pageSize).map(wireReport), total: reports.length })
  })

  app.get('/app/report/my/:id', route('report.mineDetail', { params: idParams, querystring: noQuery }), async (request) => {
    const report = state.reports.byId(request.params.id)
    return report && report.reporterId === request.account.id ? ok(wireReport(report)) : fail(500, '举报记录不存在')
  })

  app.get('/app/report/blackroom', route('report.blackroom', { querystring: limitQuery }), async (request) =>
    ok(
      state.reports
        .blackroom()
        .slice(0, Number(request.query.limit ?? 50))
        .map(wireBlackroom),
    ),
  )

  app.get('/app/report/blackroom/:id', route('report.blackroomDetail', { params: idParams, querystring: noQuery }), async (request) => {
    const record = state.reports.blackroomById(request.params.id)
    return record ? ok(wireBlackroom(record)) : fail(500, '记录不存在')
  })
}
