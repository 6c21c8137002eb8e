// The HR workbench's records (profile, summary, application and its log, contract, relation
// and provider record), its vocabularies, and the pure rules the views share: durations, log
// lines, the contract's dates and body, copy checks, level names and tag colours.
import { asObject, bool, httpUrl, id, int, nullableInt, objects, serverTime, strings, text } from '../../api/envelope.js'
import { serviceTypeLabel } from '../../shared/format/serviceTypes.js'

const upper = (value) => text(value).toUpperCase()
const urls = (value) => strings(value).map(httpUrl).filter(Boolean)

export const HR_APPLICATIONS_PAGE_SIZE = 20
export const HR_RELATIONS_PAGE_SIZE = 12
export const HR_LOGS_PAGE_SIZE = 100
export const COPY_LIMIT = 9

// ---- vocabularies ----

const APPLICATION_STATUS = Object.freeze({
  SUBMITTED: '已提交',
  WAITING_ASSIGNMENT: '待分配',
  ASSIGNED: '待开始',
  COMMUNICATING: '沟通中',
  CONTRACT_PENDING: '合同上传中',
  REVIEW_PENDING: '后台核验中',
  DEPOSIT_PENDING: '待缴保证金',
  APPROVED: '已通过',
  PARTIALLY_APPROVED: '部分通过',
  REJECTED: '已拒绝',
  CANCELLED: '已取消',
})
export const applicationStatusLabel = (status) => APPLICATION_STATUS[upper(status)] ?? (upper(status) ? '状态更新中' : '未知状态')

const INTENT_REVIEW = Object.freeze({ PENDING: '待审核', APPROVED: '已通过', REJECTED: '已拒绝' })
export const intentReviewLabel = (status) => INTENT_REVIEW[upper(status)] ?? '待审核'

const CONTRACT_STATUS = Object.freeze({
  DRAFT: '草稿',
  REQUESTED: '待补齐双方副本',
  PENDING_REVIEW: '待审核',
  DEPOSIT_PENDING: '待缴保证金',
  APPROVED: '待生效',
  ACTIVE: '生效中',
  REJECTED: '已拒绝',
  TERMINATED: '已终止',
  EXPIRED: '已到期',
})
export const contractStatusLabel = (status) => CONTRACT_STATUS[upper(status)] ?? '处理中'

const RELATION_CONTRACT_STATUS = Object.freeze({
  DRAFT: '签署中',
  REQUESTED: '续约待处理',
  PENDING_REVIEW: '待审核',
  DEPOSIT_PENDING: '待缴保证金',
  APPROVED: '待生效',
  ACTIVE: '生效中',
  REJECTED: '已驳回',
  EXPIRED: '已到期',
  TERMINATED: '已终止',
})
export const relationContractLabel = (status) => RELATION_CONTRACT_STATUS[upper(status)] ?? '处理中'
export function relationContractTone(status) {
  const value = upper(status)
  if (value === 'ACTIVE') return 'success'
  if (value === 'APPROVED' || value === 'PENDING_REVIEW') return 'warning'
  if (value === 'REJECTED' || value === 'TERMINATED') return 'danger'
  return 'accent'
}

const SUSPENSION = Object.freeze({
  DEPOSIT_DEFICIENT: '暂停 · 保证金不足',
  QUALITY_VIOLATION: '暂停 · 质量考核',
  CONTRACT_EXPIRED: '暂停 · 合同到期',
  CONTRACT_TERMINATED: '暂停 · 合同终止',
  MEMBERSHIP: '暂停 · 权益到期',
  ADMIN: '暂停 · 平台处理',
  USER_REVOKED: '暂停 · 本人关闭',
})
export function authorizationLabel({ status, suspensionSource }) {
  const value = upper(status)
  if (value === 'ACTIVE') return '接单中'
  if (value === 'PENDING') return '待开通'
  return SUSPENSION[upper(suspensionSource)] ?? '已暂停'
}

const SHOP_STATUS = Object.freeze({ PUBLISHED: '已发布', REVIEWING: '审核中', REJECTED: '已驳回', DRAFT: '待完善', OFFLINE: '已下线' })
export const shopStatusLabel = (status) => SHOP_STATUS[upper(status)] ?? ''

