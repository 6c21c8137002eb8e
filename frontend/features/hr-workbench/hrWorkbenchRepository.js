// HR's calls. Every failure carries the server's message or the operation's own text; a
// 403 means the role was withdrawn, and `onForbidden` hears of it before the caller does.
// Ids are checked and encoded as path segments before any request.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, asObject, decodeData, decodeObject, decodePage, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { staffCapabilitiesStore } from '../../session/roles/roleStores.js'
import { withoutEmpty } from '../order-workbench/index.js'
import {
  HR_APPLICATIONS_PAGE_SIZE,
  HR_LOGS_PAGE_SIZE,
  HR_RELATIONS_PAGE_SIZE,
  applicationOf,
  contractOf,
  hrProfileOf,
  hrSummaryOf,
  logEntryOf,
  relationDetailOf,
  relationOf,
} from './hrRecords.js'

export const HR_SERVICE_ROLE = 'HR_SERVICE'

export const HrFallback = Object.freeze({
  me: '获取人事工作台资料失败',
  summary: '获取人事工作概览失败',
  updateWorkStatus: '更新接待状态失败',
  updateWelcomeMessage: '更新自动欢迎语失败',
  updateOfflineReply: '更新离线自动回复失败',
  applications: '获取入驻申请列表失败',
  application: '获取入驻申请详情失败',
  logs: '获取申请处理记录失败',
  executeAction: '处理入驻申请失败',
  imTarget: '获取申请人会话目标失败',
  relations: '获取负责的大神关系失败',
  relationDetail: '获取大神详情失败',
  adjustRelationVipLevel: '调整权益等级失败',
  initialContract: '获取初始合同失败',
  createInitialContract: '新建初始合同失败',
  updateInitialContract: '保存初始合同失败',
  renewalContract: '获取续约合同失败',
  updateRenewalContract: '保存续约合同失败',
})

const isId = (value) => /^[1-9][0-9]{0,18}$/.test(text(value))

