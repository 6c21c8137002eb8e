// The rules of provider onboarding that hold whatever its store: application and contract
// states, the sets the steps read, deposit channels and limits, and the default entitlement.

export const ApplicationStatus = Object.freeze({
  waiting: 'WAITING_ASSIGNMENT',
  assigned: 'ASSIGNED',
  communicating: 'COMMUNICATING',
  contractPending: 'CONTRACT_PENDING',
  reviewPending: 'REVIEW_PENDING',
  depositPending: 'DEPOSIT_PENDING',
  approved: 'APPROVED',
  partiallyApproved: 'PARTIALLY_APPROVED',
  rejected: 'REJECTED',
  cancelled: 'CANCELLED',
})

export const ContractStatus = Object.freeze({
  draft: 'DRAFT',
  requested: 'REQUESTED',
  pendingReview: 'PENDING_REVIEW',
  depositPending: 'DEPOSIT_PENDING',
  approved: 'APPROVED',
  active: 'ACTIVE',
  rejected: 'REJECTED',
  expired: 'EXPIRED',
  terminated: 'TERMINATED',
})

export const FINISHED = new Set([ApplicationStatus.approved, ApplicationStatus.partiallyApproved, ApplicationStatus.rejected, ApplicationStatus.cancelled])

// The applicant may put their copies in while the contract is in these states.
export const APPLICANT_EDITABLE = new Set([ContractStatus.draft, ContractStatus.requested, ContractStatus.rejected])

export const ENDED = new Set([ContractStatus.expired, ContractStatus.terminated])

export const RENEWAL_CARRIES_DEPOSIT = '续约处理中，保证金将转入续约合同，不能申请退还'

export const OPEN_RENEWAL = new Set([
  ContractStatus.draft,
  ContractStatus.requested,
  ContractStatus.rejected,
  ContractStatus.pendingReview,
  ContractStatus.depositPending,
])

export const DEPOSIT_CHANNELS = Object.freeze([
  { code: 'wechat', name: '微信支付' },
  { code: 'alipay', name: '支付宝' },
])

export const DEPOSIT_PAY_DAYS = 7

export const COPY_LIMIT = 9

export const DAY_MS = 24 * 3600 * 1000

export const STALE = '数据已更新，请刷新后重试'

export const defaultEntitlement = () => ({
  vipLevel: 0,
  levelName: '',
  vipActive: false,
  maxGames: 1,
  maxServicesPerGame: 1,
  grace: null,
})