const LOG_ACTIONS = Object.freeze({
  SUBMIT: '提交申请',
  AUTO_ASSIGN: '自动分配',
  AUTO_RETRY_ASSIGN: '重新自动分配',
  MANUAL_ASSIGN: '人工分配',
  REASSIGN: '重新分配',
  HR_RELATION_TRANSFER: '负责人转交',
  HR_EMERGENCY_TRANSFER: '后台应急接管',
  START_COMMUNICATION: '开始沟通',
  CONTRACT_PENDING: '发起合同上传',
  SUBMIT_REVIEW: '进入后台核验',
  CONTRACT_SUBMIT: '双方合同已提交',
  CONTRACT_REJECTED: '合同核验未通过',
  CONTRACT_VERIFIED: '合同核验通过',
  APPROVE: '审核通过',
  REJECT: '审核拒绝',
  CANCEL: '取消申请',
})
export const logActionLabel = (action) => (upper(action) ? (LOG_ACTIONS[upper(action)] ?? '其他操作') : '未知操作')
// A log line: its content, else the statuses it moved between.
export const logLineText = (entry) => text(entry.content) || `${applicationStatusLabel(entry.fromStatus)} → ${applicationStatusLabel(entry.toStatus)}`

// Statuses the dashboard counts and the list filters by.
export const APPLICATION_FILTERS = Object.freeze([
  { value: '', label: '全部状态' },
  { value: 'ASSIGNED', label: '待开始' },
  { value: 'COMMUNICATING', label: '沟通中' },
  { value: 'CONTRACT_PENDING', label: '合同上传中' },
  { value: 'REVIEW_PENDING', label: '后台核验中' },
  { value: 'DEPOSIT_PENDING', label: '待缴保证金' },
])
export const DASHBOARD_COUNTS = Object.freeze([
  { key: 'assignedCount', label: '待开始', status: 'ASSIGNED' },
  { key: 'communicatingCount', label: '沟通中', status: 'COMMUNICATING' },
  { key: 'contractPendingCount', label: '合同上传', status: 'CONTRACT_PENDING' },
  { key: 'reviewPendingCount', label: '待终审', status: 'REVIEW_PENDING' },
  { key: 'depositPendingCount', label: '待缴保证金', status: 'DEPOSIT_PENDING' },
  { key: 'activeRelationCount', label: '长期负责', status: null },
])
export const HR_STATUS_CHOICES = Object.freeze([
  { value: 'AVAILABLE', label: '可接待', description: '可以接收新的入驻申请' },
  { value: 'BUSY', label: '处理中', description: '暂缓分配新的申请；超过 24 小时，你长期负责的用户的新申请会改派给其他同事' },
  {
    value: 'OFFLINE',
    label: '已离线',
    description: '停止接收新的申请，申请人发消息时自动发送离线回复；超过 24 小时，你长期负责的用户的新申请会改派给其他同事',
  },
])

// Statuses in which HR may contact the applicant, and in which the contract link shows.
const CONTACTABLE = new Set(['COMMUNICATING', 'CONTRACT_PENDING', 'REVIEW_PENDING', 'DEPOSIT_PENDING', 'APPROVED', 'PARTIALLY_APPROVED'])
export const canContactApplicant = (application) => CONTACTABLE.has(application.status)
export const canStartCommunication = (application) => application.status === 'ASSIGNED'
export function showsContractLink(application) {
  if (application.status === 'COMMUNICATING' || application.status === 'CONTRACT_PENDING') return true
  return (application.status === 'REVIEW_PENDING' || application.status === 'DEPOSIT_PENDING') && application.hasInitialContract
}
const EDITABLE_CONTRACT = new Set(['DRAFT', 'REQUESTED', 'REJECTED'])
export const contractEditable = (contract) => !contract || EDITABLE_CONTRACT.has(contract.status)

// ---- durations ----

// Under a minute "N 秒"; under an hour "N 分钟" (rounded); else "H 小时" or "H 小时 M 分钟".
export function durationText(seconds) {
  const value = Number(seconds)
  if (seconds === null || seconds === undefined || !Number.isFinite(value) || value < 0) return '—'
  if (value < 60) return `${Math.round(value)} 秒`
  if (value < 3600) return `${Math.round(value / 60)} 分钟`
  const minutes = Math.round(value / 60)
  const hours = Math.floor(minutes / 60)
  const rest = minutes % 60
  return rest ? `${hours} 小时 ${rest} 分钟` : `${hours} 小时`
}

// ---- records ----

const scopeOf = (raw) => ({ gameId: text(raw.gameId), gameName: text(raw.gameName), serviceType: upper(raw.serviceType) })