export function createHrWorkbenchRepository(api, { onForbidden = () => staffCapabilitiesStore.revokeRole(HR_SERVICE_ROLE) } = {}) {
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
  // A call on one record: its ids checked, then encoded as segments (`between` goes after
  // the first id).
  const on = (name, root, ids, send, decode, between = []) => {
    const fallback = HrFallback[name]
    return call(
      fallback,
      () => {
        if (!ids.every(isId)) throw new ApiError(fallback)
        const [first, ...rest] = ids.map(String)
        return send(apiSubPath(root, first, ...between, ...rest))
      },
      decode,
    )
  }
  const object = (mapper) => (raw, fb) => decodeObject(raw, mapper, fb)
  const page = (mapper) => (raw, fb) => decodePage(raw, mapper, fb)
  const none = (raw, fb) => void decodeData(raw, fb)
  const profile = object(hrProfileOf)
  const messageBody = (mode, message, version) => ({ mode, message: text(message), version })
  const applications = ApiPath.staffHrApplications

  return Object.freeze({
    me: () => call(HrFallback.me, () => api.get(ApiPath.staffHrMe), profile),
    summary: () => call(HrFallback.summary, () => api.get(ApiPath.staffHrSummary), object(hrSummaryOf)),
    updateWorkStatus: (workStatus, version) => call(HrFallback.updateWorkStatus, () => api.put(ApiPath.staffHrWorkStatus, { workStatus, version }), profile),
    updateWelcomeMessage: ({ mode, message, version }) =>
      call(HrFallback.updateWelcomeMessage, () => api.put(ApiPath.staffHrWelcomeMessage, messageBody(mode, message, version)), profile),
    updateOfflineReply: ({ mode, message, version }) =>
      call(HrFallback.updateOfflineReply, () => api.put(ApiPath.staffHrOfflineReply, messageBody(mode, message, version)), profile),

    applications: ({ pageNum = 1, publicUserId = '', status = '' } = {}) =>
      call(
        HrFallback.applications,
        () => api.get(applications, { params: withoutEmpty({ pageNum, pageSize: HR_APPLICATIONS_PAGE_SIZE, publicUserId: text(publicUserId), status }) }),
        page(applicationOf),
      ),
    application: (id) => on('application', applications, [id], (path) => api.get(path), object(applicationOf)),
    logs: (id) =>
      on(
        'logs',
        applications,
        [id],
        (path) => api.get(`${path}/logs`, { params: { pageNum: 1, pageSize: HR_LOGS_PAGE_SIZE } }),
        (raw, fb) => decodePage(raw, logEntryOf, fb).rows,
      ),
    executeAction: (id, { action, version, reason }) =>
      on(
        'executeAction',
        applications,
        [id],
        (path) => api.post(`${path}/actions`, { action, version, ...(text(reason) ? { reason: text(reason) } : {}) }),
        none,
      ),
    imTarget: (id) =>
      on(
        'imTarget',
        applications,
        [id],
        (path) => api.get(`${path}/im-target`),
        object((data) => {
          const imUserId = text(data.imUserId)
          if (!imUserId) throw new ApiError('申请人会话 格式异常')
          return { publicUserId: text(data.publicUserId), nickname: text(data.nickname), avatar: text(data.avatar), imUserId }
        }),
      ),

    relations: ({ pageNum = 1, publicUserId = '' } = {}) =>
      call(
        HrFallback.relations,
        () => api.get(ApiPath.staffHrRelations, { params: withoutEmpty({ pageNum, pageSize: HR_RELATIONS_PAGE_SIZE, publicUserId: text(publicUserId) }) }),
        page(relationOf),
      ),
    relationDetail: (id) => on('relationDetail', ApiPath.staffHrRelations, [id], (path) => api.get(path), object(relationDetailOf)),
    adjustRelationVipLevel: (id, { vipLevel, reason }) =>
      on(
        'adjustRelationVipLevel',
        ApiPath.staffHrRelations,
        [id],
        (path) => api.put(`${path}/vip-level`, { vipLevel, ...(text(reason) ? { reason: text(reason) } : {}) }),
        none,
      ),

    // None answers null; anything else must be an object.
    initialContract: (id) =>
      on(
        'initialContract',
        applications,
        [id],
        (path) => api.get(`${path}/initial-contract`),
        (raw, fb) => {
          const data = decodeData(raw, fb)
          if (data === null || data === undefined) return null
          if (!asObject(data)) throw new ApiError('初始合同格式异常')
          return contractOf(data)
        },
      ),
    createInitialContract: (id, body) =>
      on(
        'createInitialContract',
        applications,
        [id],
        (path) => api.post(`${path}/initial-contract`, body),
        (raw, fb) => {
          const data = decodeData(raw, fb)
          const created = text(asObject(data) ? (data.id ?? data.contractId) : data)
          if (!created) throw new ApiError('合同ID格式异常')
          return created
        },
      ),
    updateInitialContract: (id, contractId, body) =>
      on('updateInitialContract', applications, [id, contractId], (path) => api.put(path, body), none, ['initial-contract']),
    renewalContract: (contractId) => on('renewalContract', ApiPath.staffHrRenewals, [contractId], (path) => api.get(path), object(contractOf)),
    updateRenewalContract: (contractId, body) => on('updateRenewalContract', ApiPath.staffHrRenewals, [contractId], (path) => api.put(path, body), none),
  })
}

const withdrawnListeners = new Set()
// The workbench leaves its section when a call finds the role withdrawn.
export function onHrServiceWithdrawn(fn) {
  withdrawnListeners.add(fn)
  return () => withdrawnListeners.delete(fn)
}

export const hrWorkbenchRepository = createHrWorkbenchRepository(http, {
  onForbidden: () => {
    staffCapabilitiesStore.revokeRole(HR_SERVICE_ROLE)
    for (const fn of [...withdrawnListeners]) fn(HR_SERVICE_ROLE)
  },
})
