// The platform's business notices of the signed-in account: pages by domain, the unread
// numbers, marking read and deleting.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { asObject, bool, decodeData, decodePage, int, serverTime, text, toApiError } from '../../api/envelope.js'
import { isPlainObject } from '../../api/payload.js'
import { http } from '../../api/http.js'

export const NoticeFallback = Object.freeze({
  page: '获取平台通知失败',
  unreadCounts: '获取平台通知未读数失败',
  domainTotals: '获取平台通知分类失败',
  read: '标记平台通知已读失败',
  delete: '删除平台通知失败',
})
export const NOTICE_DOMAINS = Object.freeze(['HR', 'ORDER', 'REPORT'])
export const DELETE_SLICE = 100

const upper = (value) => text(value).toUpperCase()

// The target's extra fields: an object, or JSON text of one; anything else is empty.
function extraOf(row) {
  const raw = row.targetExtraJson ?? row.targetExtra
  if (isPlainObject(raw)) return raw
  if (typeof raw !== 'string' || !raw.trim()) return {}
  try {
    const parsed = JSON.parse(raw)
    return isPlainObject(parsed) ? parsed : {}
  } catch {
    return {}
  }
}

export function businessNotice(row) {
  return {
    id: text(row.id),
    receiverRole: upper(row.receiverRole),
    domain: upper(row.domain),
    bizType: upper(row.bizType),
    bizId: text(row.bizId),
    bizNo: text(row.bizNo),
    title: text(row.title),
    content: text(row.content),
    targetType: upper(row.targetType),
    targetId: text(row.targetId),
    targetExtra: extraOf(row),
    actionRequired: bool(row.actionRequired),
    read: bool(row.read ?? row.readFlag),
    createdAt: serverTime(row.createdAt ?? row.createTime),
  }
}

// A count answer: each value an integer.
function counts(data) {
  const out = {}
  for (const [key, value] of Object.entries(asObject(data) ?? {})) out[key] = int(value)
  return out
}

export function createBusinessNoticeRepository(api) {
  async function call(fallback, request, decode = (raw) => decodeData(raw, fallback)) {
    try {
      return decode((await request()).data)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const path = (...parts) => apiSubPath(ApiPath.businessNotice, ...parts)

  return Object.freeze({
    page({ pageNum = 1, pageSize = 20, domain = '', unreadOnly = false } = {}) {
      const params = { pageNum, pageSize }
      if (text(domain)) params.domain = upper(domain)
      if (unreadOnly) params.readFlag = '0'
      return call(
        NoticeFallback.page,
        () => api.get(path('page'), { params }),
        (raw) => decodePage(raw, businessNotice, NoticeFallback.page),
      )
    },
    unreadCounts: () => call(NoticeFallback.unreadCounts, () => api.get(path('unreadCounts'))).then(counts),
    domainTotals: () => call(NoticeFallback.domainTotals, () => api.get(path('domainTotals'))).then(counts),
    markRead: (id) => call(NoticeFallback.read, () => api.post(path(text(id), 'read'))).then(() => undefined),
    markAllRead: () => call(NoticeFallback.read, () => api.post(path('readAll'))).then(() => undefined),
    // Slices of 100, one after another; the first failed slice ends the run.
    async deleteBatch(ids) {
      const list = (ids ?? []).map(text).filter(Boolean)
      for (let at = 0; at < list.length; at += DELETE_SLICE) {
        const slice = list.slice(at, at + DELETE_SLICE)
        await call(NoticeFallback.delete, () => api.post(path('deleteBatch'), { ids: slice }))
      }
    },
  })
}

export const businessNoticeRepository = createBusinessNoticeRepository(http)