export function hrProfileOf(raw) {
  return {
    id: id(raw.id, '员工ID'),
    staffNo: text(raw.staffNo),
    publicUserId: text(raw.publicUserId),
    nickname: text(raw.nickname),
    avatar: httpUrl(raw.avatar),
    workStatus: upper(raw.workStatus),
    version: int(raw.version),
    activeTaskCount: int(raw.activeTaskCount),
    maxActiveTasks: int(raw.maxActiveTasks),
    onboardingWelcomeMode: upper(raw.onboardingWelcomeMode) === 'PERSONAL' ? 'PERSONAL' : 'PLATFORM',
    onboardingWelcomeMessage: text(raw.onboardingWelcomeMessage),
    platformWelcomeMessage: text(raw.platformWelcomeMessage),
    effectiveWelcomeMessage: text(raw.effectiveWelcomeMessage),
    offlineReplyMode: upper(raw.offlineReplyMode) === 'PERSONAL' ? 'PERSONAL' : 'PLATFORM',
    offlineReplyMessage: text(raw.offlineReplyMessage),
    platformOfflineReply: text(raw.platformOfflineReply),
    effectiveOfflineReply: text(raw.effectiveOfflineReply),
    scopes: objects(raw.scopes, scopeOf),
  }
}

export function hrSummaryOf(raw) {
  return {
    assignedCount: int(raw.assignedCount),
    communicatingCount: int(raw.communicatingCount),
    contractPendingCount: int(raw.contractPendingCount),
    reviewPendingCount: int(raw.reviewPendingCount),
    depositPendingCount: int(raw.depositPendingCount),
    activeRelationCount: int(raw.activeRelationCount),
    averageFirstHandlingSeconds30d: nullableInt(raw.averageFirstHandlingSeconds30d),
    firstHandlingSampleCount30d: int(raw.firstHandlingSampleCount30d),
  }
}

const intentOf = (raw) => ({
  id: text(raw.id),
  gameId: text(raw.gameId),
  gameName: text(raw.gameName),
  gameIconOssId: text(raw.gameIconOssId),
  gameIconUrl: httpUrl(raw.gameIconUrl),
  serviceType: upper(raw.serviceType),
  zoneIds: strings(raw.zoneIds),
  zoneNames: strings(raw.zoneNames).filter(Boolean),
  reviewStatus: upper(raw.reviewStatus),
  rejectReason: text(raw.rejectReason),
})

export function applicationOf(raw) {
  return {
    id: id(raw.id, '申请ID'),
    applicationNo: text(raw.applicationNo),
    applicantPublicUserId: text(raw.applicantPublicUserId),
    applicantNickname: text(raw.applicantNickname),
    applicantAvatar: httpUrl(raw.applicantAvatar),
    intentGameId: text(raw.intentGameId),
    intentGameName: text(raw.intentGameName),
    intentServiceType: upper(raw.intentServiceType),
    intents: objects(raw.intents, intentOf),
    maxGameCountSnapshot: int(raw.maxGameCountSnapshot),
    maxServicesPerGameSnapshot: int(raw.maxServicesPerGameSnapshot),
    status: upper(raw.status),
    submittedTime: serverTime(raw.submittedTime),
    firstCommunicationTime: serverTime(raw.firstCommunicationTime),
    submitToCommunicationSeconds: nullableInt(raw.submitToCommunicationSeconds),
    lastStatusTime: serverTime(raw.lastStatusTime),
    rejectReason: text(raw.rejectReason),
    contractEffective: bool(raw.contractEffective),
    hasInitialContract: bool(raw.hasInitialContract),
    depositPayDeadline: serverTime(raw.depositPayDeadline),
    version: int(raw.version),
  }
}

// "<first game>等 N 个方向" for several directions, else "<game> · 陪/练".
export function intentSummary(application) {
  const intents = application.intents
  if (intents.length > 1) return `${intents[0].gameName}等 ${intents.length} 个方向`
  const first = intents[0] ?? { gameName: application.intentGameName, serviceType: application.intentServiceType }
  return `${first.gameName} · ${serviceTypeLabel(first.serviceType)}`
}

export const logEntryOf = (raw) => ({
  id: text(raw.id),
  actionType: upper(raw.actionType),
  fromStatus: upper(raw.fromStatus),
  toStatus: upper(raw.toStatus),
  operatorType: upper(raw.operatorType),
  content: text(raw.content),
  createTime: serverTime(raw.createTime),
})

