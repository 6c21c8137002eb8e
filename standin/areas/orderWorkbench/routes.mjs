// The order staff's calls under /app/staff/order/: every one answers 403 to an account
// without ORDER_SERVICE, and shows or changes only orders in the caller's charge and scope
// (anything else is "订单不存在"). Buyer lookup matches an account name or phone number
// exactly, so it cannot be used to list accounts.
import { NOT_FOUND, shareCents } from '../orders/rules.mjs'
import { wireOrder } from '../orders/views.mjs'
import { centsText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { SERVICE_TYPES } from '../market/state.mjs'
import { MESSAGE_MODES, WORK_STATUSES } from './state.mjs'
import { idParams, noQuery, object, requestId } from '../../schema.mjs'

const digits = { type: 'string', pattern: '^[0-9]{1,19}$' }
const version = {
  anyOf: [
    { type: 'integer', minimum: 0 },
    { type: 'string', pattern: '^[0-9]{1,12}$' },
  ],
}
const pageQuery = object({
  pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,5}$' },
  pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' },
  status: { type: 'string', pattern: '^[A-Z_]{1,32}$' },
  keyword: { type: 'string', maxLength: 64 },
})
const reasonBody = (max) => object({ reason: { type: 'string', maxLength: max } })
const refundBody = { ...object({ remark: { type: 'string', maxLength: 200 } }), type: ['object', 'null'] }
const optionsQuery = object({ gameId: digits, serviceType: { enum: SERVICE_TYPES } })
const lookupQuery = object({ account: { type: 'string', minLength: 1, maxLength: 64 } }, ['account'])
const externalNo = { type: 'string', minLength: 1, maxLength: 64, pattern: '\\S' }
const checkQuery = object({ externalOrderNo: externalNo }, ['externalOrderNo'])
const createBody = object(
  {
    gameId: digits,
    serviceType: { enum: SERVICE_TYPES },
    zoneId: { type: 'string', pattern: '^[0-9]{0,19}$' },
    packageTemplateId: { type: 'string', maxLength: 64 },
    custom: { type: 'boolean' },
    customTitle: { type: 'string', maxLength: 64 },
    customDescription: { type: 'string', maxLength: 300 },
    customAmount: { type: 'string', pattern: '^[0-9]{1,7}(\\.[0-9]{1,2})?$' },
    requestId,
    quantity: { type: 'integer', minimum: 1, maximum: 1 },
    buyerUserId: digits,
    externalOrderNo: externalNo,
    externalBuyerRef: { type: 'string', maxLength: 64 },
    durationText: { type: 'string', maxLength: 40 },
    scheduleText: { type: 'string', maxLength: 40 },
    buyerNote: { type: 'string', maxLength: 200 },
  },
  ['gameId', 'serviceType', 'requestId', 'externalOrderNo'],
)
const workStatusBody = object({ workStatus: { enum: WORK_STATUSES }, version }, ['workStatus', 'version'])
const messageBody = object({ mode: { enum: MESSAGE_MODES }, message: { type: 'string', maxLength: 500 }, version }, ['mode', 'version'])

const ENDED = new Set(['REVIEW', 'COMPLETED', 'CANCELLED', 'REFUNDED'])
const OPEN_DISPUTE = new Set(['OPEN', 'PROCESSING'])

