// The service order calls. Order ids come from chat cards and notices: anything but digits
// is refused before a request, and ids are encoded as path segments.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, asObject, decodeData, envelopeBody, int, objects, strings, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { isOrderId, serviceOrderOf, serviceOrdersOf } from './serviceOrderRecord.js'

export const ServiceOrderFallback = Object.freeze({
  action: '处理服务订单失败',
  openDispute: '发起订单纠纷失败',
  cancelDispute: '撤回订单纠纷失败',
  detail: '获取订单详情失败',
  page: '获取服务订单失败',
  statusCounts: '获取订单数量失败',
  uploadProof: '上传订单凭证失败',
  hall: '获取接单大厅失败',
  hallChannel: '获取大厅频道失败',
  grab: '抢单失败',
  joinOrderGroup: '暂时无法进入订单群',
  acceptSplit: '接受分份失败',
  rejectSplit: '拒绝分份失败',
})

export const ORDER_PAGE_SIZE = 20
const ROOT = ApiPath.serviceOrders

export function checkedOrderId(value, fallback) {
  if (!isOrderId(value)) throw new ApiError(fallback)
  return String(value)
}

const orderPath = (orderId, fallback, ...rest) => apiSubPath(ROOT, checkedOrderId(orderId, fallback), ...rest)

// A cursor page: rows and the next cursor ('' on the last page), beside `data` or in it.
export function orderPageOf(raw, fallback) {
  const body = envelopeBody(raw, fallback)
  const page = Array.isArray(body.rows) ? body : asObject(body.data)
  if (!page || !Array.isArray(page.rows)) throw new ApiError(`${fallback}：rows 格式异常`)
  return { rows: serviceOrdersOf(page.rows), nextCursor: text(page.nextCursor ?? body.nextCursor) }
}

// Numbers only: a count the server sent as anything else is left out.
export function statusCountsOf(data) {
  const counts = {}
  for (const [status, value] of Object.entries(asObject(data) ?? {})) {
    const number = typeof value === 'number' ? value : typeof value === 'string' && /^\d+$/.test(value.trim()) ? Number(value) : NaN
    if (Number.isInteger(number) && number >= 0) counts[status.toUpperCase()] = number
  }
  return counts
}

// `<gameId>#<SERVICE_TYPE>` scopes of the hall channel.
export function hallChannelOf(data) {
  const source = asObject(data) ?? {}
  const scopes = strings(source.scopes)
    .map((scope) => {
      const [game, type = ''] = scope.split('#')
      return game && type ? `${game}#${type.toUpperCase()}` : ''
    })
    .filter(Boolean)
  return { groupId: text(source.groupId), scopes }
}

export function pageQuery({ side, statuses = [], excludeStatuses = [], cursor = '', limit = ORDER_PAGE_SIZE } = {}) {
  const params = { side: side === 'provider' ? 'provider' : 'buyer', limit }
  if (statuses.length) params.statuses = statuses.join(',')
  else if (excludeStatuses.length) params.excludeStatuses = excludeStatuses.join(',')
  if (cursor) params.cursor = cursor
  return params
}

export function createServiceOrderRepository(api) {
  async function call(fallback, send, decode) {
    try {
      return decode((await send()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const order = (raw, fallback) => {
    const data = decodeData(raw, fallback)
    if (!asObject(data)) throw new ApiError(`${fallback}：对象格式异常`)
    return serviceOrderOf(data)
  }
  const none = (raw, fallback) => void decodeData(raw, fallback)
  const post = (fallback, path, body, decode) => call(fallback, () => api.post(path(), body), decode)

  return Object.freeze({
    action: (orderId, { action, version, reason = '', rating, reviewText } = {}) => {
      const fb = ServiceOrderFallback.action
      const body = { action: text(action), reason: text(reason), version: int(version) }
      if (rating !== undefined && rating !== null) body.rating = rating
      if (reviewText !== undefined && reviewText !== null) body.reviewText = text(reviewText)
      return post(fb, () => orderPath(orderId, fb, 'actions'), body, order)
    },

    openDispute: (orderId, { reason, description = '', evidenceOssIds = [] } = {}) => {
      const fb = ServiceOrderFallback.openDispute
      return post(
        fb,
        () => orderPath(orderId, fb, 'disputes'),
        { reason: text(reason), description: text(description), evidenceOssIds: strings(evidenceOssIds) },
        none,
      )
    },

    cancelDispute: (disputeId, { reason = '', version } = {}) => {
      const fb = ServiceOrderFallback.cancelDispute
      return post(fb, () => apiSubPath(ROOT, 'disputes', checkedOrderId(disputeId, fb), 'cancel'), { reason: text(reason), version: int(version) }, none)
    },

    serviceOrderDetail: (orderId) => {
      const fb = ServiceOrderFallback.detail
      return call(fb, () => api.get(orderPath(orderId, fb)), order)
    },

    page: (query) => call(ServiceOrderFallback.page, () => api.get(apiSubPath(ROOT, 'page'), { params: pageQuery(query) }), orderPageOf),

    statusCounts: (side) =>
      call(
        ServiceOrderFallback.statusCounts,
        () => api.get(apiSubPath(ROOT, 'status-counts'), { params: { side: side === 'provider' ? 'provider' : 'buyer' } }),
        (raw, fb) => statusCountsOf(decodeData(raw, fb)),
      ),

    uploadProof: (orderId, { proofKind, ossIds = [], version } = {}) => {
      const fb = ServiceOrderFallback.uploadProof
      return post(
        fb,
        () => orderPath(orderId, fb, 'proofs'),
        { proofKind: text(proofKind).toUpperCase(), ossIds: strings(ossIds), version: int(version) },
        order,
      )
    },

    hall: () =>
      call(
        ServiceOrderFallback.hall,
        () => api.get(apiSubPath(ROOT, 'hall')),
        (raw, fb) => serviceOrdersOf(objects(decodeData(raw, fb))),
      ),

    hallChannel: () =>
      call(
        ServiceOrderFallback.hallChannel,
        () => api.get(apiSubPath(ROOT, 'hall', 'channel')),
        (raw, fb) => hallChannelOf(decodeData(raw, fb)),
      ),

    // Leaving is best effort: the server also drops idle listeners.
    async leaveHall() {
      try {
        await api.post(apiSubPath(ROOT, 'hall', 'leave'), {})
      } catch {
        /* ignored */
      }
    },

    grab: (orderId, { version } = {}) => {
      const fb = ServiceOrderFallback.grab
      return post(fb, () => orderPath(orderId, fb, 'grab'), { version: int(version) }, order)
    },

    joinOrderGroup: (orderId) => {
      const fb = ServiceOrderFallback.joinOrderGroup
      return post(fb, () => orderPath(orderId, fb, 'group', 'join'), {}, order)
    },

    acceptSplit: (orderId, slotNo) => {
      const fb = ServiceOrderFallback.acceptSplit
      return post(fb, () => apiSubPath(ApiPath.orderSplits, checkedOrderId(orderId, fb), 'slots', checkedOrderId(slotNo, fb), 'accept'), {}, none)
    },

    rejectSplit: (orderId, slotNo) => {
      const fb = ServiceOrderFallback.rejectSplit
      return post(fb, () => apiSubPath(ApiPath.orderSplits, checkedOrderId(orderId, fb), 'slots', checkedOrderId(slotNo, fb), 'reject'), {}, none)
    },
  })
}

export const serviceOrderRepository = createServiceOrderRepository(http)
