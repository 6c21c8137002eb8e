// The order staff's calls. Every failure carries the server's message or the operation's
// own text; a 403 means the role was withdrawn, and `onForbidden` hears of it before the
// caller does. Order ids are checked and encoded as path segments; outside texts (the
// external order number, the buyer account) travel only as encoded query values.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, asObject, bool, decodeData, decodeObject, decodePage, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { staffCapabilitiesStore } from '../../session/roles/roleStores.js'
import { isOrderId } from '../orders/index.js'
import { createOptionsOf, staffProfileOf, summaryOf, workbenchOrderOf, WORKBENCH_PAGE_SIZE } from './workbenchRecords.js'

export const ORDER_SERVICE_ROLE = 'ORDER_SERVICE'

export const WorkbenchFallback = Object.freeze({
  me: '获取订单客服资料失败',
  summary: '获取订单工作概览失败',
  orders: '获取待办订单失败',
  order: '获取订单详情失败',
  publish: '发布到接单大厅失败',
  imTarget: '获取订单群失败',
  freeze: '冻结订单失败',
  unfreeze: '解冻订单失败',
  cancel: '撤销录单失败',
  confirmExternalRefund: '确认渠道退款失败',
  options: '获取录单可选项失败',
  buyerByAccount: '未找到该账号',
  checkExternalOrder: '核对订单号失败',
  createOrder: '录单失败',
  changeWorkStatus: '更新接待状态失败',
  changeWelcomeMessage: '更新接待欢迎语失败',
  changeOfflineReply: '更新离线自动回复失败',
})
export const EMPTY_ORDER_NO = '录单返回的订单号为空'

// Only what is set: empty texts, null and undefined are left out.
export function withoutEmpty(values) {
  return Object.fromEntries(
    Object.entries(values).filter(([, value]) => value !== undefined && value !== null && !(typeof value === 'string' && value.trim() === '')),
  )
}

export function createOrderBody(input = {}) {
  const base = {
    gameId: text(input.gameId),
    serviceType: text(input.serviceType).toUpperCase(),
    zoneId: text(input.zoneId),
    requestId: text(input.requestId),
    quantity: 1,
    buyerUserId: text(input.buyerUserId),
    externalOrderNo: text(input.externalOrderNo),
    externalBuyerRef: text(input.externalBuyerRef),
    durationText: text(input.durationText),
    scheduleText: text(input.scheduleText),
    buyerNote: text(input.buyerNote),
  }
  const offer =
    input.custom === true
      ? { custom: true, customTitle: text(input.customTitle), customDescription: text(input.customDescription), customAmount: text(input.customAmount) }
      : { packageTemplateId: text(input.packageTemplateId) }
  return withoutEmpty({ ...base, ...offer })
}

