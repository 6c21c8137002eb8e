// The order staff's records (profile, summary, workbench order, create options) and the
// labels the workbench shows: status chips, sources, proofs, disputes, split members,
// row hints, banners and the progress list. Amounts stay as sent and are read as whole
// cents where compared; times become epoch milliseconds.
import { asObject, bool, httpUrl, id, int, money, nullableInt, objects, serverTime, strings, text } from '../../api/envelope.js'
import { shortPercentText } from '../orders/index.js'

const upper = (value) => text(value).toUpperCase()

// ---- staff profile and summary ----

export function staffProfileOf(raw) {
  return {
    staffId: id(raw.staffId, '客服主键'),
    staffNo: text(raw.staffNo),
    nickname: text(raw.nickname),
    avatar: httpUrl(raw.avatar),
    workStatus: upper(raw.workStatus),
    version: int(raw.version),
    activeTaskCount: int(raw.activeTaskCount),
    maxActiveTasks: int(raw.maxActiveTasks),
    weight: int(raw.weight),
    scopes: objects(raw.scopes, (scope) => ({ gameId: text(scope.gameId), gameName: text(scope.gameName), serviceType: upper(scope.serviceType) })),
    orderWelcomeMode: upper(raw.orderWelcomeMode) === 'PERSONAL' ? 'PERSONAL' : 'PLATFORM',
    orderWelcomeMessage: text(raw.orderWelcomeMessage),
    platformWelcomeMessage: text(raw.platformWelcomeMessage),
    effectiveWelcomeMessage: text(raw.effectiveWelcomeMessage),
    offlineReplyMode: upper(raw.offlineReplyMode) === 'PERSONAL' ? 'PERSONAL' : 'PLATFORM',
    offlineReplyMessage: text(raw.offlineReplyMessage),
    platformOfflineReply: text(raw.platformOfflineReply),
    effectiveOfflineReply: text(raw.effectiveOfflineReply),
  }
}

export function summaryOf(raw) {
  return {
    pendingDispatchCount: int(raw.pendingDispatchCount),
    hallOpenCount: int(raw.hallOpenCount),
    inProgressCount: int(raw.inProgressCount),
    submittedCount: int(raw.submittedCount),
    disputeCount: int(raw.disputeCount),
    averageFirstHandlingSeconds30d: nullableInt(raw.averageFirstHandlingSeconds30d),
    firstHandlingSampleCount30d: int(raw.firstHandlingSampleCount30d),
    dispatchTimeoutCount30d: int(raw.dispatchTimeoutCount30d),
  }
}

// "—" when none or not positive; under a minute "N 秒"; else "M 分" or "M 分 S 秒".
export function firstHandlingText(seconds) {
  if (!Number.isFinite(seconds) || seconds <= 0) return '—'
  const whole = Math.round(seconds)
  if (whole < 60) return `${whole} 秒`
  const minutes = Math.floor(whole / 60)
  const rest = whole % 60
  return rest ? `${minutes} 分 ${rest} 秒` : `${minutes} 分`
}

// ---- the workbench order ----

const proofOf = (raw) => ({ kind: upper(raw.kind), url: httpUrl(raw.url), caption: text(raw.caption), uploadedAt: serverTime(raw.uploadedAt) })

function disputeOf(raw) {
  return {
    id: text(raw.id),
    disputeNo: text(raw.disputeNo),
    status: upper(raw.status),
    applicantRole: upper(raw.applicantRole),
    reason: text(raw.reason),
    description: text(raw.description),
    evidenceUrls: strings(raw.evidenceUrls).map(httpUrl).filter(Boolean),
    decision: text(raw.decision),
    buyerRefundAmount: text(raw.buyerRefundAmount),
    providerSettlementAmount: text(raw.providerSettlementAmount),
    decisionReason: text(raw.decisionReason),
    closeReason: text(raw.closeReason),
    createTime: serverTime(raw.createTime),
    reviewedTime: serverTime(raw.reviewedTime),
    closedTime: serverTime(raw.closedTime),
  }
}

function splitOf(raw) {
  return {
    allAccepted: bool(raw.allAccepted),
    members: objects(raw.members, (member) => ({
      slotNo: int(member.slotNo),
      owner: bool(member.owner),
      status: upper(member.status),
      nickname: text(member.nickname),
      avatar: httpUrl(member.avatar),
      // Shares may carry decimals ("33.5"): kept as basis points, as the split sheet keeps them.
      percentBp: Math.max(0, money(member.percent) ?? 0),
      amount: member.amount === null || member.amount === undefined || member.amount === '' ? null : text(member.amount),
      startProof: bool(member.startProof),
      finishProof: bool(member.finishProof),
    })),
  }
}