const scopeViewOf = (raw) => ({
  gameId: text(raw.gameId),
  gameName: text(raw.gameName),
  gameIconUrl: httpUrl(raw.gameIconUrl),
  themeColor: text(raw.themeColor),
  serviceType: upper(raw.serviceType),
  status: upper(raw.status),
  zoneNames: strings(raw.zoneNames).filter(Boolean),
})
const contractScopeOf = (raw) => ({ ...scopeViewOf(raw), gameId: id(raw.gameId, '合同游戏ID') })

export function contractOf(raw) {
  return {
    id: id(raw.id, '合同ID'),
    applicationId: id(raw.applicationId, '申请ID'),
    providerId: text(raw.providerId),
    publicUserId: text(raw.publicUserId),
    previousContractId: text(raw.previousContractId),
    contractNo: text(raw.contractNo),
    contractType: upper(raw.contractType) === 'RENEWAL' ? 'RENEWAL' : 'INITIAL',
    startTime: serverTime(raw.startTime),
    endTime: serverTime(raw.endTime),
    attachmentOssIds: strings(raw.attachmentOssIds),
    attachmentUrls: urls(raw.attachmentUrls),
    applicantAttachmentOssIds: strings(raw.applicantAttachmentOssIds),
    applicantAttachmentUrls: urls(raw.applicantAttachmentUrls),
    status: upper(raw.status),
    rejectReason: text(raw.rejectReason),
    scopes: objects(raw.scopes, contractScopeOf),
    version: int(raw.version),
    createTime: serverTime(raw.createTime),
  }
}

const authorizationOf = (raw) => ({
  gameId: text(raw.gameId),
  gameName: text(raw.gameName),
  serviceType: upper(raw.serviceType),
  status: upper(raw.status),
  suspensionSource: upper(raw.suspensionSource),
  zoneNames: strings(raw.zoneNames).filter(Boolean),
})

export function relationOf(raw) {
  return {
    id: id(raw.id, '关系ID'),
    publicUserId: text(raw.publicUserId),
    nickname: text(raw.nickname),
    avatar: httpUrl(raw.avatar),
    applicationId: text(raw.applicationId),
    applicationNo: text(raw.applicationNo),
    applicationStatus: upper(raw.applicationStatus),
    imUserId: text(raw.imUserId),
    gameId: text(raw.gameId),
    gameName: text(raw.gameName),
    serviceType: upper(raw.serviceType),
    contractStatus: upper(raw.contractStatus),
    contractEndTime: serverTime(raw.contractEndTime),
    activeContractCount: int(raw.activeContractCount),
    contractExpiring: bool(raw.contractExpiring),
    renewalContractId: text(raw.renewalContractId),
    renewalContractNo: text(raw.renewalContractNo),
    renewalContractStatus: upper(raw.renewalContractStatus),
    startedTime: serverTime(raw.startedTime),
    authorizations: objects(raw.authorizations, authorizationOf),
  }
}

const archiveOf = (raw) => ({
  contractNo: text(raw.contractNo),
  previousContractNo: text(raw.previousContractNo),
  contractType: upper(raw.contractType) === 'RENEWAL' ? 'RENEWAL' : 'INITIAL',
  status: upper(raw.status),
  startTime: serverTime(raw.startTime),
  endTime: serverTime(raw.endTime),
  staffAttachmentUrls: urls(raw.staffAttachmentUrls),
  applicantAttachmentUrls: urls(raw.applicantAttachmentUrls),
  submittedTime: serverTime(raw.submittedTime),
  reviewedTime: serverTime(raw.reviewedTime),
  rejectReason: text(raw.rejectReason),
  terminateReason: text(raw.terminateReason),
  scopes: objects(raw.scopes, scopeViewOf),
  createTime: serverTime(raw.createTime),
  depositStatus: upper(raw.depositStatus),
  depositRequiredAmount: text(raw.depositRequiredAmount),
  depositPaidAmount: text(raw.depositPaidAmount),
  depositForfeitedAmount: text(raw.depositForfeitedAmount),
  depositRefundableAmount: text(raw.depositRefundableAmount),
  renewalPending: bool(raw.renewalPending),
})

