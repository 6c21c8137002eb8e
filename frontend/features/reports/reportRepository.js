// The report calls: the user's own reports, the blackroom, the reasons of a scene, the
// reported user's lookup, and filing a report. Records are read with the request
// layer's readers (server times as UTC+08:00); failures carry the server's message or
// the operation's fixed text.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { asObject, bool, decodeData, decodeObject, decodePage, nullableInt, objects, serverTime, strings, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'

export const ReportFallback = Object.freeze({
  myReports: '获取我的举报失败',
  myReport: '获取举报详情失败',
  blackroom: '获取小黑屋失败',
  blackroomDetail: '获取小黑屋详情失败',
  reasons: '获取举报类型失败',
  resolveTarget: '确认被举报用户失败',
  submit: '提交举报失败',
})

export const REPORT_SCENES = Object.freeze(['CHAT', 'COMMENT', 'HOME', 'ORDER', 'POST', 'PROVIDER_DETAIL', 'USER_DETAIL', 'OTHER'])

const clampInt = (value, min, max, fallback) => {
  const parsed = nullableInt(value)
  return Math.min(max, Math.max(min, parsed ?? fallback))
}

export const mapUserReport = (row) => ({
  id: text(row.id),
  targetUsername: text(row.targetUsername),
  targetNickname: text(row.targetNickname),
  reasonName: text(row.reasonName),
  reasonDescription: text(row.reasonDescription),
  content: text(row.content),
  evidenceUrls: strings(row.evidenceUrls),
  status: text(row.status),
  resultAction: text(row.resultAction),
  publicReply: text(row.publicReply),
  banDurationCode: text(row.banDurationCode),
  banExpireTime: serverTime(row.banExpireTime),
  handleTime: serverTime(row.handleTime),
  createTime: serverTime(row.createTime),
})

export const mapBlackroom = (row) => ({
  id: text(row.id),
  maskedUsername: text(row.maskedUsername),
  maskedNickname: text(row.maskedNickname),
  reasonLabel: text(row.reasonLabel),
  reasonDetail: text(row.reasonDetail),
  actionType: text(row.actionType),
  scope: text(row.scope).toUpperCase() === 'COMMUNITY' ? 'COMMUNITY' : 'ACCOUNT',
  banDurationCode: text(row.banDurationCode),
  displayStatus: text(row.displayStatus),
  banStartTime: serverTime(row.banStartTime),
  banExpireTime: serverTime(row.banExpireTime),
})

export const mapReason = (row) => ({
  code: text(row.reasonCode),
  name: text(row.reasonName),
  description: text(row.description),
  contentRequired: bool(row.contentRequired),
  evidenceMaxCount: clampInt(row.evidenceMaxCount, 1, 9, 9),
  contentMaxLength: clampInt(row.contentMaxLength, 1, 5000, 1000),
  submitTip: text(row.userSubmitTip),
})

export const mapTarget = (row) => ({
  userId: text(row.userId),
  publicUserId: text(row.publicUserId),
  username: text(row.username),
  nickname: text(row.nickname),
  avatarUrl: text(row.avatarUrl),
  isProvider: text(row.kind).toLowerCase() === 'provider',
})

// The members of the submit body that come from the report's context.
const SOURCE_FIELDS = [
  ['conversationId', 'sourceConversationId'],
  ['orderNo', 'sourceOrderNo'],
  ['sourceType', 'sourceType'],
  ['sourceId', 'sourceId'],
  ['sourceMomentId', 'sourceMomentId'],
]

export function reportSubmitBody(context, targetPublicUserId, reasonCode, content, evidenceOssIds) {
  const body = {
    targetPublicUserId: text(targetPublicUserId),
    sceneType: text(context?.sceneType),
    reasonCode: text(reasonCode),
    content: text(content),
    evidenceOssIds: [...(evidenceOssIds ?? [])].map(text),
  }
  for (const [from, to] of SOURCE_FIELDS) if (text(context?.[from])) body[to] = text(context[from])
  return body
}

export function createReportRepository(api) {
  async function call(fallback, send, decode) {
    try {
      return decode((await send()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  return Object.freeze({
    myReports: (pageNum = 1, pageSize = 50) =>
      call(
        ReportFallback.myReports,
        () => api.get(ApiPath.reportMine, { params: { pageNum, pageSize } }),
        (raw, fb) => decodePage(raw, mapUserReport, fb),
      ),

    myReport: (id) =>
      call(
        ReportFallback.myReport,
        () => api.get(apiSubPath(ApiPath.reportMine, id)),
        (raw, fb) => decodeObject(raw, mapUserReport, fb),
      ),

    blackroom: (limit = 50) =>
      call(
        ReportFallback.blackroom,
        () => api.get(ApiPath.reportBlackroom, { params: { limit } }),
        (raw, fb) => objects(decodeData(raw, fb), mapBlackroom),
      ),

    blackroomDetail: (id) =>
      call(
        ReportFallback.blackroomDetail,
        () => api.get(apiSubPath(ApiPath.reportBlackroom, id)),
        (raw, fb) => decodeObject(raw, mapBlackroom, fb),
      ),

    reasons: (sceneType) =>
      call(
        ReportFallback.reasons,
        () => api.get(ApiPath.reportReasons, { params: { sceneType } }),
        (raw, fb) => objects(decodeData(raw, fb), mapReason).filter((reason) => reason.code),
      ),

    resolveTarget: (account) =>
      call(
        ReportFallback.resolveTarget,
        () => api.get(ApiPath.reportTarget, { params: { account: text(account) } }),
        (raw, fb) => decodeObject(raw, mapTarget, fb),
      ),

    submit: (context, targetPublicUserId, reasonCode, content, evidenceOssIds) =>
      call(
        ReportFallback.submit,
        () => api.post(ApiPath.reportUser, reportSubmitBody(context, targetPublicUserId, reasonCode, content, evidenceOssIds)),
        (raw, fb) => void decodeData(raw, fb),
      ),
  })
}

export const reportRepository = createReportRepository(http)

export const isReportContext = (value) => Boolean(asObject(value) && text(value.sceneType))
