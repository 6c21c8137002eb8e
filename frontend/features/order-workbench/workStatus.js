// Reception status: its dot colour, its label, and the order staff's choices.
const COLORS = Object.freeze({ AVAILABLE: '#22c55e', BUSY: '#f59e0b' })
const LABELS = Object.freeze({ AVAILABLE: '可接待', BUSY: '处理中', OFFLINE: '已离线' })

export const workStatusColor = (status) => COLORS[status] ?? '#94a3b8'
export const workStatusLabel = (status) => LABELS[status] ?? (status || '未知状态')

export const ORDER_STAFF_STATUS_CHOICES = Object.freeze([
  { value: 'AVAILABLE', label: '可接待', description: '接收首页「找客服」的新咨询和系统派单' },
  { value: 'BUSY', label: '处理中', description: '暂停分配新咨询和派单，手上的咨询、订单照常处理，买家仍由你接待' },
  { value: 'OFFLINE', label: '已离线', description: '暂停分配，买家发消息时自动发送离线回复；还没发报价的咨询，买家再点「找客服」会转给在线客服' },
])

// "在办 N" or "在办 N/M" when there is a limit.
export const activeTasksText = (profile) =>
  profile.maxActiveTasks > 0 ? `在办 ${profile.activeTaskCount}/${profile.maxActiveTasks}` : `在办 ${profile.activeTaskCount}`

// "在办任务 / 上限" as figures; a limit of 0 means none is set.
export const activeTasksFigure = (profile) => `${profile.activeTaskCount} / ${profile.maxActiveTasks > 0 ? profile.maxActiveTasks : '—'}`