export function relationDetailOf(raw) {
  const member = asObject(raw.member) ?? {}
  return {
    ...relationOf(raw),
    providerNo: text(raw.providerNo),
    displayName: text(raw.displayName),
    introduction: text(raw.introduction),
    profileStatus: upper(raw.profileStatus),
    shopName: text(raw.shopName),
    shopAnnouncement: text(raw.shopAnnouncement),
    shopTags: objects(raw.shopTags, (tag) => (typeof tag === 'string' ? { name: tag, color: '' } : { name: text(tag.name), color: text(tag.color) })),
    shopCoverUrl: httpUrl(raw.shopCoverUrl),
    shopMediaUrls: urls(raw.shopMediaUrls),
    shopStatus: upper(raw.shopStatus),
    openOrderCount: int(raw.openOrderCount),
    openDisputeCount: int(raw.openDisputeCount),
    contracts: objects(raw.contracts, archiveOf),
    member: {
      vipLevel: int(member.vipLevel),
      levelName: text(member.levelName),
      vipActive: bool(member.vipActive),
      vipExpireTime: serverTime(member.vipExpireTime),
      levels: objects(member.levels, (level) => ({ vipLevel: int(level.vipLevel), levelName: text(level.levelName) })),
    },
  }
}

// A level by its name, else "VIP <n>".
export const levelText = (level) => text(level?.levelName) || `VIP ${int(level?.vipLevel)}`

// "#" and six hex digits; of eight, the last six; anything else the theme colour.
export function tagColour(value, theme) {
  const hex = text(value).replace(/^#/, '')
  if (/^[0-9a-f]{6}$/i.test(hex)) return `#${hex}`
  if (/^[0-9a-f]{8}$/i.test(hex)) return `#${hex.slice(2)}`
  return theme
}

// ---- the contract's dates ----

const pad = (n) => String(n).padStart(2, '0')
// A local calendar day as "YYYY-MM-DD".
export const dayText = (date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
const shifted = (today, days) => {
  const date = new Date(today.getFullYear(), today.getMonth(), today.getDate() + days)
  return dayText(date)
}

// The days the pickers offer: start from a year back up to today (initial) or ten years
// ahead (renewal); end from a year back up to ten years ahead.
export function contractDateBounds(contractType, today = new Date()) {
  return {
    startMin: shifted(today, -365),
    startMax: shifted(today, contractType === 'RENEWAL' ? 3650 : 0),
    endMin: shifted(today, -365),
    endMax: shifted(today, 3650),
  }
}

// Why the dates cannot be saved ('' when they can).
export function contractDatesProblem({ contractType, startDate, endDate }, today = new Date()) {
  if (!startDate || !endDate) return '请填写合同日期'
  if (endDate < startDate) return '合同结束日期不能早于开始日期'
  if (contractType !== 'RENEWAL' && startDate > dayText(today)) return '首签合同开始日期不能晚于今天'
  return ''
}

// The day of an epoch time in local time ('' when none).
export const dayOfTime = (ms) => (Number.isFinite(ms) ? dayText(new Date(ms)) : '')

// The body the editor saves: local date-times without a zone, start at the day's beginning
// and end at its last second; never submitted from here.
export function contractBody({ applicationId, contractType, startDate, endDate, attachmentOssIds, version }) {
  return {
    applicationId: text(applicationId),
    contractType,
    startTime: `${startDate}T00:00:00.000`,
    endTime: `${endDate}T23:59:59.000`,
    attachmentOssIds: [...attachmentOssIds],
    ...(Number.isInteger(version) && version > 0 ? { version } : {}),
    submit: false,
  }
}

// ---- copies ----

// B, KB, MB or GB, with one decimal under 100.
export function copySizeText(bytes) {
  const n = Math.max(0, Number(bytes) || 0)
  const units = [
    ['GB', 1024 ** 3],
    ['MB', 1024 ** 2],
    ['KB', 1024],
  ]
  for (const [name, unit] of units) {
    if (n >= unit) {
      const value = n / unit
      return `${value < 100 ? value.toFixed(1) : Math.round(value)}${name}`
    }
  }
  return `${Math.round(n)}B`
}

// Images open in the viewer; everything else opens externally (http(s) addresses only).
export const isImageUrl = (url) => /\.(png|jpe?g|gif|webp|bmp)(\?|#|$)/i.test(String(url ?? ''))

// How HR's copy editor words its refusals and success.
export const HR_COPY_TEXTS = Object.freeze({
  tooLarge: (size) => `单个人事合同文件不能超过 20MB，当前 ${copySizeText(size)}`,
  uploaded: '附件上传成功',
})
export const HR_COPY_LIMIT_TEXT = '人事合同副本最多上传 9 个文件'