const TIMES = ['createTime', 'payTime', 'csDispatchDeadline', 'hallPublishTime', 'hallDeadline', 'grabTime', 'frozenTime']
const TEXTS = [
  'orderNo',
  'gameName',
  'packageName',
  'serviceSpec',
  'totalAmount',
  'buyerUserId',
  'buyerNickname',
  'buyerAvatar',
  'providerUserId',
  'masterName',
  'masterAvatar',
  'gameId',
  'zoneName',
  'region',
  'roleName',
  'currentRank',
  'targetRank',
  'preference',
  'durationText',
  'scheduleText',
  'buyerNote',
  'groupNo',
  'externalOrderNo',
  'frozenReason',
  'groupChatId',
]

export function workbenchOrderOf(raw) {
  const order = { id: id(raw.id, '订单主键') }
  for (const name of TEXTS) order[name] = text(raw[name])
  for (const name of TIMES) order[name] = serverTime(raw[name])
  const dispute = asObject(raw.dispute)
  const split = asObject(raw.split)
  return Object.assign(order, {
    status: upper(raw.status),
    orderSource: upper(raw.orderSource),
    serviceType: upper(raw.serviceType),
    buyerAvatar: httpUrl(raw.buyerAvatar),
    masterAvatar: httpUrl(raw.masterAvatar),
    grabSource: upper(raw.grabSource),
    accepted: bool(raw.accepted),
    // Sent as the text "1" when frozen.
    frozen: text(raw.frozen) === '1' || raw.frozen === true,
    cancellable: bool(raw.cancellable),
    externalRefundPending: bool(raw.externalRefundPending),
    proofs: objects(raw.proofs, proofOf),
    dispute: dispute ? disputeOf(dispute) : null,
    events: objects(raw.events, (event) => ({ title: text(event.title), description: text(event.description), time: serverTime(event.time) })),
    split: split ? splitOf(split) : null,
    version: int(raw.version),
  })
}

// ---- create options ----

export function createOptionsOf(raw) {
  const amount = (value) => (value === null || value === undefined || text(value) === '' ? null : text(value))
  return {
    games: objects(raw.games, (game) => ({ gameId: id(game.gameId, '游戏主键'), gameName: text(game.gameName) })),
    serviceTypes: strings(raw.serviceTypes).map((type) => type.toUpperCase()),
    packages: objects(raw.packages, (item) => ({
      id: id(item.id, '套餐主键'),
      packageName: text(item.packageName),
      price: text(item.price),
      durationMinutes: int(item.durationMinutes),
      serviceSpec: text(item.serviceSpec),
      groupId: text(item.groupId),
      groupName: text(item.groupName),
      zoneIds: strings(item.zoneIds),
    })),
    customMinAmount: amount(raw.customMinAmount),
    customMaxAmount: amount(raw.customMaxAmount),
  }
}

// ---- labels ----

// status: [label, tone]
const STATUS_CHIPS = Object.freeze({
  PENDING_PAYMENT: ['待支付', 'attention'],
  PENDING_DISPATCH: ['待我处理', 'attention'],
  HALL_OPEN: ['大厅待抢', 'waiting'],
  WAITING_ACCEPT: ['待大神接单', 'waiting'],
  ACCEPTED: ['已接单', 'active'],
  IN_SERVICE: ['服务中', 'active'],
  SUBMITTED: ['待确认', 'active'],
  REVIEW: ['待评价', 'success'],
  COMPLETED: ['已完成', 'success'],
  DISPUTE: ['纠纷中', 'danger'],
  CANCELLED: ['已取消', 'closed'],
  REFUNDED: ['已退款', 'closed'],
})

export function staffStatusChip(status) {
  const [label, tone] = STATUS_CHIPS[upper(status)] ?? ['处理中', 'unknown']
  return { label, tone }
}

const SOURCES = Object.freeze({
  HOME_DISPATCH: '首页派单',
  HOME_SELF: '首页自助下单',
  HOME_CUSTOM: '首页自定义需求',
  CS_ENTRY: '客服录单',
  EXTERNAL_CHANNEL: '外部渠道',
  PROFILE_PACKAGE: '大神主页下单',
  PRIVATE_CHAT_PACKAGE: '私聊套餐',
  CUSTOM_ORDER: '自定义单',
})
// Others as they are sent.
export const sourceLabel = (source) => SOURCES[upper(source)] ?? text(source)

const PROOFS = Object.freeze({ LOGIN: '开局截图', START: '开黑截图', FINISH: '结单截图', END: '结束截图' })
export const proofKindLabel = (kind) => PROOFS[upper(kind)] ?? '服务凭证'

const APPLICANTS = Object.freeze({ BUYER: '买家', PROVIDER: '大神' })
export const disputeApplicantLabel = (role) => APPLICANTS[upper(role)] ?? '—'

const DISPUTE_STATES = Object.freeze({ OPEN: '待受理', RESOLVED: '已裁定', CANCELLED: '已撤回', REJECTED: '已驳回' })
export const disputeStatusText = (status) => DISPUTE_STATES[upper(status)] ?? '处理中'
export const isDisputeOpen = (dispute) => ['OPEN', 'PROCESSING'].includes(upper(dispute?.status))