export function createOrderWorkbenchRepository(api, { onForbidden = () => staffCapabilitiesStore.revokeRole(ORDER_SERVICE_ROLE) } = {}) {
  async function call(fallback, send, decode) {
    let error
    try {
      return decode((await send()).data, fallback)
    } catch (caught) {
      error = toApiError(caught, fallback)
    }
    if (error.forbidden) onForbidden(error)
    throw error
  }
  // Ids come from chat cards and events: digits only, refused before any request.
  const orderPath = (orderId, fallback, ...rest) => {
    if (!isOrderId(orderId)) throw new ApiError(fallback)
    return apiSubPath(ApiPath.staffOrderOrders, String(orderId), ...rest)
  }
  const order = (raw, fb) => decodeObject(raw, workbenchOrderOf, fb)
  const profile = (raw, fb) => decodeObject(raw, staffProfileOf, fb)
  // A message change answers the profile, or nothing (the caller then reloads it).
  const profileOrNone = (raw, fb) => {
    const data = decodeData(raw, fb)
    return asObject(data) ? staffProfileOf(data) : null
  }
  // An order write answers the order, or nothing the caller needs to read.
  const orderOrNone = (raw, fb) => {
    const data = decodeData(raw, fb)
    return asObject(data) ? workbenchOrderOf(data) : null
  }
  const orderCall = (name, orderId, send, decode = orderOrNone) => {
    const fb = WorkbenchFallback[name]
    return call(fb, () => send(orderPath(orderId, fb)), decode)
  }

  return Object.freeze({
    me: () => call(WorkbenchFallback.me, () => api.get(ApiPath.staffOrderMe), profile),
    summary: () =>
      call(
        WorkbenchFallback.summary,
        () => api.get(ApiPath.staffOrderSummary),
        (raw, fb) => decodeObject(raw, summaryOf, fb),
      ),

    orders: ({ pageNum = 1, status = '', keyword = '' } = {}) =>
      call(
        WorkbenchFallback.orders,
        () => api.get(ApiPath.staffOrderOrders, { params: withoutEmpty({ pageNum, pageSize: WORKBENCH_PAGE_SIZE, status, keyword }) }),
        (raw, fb) => decodePage(raw, workbenchOrderOf, fb),
      ),

    order: (orderId) => orderCall('order', orderId, (path) => api.get(path), order),
    publish: (orderId) => orderCall('publish', orderId, (path) => api.post(`${path}/publish`, {})),
    freeze: (orderId, reason) => orderCall('freeze', orderId, (path) => api.post(`${path}/freeze`, { reason: text(reason) })),
    unfreeze: (orderId, reason) => orderCall('unfreeze', orderId, (path) => api.post(`${path}/unfreeze`, { reason: text(reason) })),
    cancel: (orderId, reason) => orderCall('cancel', orderId, (path) => api.post(`${path}/cancel`, { reason: text(reason) })),
    confirmExternalRefund: (orderId, remark = '') =>
      orderCall('confirmExternalRefund', orderId, (path) => api.post(`${path}/external-refund`, withoutEmpty({ remark: text(remark) }))),

    imTarget: (orderId) =>
      orderCall(
        'imTarget',
        orderId,
        (path) => api.get(`${path}/im-target`),
        (raw, fb) =>
          decodeObject(
            raw,
            (data) => {
              const peerId = text(data.peerId)
              if (!peerId) throw new ApiError('订单群 格式异常')
              return { conversationId: text(data.conversationId) || `GROUP${peerId}`, peerId, name: text(data.name) }
            },
            fb,
          ),
      ),

    options: ({ gameId = '', serviceType = '' } = {}) =>
      call(
        WorkbenchFallback.options,
        () => api.get(ApiPath.staffOrderOptions, { params: withoutEmpty({ gameId, serviceType }) }),
        (raw, fb) => decodeObject(raw, createOptionsOf, fb),
      ),

    buyerByAccount: (account) =>
      call(
        WorkbenchFallback.buyerByAccount,
        () => api.get(ApiPath.staffOrderBuyerLookup, { params: { account: text(account) } }),
        (raw, fb) =>
          decodeObject(
            raw,
            (data) => {
              const userId = text(data.userId)
              if (!userId) throw new ApiError('买家主键 格式异常')
              return { userId, account: text(data.account), nickname: text(data.nickname), avatar: text(data.avatar) }
            },
            fb,
          ),
      ),

    checkExternalOrder: (externalOrderNo) =>
      call(
        WorkbenchFallback.checkExternalOrder,
        () => api.get(ApiPath.staffOrderExternalCheck, { params: { externalOrderNo: text(externalOrderNo) } }),
        (raw, fb) => decodeObject(raw, (data) => ({ used: bool(data.used), message: text(data.message) }), fb),
      ),

    createOrder: (input) =>
      call(
        WorkbenchFallback.createOrder,
        () => api.post(ApiPath.staffOrderOrders, createOrderBody(input)),
        (raw, fb) => {
          const data = decodeData(raw, fb)
          const orderNo = text(asObject(data) ? (data.orderNo ?? data.id) : data)
          if (!orderNo) throw new ApiError(EMPTY_ORDER_NO)
          return orderNo
        },
      ),

    changeWorkStatus: (workStatus, version) =>
      call(WorkbenchFallback.changeWorkStatus, () => api.put(ApiPath.staffOrderWorkStatus, { workStatus: text(workStatus), version }), profile),
    changeWelcomeMessage: ({ mode, message, version }) =>
      call(WorkbenchFallback.changeWelcomeMessage, () => api.put(ApiPath.staffOrderWelcomeMessage, { mode, message: text(message), version }), profileOrNone),
    changeOfflineReply: ({ mode, message, version }) =>
      call(WorkbenchFallback.changeOfflineReply, () => api.put(ApiPath.staffOrderOfflineReply, { mode, message: text(message), version }), profileOrNone),
  })
}

// Who hears that the server withdrew the role (the workbench, to leave its section).
const withdrawnListeners = new Set()
export function onOrderServiceWithdrawn(fn) {
  withdrawnListeners.add(fn)
  return () => withdrawnListeners.delete(fn)
}

export const orderWorkbenchRepository = createOrderWorkbenchRepository(http, {
  onForbidden: () => {
    staffCapabilitiesStore.revokeRole(ORDER_SERVICE_ROLE)
    for (const fn of [...withdrawnListeners]) fn(ORDER_SERVICE_ROLE)
  },
})
