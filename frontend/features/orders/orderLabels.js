// Order states as each side names them, and the tone lists and chips colour them with.

export const OrderStatus = Object.freeze({
  PENDING_PAYMENT: 'PENDING_PAYMENT',
  PENDING_DISPATCH: 'PENDING_DISPATCH',
  HALL_OPEN: 'HALL_OPEN',
  WAITING_ACCEPT: 'WAITING_ACCEPT',
  ACCEPTED: 'ACCEPTED',
  IN_SERVICE: 'IN_SERVICE',
  SUBMITTED: 'SUBMITTED',
  REVIEW: 'REVIEW',
  COMPLETED: 'COMPLETED',
  DISPUTE: 'DISPUTE',
  CANCELLED: 'CANCELLED',
  REFUNDED: 'REFUNDED',
})

// status: [buyer label, provider label, buyer tone, provider tone]
const STATUS_TABLE = Object.freeze({
  PENDING_PAYMENT: ['待支付', '待支付', 'waiting', 'danger'],
  PENDING_DISPATCH: ['待客服安排', '待客服安排', 'waiting', 'danger'],
  HALL_OPEN: ['匹配大神中', '可抢单', 'waiting', 'attention'],
  WAITING_ACCEPT: ['待大神接单', '待接单', 'waiting', 'danger'],
  ACCEPTED: ['已接单', '待开始', 'active', 'attention'],
  IN_SERVICE: ['服务中', '服务中', 'active', 'attention'],
  SUBMITTED: ['待确认', '待老板确认', 'attention', 'waiting'],
  REVIEW: ['待评价', '待评价', 'attention', 'review'],
  COMPLETED: ['已完成', '已完成', 'success', 'success'],
  DISPUTE: ['纠纷中', '纠纷中', 'danger', 'danger'],
  CANCELLED: ['已取消', '已取消', 'closed', 'closed'],
  REFUNDED: ['已退款', '已退款', 'closed', 'closed'],
})
const OTHER = ['处理中', '处理中', 'closed', 'closed']

export const Side = Object.freeze({ BUYER: 'buyer', PROVIDER: 'provider' })

// Provider side: a provider or split member, or nobody yet on an order open in the hall.
export function isProviderSide(order) {
  const role = order?.viewerRole ?? ''
  return role === 'PROVIDER' || role === 'MEMBER' || (role === '' && order?.status === OrderStatus.HALL_OPEN)
}

export const sideOf = (order) => (isProviderSide(order) ? Side.PROVIDER : Side.BUYER)

const rowOf = (status) => STATUS_TABLE[status] ?? OTHER

export function statusLabel(status, side) {
  return rowOf(status)[side === Side.PROVIDER ? 1 : 0]
}

export function statusTone(status, side) {
  return rowOf(status)[side === Side.PROVIDER ? 3 : 2]
}

export const orderStatusLabel = (order) => statusLabel(order.status, sideOf(order))
export const orderStatusTone = (order) => statusTone(order.status, sideOf(order))

export const DISPUTE_STATUS_LABELS = Object.freeze({ OPEN: '待处理', PROCESSING: '处理中', RESOLVED: '已裁定', REJECTED: '已驳回', CANCELLED: '已撤回' })

// Another status is shown as sent.
export const disputeStatusLabel = (status) => DISPUTE_STATUS_LABELS[status] ?? status