const MEMBER_STATES = Object.freeze({ ACCEPTED: '已接受', INVITED: '待对方接受', OPEN: '待分享' })
export const splitMemberLabel = (member) => (member.owner ? '主接单' : (MEMBER_STATES[upper(member.status)] ?? text(member.status)))

// ---- the orders tab ----

export const WORKBENCH_FILTERS = Object.freeze([
  { key: 'all', label: '跟进中', status: '' },
  { key: 'dispatch', label: '待我处理', status: 'PENDING_DISPATCH' },
  { key: 'hall', label: '大厅待抢', status: 'HALL_OPEN' },
  { key: 'service', label: '服务中', status: 'IN_SERVICE' },
  { key: 'submitted', label: '待确认', status: 'SUBMITTED' },
  { key: 'dispute', label: '纠纷', status: 'DISPUTE' },
])
export const WORKBENCH_PAGE_SIZE = 20

const HINTS = Object.freeze({
  PENDING_DISPATCH: '新订单派给你了，核对需求后发布到接单大厅',
  HALL_OPEN: '已发布，等待大神抢单',
  IN_SERVICE: '大神服务中',
  SUBMITTED: '已提交完成凭证，等买家确认',
  DISPUTE: '纠纷处理中，需平台介入',
})
export function rowHint(order) {
  if (order.frozen) return `已冻结：${order.frozenReason || '人工核查中'}`
  return HINTS[order.status] ?? '点击查看详情'
}

// Freezing makes no sense once an order has ended.
const UNFREEZABLE = new Set(['COMPLETED', 'CANCELLED', 'REFUNDED'])
export const canToggleFreeze = (order) => !UNFREEZABLE.has(order.status)
const GROUP_CLOSED = new Set(['REVIEW', 'COMPLETED', 'CANCELLED', 'REFUNDED'])
export const groupEnded = (order) => GROUP_CLOSED.has(order.status)

// ---- the detail ----

const two = (value) => String(value).padStart(2, '0')
// "MM-DD HH:mm" in local time.
export function shortTime(ms) {
  if (!Number.isFinite(ms)) return ''
  const date = new Date(ms)
  return `${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`
}

// The banners over the detail, in order: { tone colour, text }.
export function detailBanners(order) {
  const banners = []
  if (order.externalRefundPending) banners.push({ color: '#f59e0b', text: '渠道款项还没退：请到渠道后台原路退款，完成后点「确认已在渠道退款」' })
  if (order.status === 'PENDING_DISPATCH') {
    const deadline = Number.isFinite(order.csDispatchDeadline) ? `（${shortTime(order.csDispatchDeadline)} 前未发布将由系统代发布）` : ''
    banners.push({ color: '#22c55e', text: `新订单派给你了：核对需求后发布到接单大厅${deadline}` })
  } else if (order.status === 'HALL_OPEN') {
    banners.push({ color: '#06b6d4', text: `已发布，等待大神抢单${Number.isFinite(order.hallDeadline) ? `（${shortTime(order.hallDeadline)} 截止）` : ''}` })
  } else if (order.status === 'PENDING_PAYMENT') {
    banners.push({ color: '#06b6d4', text: '等待买家付款' })
  } else if (order.status === 'DISPUTE') {
    banners.push({ color: '#f43f5e', text: '纠纷处理中，请在群里跟进双方并收集证据' })
  }
  if (order.frozen) banners.push({ color: '#64748b', text: `已冻结：${order.frozenReason || '人工核查中'}，自动确认与各类超时已暂停` })
  return banners
}

// The order's own events newest first; without any, a list built from its times (entries
// whose time is missing left out).
export function progressOf(order) {
  const timed = (entries) => entries.filter((entry) => Number.isFinite(entry.time)).sort((a, b) => b.time - a.time)
  if (order.events.length > 0) return timed(order.events)
  const source = sourceLabel(order.orderSource)
  const grabbed =
    order.grabSource === 'AUTO'
      ? { title: '系统派给大神', description: order.masterName, time: order.grabTime }
      : { title: '大神抢单成功', description: order.masterName, time: order.grabTime }
  return timed([
    { title: '创建订单', description: source, time: order.createTime },
    { title: '买家已付款', description: '', time: order.payTime },
    { title: '发布到接单大厅', description: '', time: order.hallPublishTime },
    grabbed,
    ...(order.frozen ? [{ title: '订单冻结', description: order.frozenReason, time: order.frozenTime }] : []),
  ])
}

export const splitOwnerLine = (member) => `主接单 · ${shortPercentText(member.percentBp)}`
export const splitMemberLine = (member) => `第 ${member.slotNo} 份 · ${splitMemberLabel(member)} · ${shortPercentText(member.percentBp)}`