export default async function orderWorkbenchRoutes(app, { state }) {
  const orders = state.serviceOrders
  const desk = state.orderWorkbench

  // Staff only.
  const staff = (handler) => async (request) => {
    if (!desk.isStaff(request.account)) throw new Refusal(403, '当前账号没有订单客服权限')
    return handler(request, request.account)
  }
  const charged = (request, account) => {
    const order = orders.find(request.params.id)
    if (!order || !desk.inCharge(account, order)) throw new Refusal(404, NOT_FOUND)
    return order
  }

  // The order as the staff member sees it.
  function staffOrder(order, account) {
    const t = orders.timeText
    const wire = wireOrder(state, order, account, 'ORDER_SERVICE')
    const buyer = state.accounts.byKey(order.buyerId)
    const dispute = order.dispute
    const split = order.split
    return {
      ...wire,
      buyerUserId: order.buyerId ?? '',
      buyerNickname: buyer?.nickname ?? '',
      buyerAvatar: buyer?.avatar ?? '',
      csDispatchDeadline: order.deadline?.kind === 'dispatch' && !order.frozen ? t(order.deadline.at) : null,
      hallPublishTime: t(order.hallPublishTime),
      grabTime: t(order.acceptTime),
      grabSource: order.grabSource,
      accepted: order.acceptTime !== null,
      externalBuyerRef: order.externalBuyerRef,
      frozenTime: t(order.frozenTime),
      cancellable:
        ['CS_ENTRY', 'EXTERNAL_CHANNEL'].includes(order.orderSource) && ['PENDING_DISPATCH', 'HALL_OPEN'].includes(order.status) && order.providerId === null,
      externalRefundPending: order.externalRefundPending,
      dispute: dispute
        ? {
            ...wire.dispute,
            applicantRole: dispute.applicantId === order.buyerId ? 'BUYER' : dispute.applicantId === order.providerId ? 'PROVIDER' : '',
            reviewedTime: null,
            closedTime: OPEN_DISPUTE.has(dispute.status) ? null : t(order.events.at(-1)?.time ?? null),
          }
        : null,
      split: split ? staffSplit(order) : null,
    }
  }

  // The plan as the owner sees it (the split store owns it), read as the owner's line
  // first and then one line per share. Each share's amount is its settled cents or its
  // estimate; the owner takes what the shares leave of the income.
  function staffSplit(order) {
    const plan = state.splits.view(order, orders.accountOf(order.providerId), 'PROVIDER')
    if (!plan || plan.slots.length === 0) return null
    const slotCents = order.split.slots.reduce((sum, slot) => sum + (slot.amountCents ?? shareCents(order.providerIncomeCents, slot.percent)), 0)
    const ownerCents = order.settled ? order.settledCents : order.providerIncomeCents - slotCents
    const owner = {
      slotNo: null,
      owner: true,
      status: 'ACCEPTED',
      nickname: plan.owner?.nickname ?? '',
      avatar: plan.owner?.avatar ?? '',
      percent: plan.ownerPercent,
      amount: centsText(Math.max(0, ownerCents)),
      startProof: orders.hasProof(order, order.providerId, true),
      finishProof: orders.hasProof(order, order.providerId, false),
    }
    const members = plan.slots.map((slot) => ({
      slotNo: slot.slotNo,
      owner: false,
      status: slot.status,
      nickname: slot.member?.nickname ?? '',
      avatar: slot.member?.avatar ?? '',
      percent: slot.percent,
      amount: slot.amount,
      startProof: slot.startProof,
      finishProof: slot.finishProof,
    }))
    return { allAccepted: plan.allAccepted, members: [owner, ...members] }
  }

  app.get(
    '/app/staff/order/me',
    route('orderWorkbench.me', { querystring: noQuery }),
    staff(async (request, account) => ok(desk.view(account))),
  )

  app.get(
    '/app/staff/order/summary',
    route('orderWorkbench.summary', { querystring: noQuery }),
    staff(async (request, account) => ok(desk.summary(account))),
  )

  app.get(
    '/app/staff/order/orders',
    route('orderWorkbench.orders', { querystring: pageQuery }),
    staff(async (request, account) => {
      const pageNum = Number(request.query.pageNum ?? 1)
      const pageSize = Number(request.query.pageSize ?? 20)
      const { status } = request.query
      const keyword = (request.query.keyword ?? '').trim()
      const rows = orders
        .all()
        .filter((order) => desk.inCharge(account, order))
        .filter((order) => (status ? order.status === status : true))
        .filter((order) => !keyword || [order.orderNo, order.externalOrderNo].some((value) => value.includes(keyword)))
        .reverse()
      const page = rows.slice((pageNum - 1) * pageSize, pageNum * pageSize)
      return ok({ rows: page.map((order) => staffOrder(order, account)), total: rows.length })
    }),
  )

  app.get(
    '/app/staff/order/orders/:id',
    route('orderWorkbench.order', { params: idParams, querystring: noQuery }),
    staff(async (request, account) => ok(staffOrder(charged(request, account), account))),
  )

  app.post(
    '/app/staff/order/orders/:id/publish',
    route('orderWorkbench.publish', { params: idParams }),
    staff(async (request, account) => ok(staffOrder(desk.publish(account, charged(request, account)), account), '已发布到接单大厅')),
  )

  app.get(
    '/app/staff/order/orders/:id/im-target',
    route('orderWorkbench.imTarget', { params: idParams, querystring: noQuery }),
    staff(async (request, account) => {
      const order = charged(request, account)
      if (ENDED.has(order.status)) throw new Refusal(500, '订单已结束，订单群已解散')
      const groupID = order.groupChatId && state.chat.admin.groupView(order.groupChatId) ? order.groupChatId : ''
      if (!groupID) throw new Refusal(500, '订单群将在大神接单后建立')
      if (!state.chat.admin.isGroupMember(groupID, account.imUserId)) state.chat.admin.addMembersAs(state.chat.config.serviceAdmin, groupID, [account.imUserId])
      return ok({ conversationId: `GROUP${groupID}`, peerId: groupID, name: state.chat.admin.groupView(groupID)?.name ?? '' })
    }),
  )

  const frozenRoute = (path, frozen, fallbackReason) =>
    app.post(
      `/app/staff/order/orders/:id/${path}`,
      route(`orderWorkbench.${path}`, { params: idParams, body: reasonBody(500) }),
      staff(async (request, account) => {
        const order = charged(request, account)
        if (ENDED.has(order.status) && order.status !== 'REVIEW') throw new Refusal(500, '订单已结束')
        if (order.frozen === frozen) throw new Refusal(500, frozen ? '订单已冻结' : '订单未冻结')
        const reason = (request.body?.reason ?? '').trim()
        if (frozen && !reason) throw new Refusal(400, fallbackReason)
        return ok(staffOrder(orders.setFrozen(order, frozen, reason), account))
      }),
    )
  frozenRoute('freeze', true, '请填写冻结原因')
  frozenRoute('unfreeze', false, '')

  app.post(
    '/app/staff/order/orders/:id/cancel',
    route('orderWorkbench.cancel', { params: idParams, body: reasonBody(200) }),
    staff(async (request, account) => {
      const order = charged(request, account)
      if (!staffOrder(order, account).cancellable) throw new Refusal(500, '该订单不能撤销')
      return ok(staffOrder(orders.cancelRecorded(order, (request.body?.reason ?? '').trim()), account))
    }),
  )

  app.post(
    '/app/staff/order/orders/:id/external-refund',
    route('orderWorkbench.externalRefund', { params: idParams, body: refundBody }),
    staff(async (request, account) => ok(staffOrder(orders.confirmExternalRefund(charged(request, account), (request.body?.remark ?? '').trim()), account))),
  )

  app.get(
    '/app/staff/order/options',
    route('orderWorkbench.options', { querystring: optionsQuery }),
    staff(async (request, account) => ok(desk.options(account, request.query))),
  )

  app.get(
    '/app/staff/order/buyer-lookup',
    route('orderWorkbench.buyerLookup', { querystring: lookupQuery }),
    staff(async (request) => {
      const wanted = request.query.account.trim()
      const buyer = state.accounts.list().find((entry) => entry.username === wanted || (entry.phonenumber && entry.phonenumber === wanted)) ?? null
      if (!buyer) throw new Refusal(404, '未找到该账号')
      return ok({ userId: String(buyer.id), account: buyer.username, nickname: buyer.nickname ?? '', avatar: buyer.avatar ?? '' })
    }),
  )

  app.get(
    '/app/staff/order/external-check',
    route('orderWorkbench.externalCheck', { querystring: checkQuery }),
    staff(async (request) => ok(desk.externalCheck(request.query.externalOrderNo.trim()))),
  )

  app.post(
    '/app/staff/order/orders',
    route('orderWorkbench.create', { body: createBody }),
    staff(async (request, account) => {
      const order = desk.record(account, request.body)
      return ok(order.orderNo, '订单已录入')
    }),
  )

  app.put(
    '/app/staff/order/work-status',
    route('orderWorkbench.workStatus', { body: workStatusBody }),
    staff(async (request, account) => ok(desk.setWorkStatus(account, request.body))),
  )

  app.put(
    '/app/staff/order/welcome-message',
    route('orderWorkbench.welcomeMessage', { body: messageBody }),
    staff(async (request, account) => ok(desk.setMessage(account, 'welcome', request.body))),
  )

  app.put(
    '/app/staff/order/offline-reply',
    route('orderWorkbench.offlineReply', { body: messageBody }),
    staff(async (request, account) => ok(desk.setMessage(account, 'offline', request.body))),
  )
}
