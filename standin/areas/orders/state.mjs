// Service orders as the server owns them: the state machine, its timeouts on the service
// clock, escrow in whole cents, proofs, disputes, the order groups and the hall channel.
//
// Wire conventions (shared with the wallet area): beans and yuan both travel as decimal
// texts made from integer cents ("50.00"); times as the server's local "YYYY-MM-DD
// HH:mm:ss" (UTC+08:00), as wallet bills carry them; ids as digit texts. Nothing here
// holds a fund password: the routes check it against the security store and drop it.
//
// Orders come from a provider's package (createDirect), a platform template (createDispatch:
// no provider; paying sends it to the hall or to staff by `homeSelfService`) or a paid quote
// (createFromQuote). A split plan (`order.split`, the splits area's) makes its members
// viewers ("MEMBER") who upload their own proofs, holds START and SUBMIT until they are in,
// and shares the settlement out in whole cents.
//
// Every write checks the order's `version` and raises it by one. Timeouts fire lazily:
// `sweep()` runs on every order call and whenever the admin API moves the clock, each
// timeout taking effect at its own deadline, so a long jump plays the chain in order.
import {
  AFTER_SALE,
  BIND_LOCKED,
  BIND_TRIES_A_DAY,
  CONTRACT_LAPSED,
  DAY_MS,
  DEFAULT_ENTITLEMENT,
  DEFAULT_ORDER_SETTINGS,
  EXTERNAL_MISSING,
  FINISH_KINDS,
  FIRST_ORDER_ID,
  FIRST_TEMPLATE_ID,
  GRAB_LOST,
  GROUP_ENDED,
  HALL_GROUP_ID,
  HALL_SIGNAL_SCHEMA,
  HOUR_MS,
  INTERVENTION,
  NOT_FOUND,
  OPEN_DISPUTE,
  PROOF_LABELS,
  PROOF_ROOM,
  PROVIDER_STOPPED,
  SERVING,
  STALE,
  START_KINDS,
  allowedKinds,
  defaultTemplates,
  shareCents,
  timeText,
} from './rules.mjs'
import { centsText, serverTimeText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'
import { createAnyOrder } from './seeding.mjs'
import { gameById } from '../groups/state.mjs'
import { onSale } from '../market/state.mjs'

export function createServiceOrderStore({ now, accounts, wallet, providers, chat, groups, uploads, serviceAdmin }) {
  let orders // id text -> record, oldest first
  let created // caller + request id -> order id
  let entitlements // account id text -> entitlement
  let settings
  let nextId
  let nextDispute
  let hallPresent // account id texts that have the hall open
  let bindFailures // account id + server day -> failed outside-order claims
  let hallGroup // created with the first channel request or hall order
  let templates // the platform's package templates, oldest first
  let nextTemplate
  // The order workbench's part: staff assignment of dispatch orders, system publishing,
  // what a settlement pays beyond the provider (staff commission, referral reward) and
  // what a dispute's decision changes of it.
  let hooks = { assign: () => {}, systemPublished: () => {}, settled: () => {}, disputeDecided: () => {} }

  function clear() {
    orders = new Map()
    created = new Map()
    entitlements = new Map()
    settings = { ...DEFAULT_ORDER_SETTINGS }
    nextId = FIRST_ORDER_ID
    nextDispute = 1
    hallPresent = new Set()
    bindFailures = new Map()
    hallGroup = null
    templates = []
    nextTemplate = FIRST_TEMPLATE_ID
    for (const entry of defaultTemplates()) addTemplate(entry)
  }
  // A template with defaults for what the entry leaves out.
  function addTemplate(entry) {
    const game = gameById(entry.gameId)
    const template = {
      id: String(nextTemplate++),
      packageName: entry.packageName,
      description: entry.description ?? '',
      priceCents: entry.priceCents,
      durationMinutes: entry.durationMinutes ?? 60,
      serviceSpec: entry.serviceSpec ?? '',
      gameId: String(entry.gameId),
      serviceType: entry.serviceType,
      groupId: entry.groupId ?? '',
      groupName: entry.groupName ?? '',
      zoneIds: (entry.zoneIds ?? game?.zones.map((zone) => zone.id) ?? []).map(String),
    }
    templates.push(template)
    return template
  }
  clear()

  const accountOf = (key) => (key === null ? null : (accounts.list().find((account) => String(account.id) === key) ?? null))
  const key = (account) => String(account.id)
  const policy = () => providers.policy

  // ---- chat side effects ----

  function hallGroupId() {
    if (!hallGroup) {
      if (!chat.groupView(HALL_GROUP_ID)) chat.createGroup({ groupID: HALL_GROUP_ID, name: '接单大厅', type: 'AVChatRoom', ownerID: serviceAdmin })
      hallGroup = HALL_GROUP_ID
    }
    return hallGroup
  }
  const scopeOf = (order) => `${order.gameId}#${order.serviceType}`

  function hallSignal(order, event) {
    const signal = { schema: HALL_SIGNAL_SCHEMA, event, orderId: order.id }
    if (event === 'OPEN') Object.assign(signal, { gameId: order.gameId, serviceType: order.serviceType, scope: scopeOf(order) })
    chat.inject(serviceAdmin, { conversationType: 'GROUP', to: hallGroupId(), type: 'TIMCustomElem', payload: { data: JSON.stringify(signal) } })
  }

  const imOf = (accountKey) => accountOf(accountKey)?.imUserId ?? ''
  const liveGroup = (order) => (order.groupChatId && chat.groupView(order.groupChatId) ? order.groupChatId : null)

  function openGroup(order) {
    if (liveGroup(order)) return
    // An outside channel's buyer joins from the order sheet when first entering.
    const parties = order.orderSource === 'EXTERNAL_CHANNEL' ? [order.providerId] : [order.buyerId, order.providerId]
    const members = parties.map(imOf).filter(Boolean)
    const summary = chat.createGroup({
      name: `订单群 ${order.orderNo.slice(-6)}`,
      type: 'Work',
      ownerID: serviceAdmin,
      memberList: members.map((userID) => ({ userID })),
    })
    order.groupChatId = summary.groupID
    order.groupNo = groups.recordOf(summary.groupID, { groupType: 'Work' }).groupNo
  }

  // The progress card the order group shows, written by the service.
  function progressCard(order, action, title, content = '') {
    const groupID = liveGroup(order)
    if (!groupID) return
    const data = {
      orderId: order.id,
      orderNo: order.orderNo,
      action,
      status: order.status,
      title,
      content,
      imageUrl: '',
      buyerIm: imOf(order.buyerId),
      providerIm: imOf(order.providerId),
      at: now(),
    }
    chat.inject(serviceAdmin, {
      conversationType: 'GROUP',
      to: groupID,
      type: 'TIMCustomElem',
      payload: { data: JSON.stringify({ type: 'zq_order_progress', ver: 1, data }) },
    })
  }

  // The group says it ended before it goes, so its members see why they can no longer write.
  function endGroup(order) {
    const data = { text: '订单已结束，订单群已解散', event: 'GROUP_DISMISSED' }
    const payload = { data: JSON.stringify({ type: 'zq_group_notice', ver: 1, data }) }
    chat.inject(serviceAdmin, { conversationType: 'GROUP', to: order.groupChatId, type: 'TIMCustomElem', payload })
    chat.dismissAs(serviceAdmin, order.groupChatId)
  }

  // ---- money ----

  // Gives what escrow still holds for the buyer back to the buyer's balance, once.
  function refundEscrow(order, cents = order.escrowCents, bizType = 'provider_order_refund', remark = '服务订单退款') {
    const part = Math.min(cents, order.escrowCents)
    if (part <= 0) return 0
    order.escrowCents -= part
    order.refundedCents += part
    const buyer = accountOf(order.buyerId)
    if (buyer && order.paidFromWallet) wallet.post(buyer, { changeCents: part, bizType, bizId: order.orderNo, remark })
    return part
  }

  // Brings what each party of the provider side was credited to its share of `incomeCents`:
  // every accepted split member their percent, rounded down to the cent, the owner the
  // rest, so the parts add up to the income exactly. Each party gets (or gives back) the
  // difference from what it already had, so a later decision never pays a share twice.
  function shareIncome(order, incomeCents, credit, debit) {
    let ownerCents = incomeCents
    for (const slot of order.split?.slots ?? []) {
      if (slot.status !== 'ACCEPTED') continue
      const cents = shareCents(incomeCents, slot.percent)
      const delta = cents - (slot.amountCents ?? 0)
      slot.amountCents = cents
      ownerCents -= cents
      const member = accountOf(slot.memberId)
      if (member && delta !== 0) wallet.creditIncome(member, delta > 0 ? { changeCents: delta, ...credit.member } : { changeCents: delta, ...debit })
    }
    order.settledCents = ownerCents
    const delta = ownerCents - order.creditedCents
    const provider = accountOf(order.providerId)
    if (provider && delta !== 0) {
      wallet.creditIncome(provider, delta > 0 ? { changeCents: delta, ...credit.owner } : { changeCents: delta, ...debit })
      order.creditedCents += delta
    }
  }
  const SETTLEMENT = {
    member: { bizType: 'provider_order_split_settlement', title: '分份订单收入' },
    owner: { bizType: 'provider_order_settlement', title: '服务订单收入' },
  }
  const AFTERSALE_DEDUCT = { bizType: 'provider_order_aftersale_deduct', title: '售后扣回' }

  // The provider's income for the order: escrow (or the outside payment) leaves for good.
  function settle(order, incomeCents, at) {
    order.escrowCents = 0
    order.settled = incomeCents > 0
    order.settledAt = at
    shareIncome(order, incomeCents, SETTLEMENT, AFTERSALE_DEDUCT)
    hooks.settled(order, at)
  }

  // ---- the state machine ----

  function deadlineFor(status, at) {
    const p = policy()
    switch (status) {
      case 'PENDING_PAYMENT':
        return { kind: 'pay', at: at + p.payTimeoutHours * HOUR_MS }
      case 'WAITING_ACCEPT':
        return { kind: 'accept', at: at + p.acceptTimeoutHours * HOUR_MS }
      case 'PENDING_DISPATCH':
        return { kind: 'dispatch', at: at + (p.csDispatchMinutes ?? 30) * 60 * 1000 }
      case 'HALL_OPEN':
        return { kind: 'hall', at: at + p.hallTimeoutMinutes * 60 * 1000 }
      case 'SUBMITTED':
        return { kind: 'autoConfirm', at: at + p.autoConfirmHours * HOUR_MS }
      case 'REVIEW':
        return { kind: 'review', at: at + p.reviewTimeoutDays * DAY_MS }
      default:
        return null
    }
  }

  const event = (order, title, description, at) => order.events.push({ title, description, time: at })

  // Every change of status goes through here: timers, hall signals and the group follow it.
  function move(order, status, at, { title, description = '', cardTitle = title, action = status } = {}) {
    const was = order.status
    order.status = status
    order.version += 1
    order.deadline = deadlineFor(status, at)
    order.frozenRemainingMs = null
    if (order.frozen && order.deadline) order.frozenRemainingMs = order.deadline.at - at
    if (title) event(order, title, description, at)
    if (was === 'HALL_OPEN' && status !== 'HALL_OPEN') hallSignal(order, 'CLOSED')
    if (status === 'HALL_OPEN' && was !== 'HALL_OPEN') hallSignal(order, 'OPEN')
    if (cardTitle) progressCard(order, action, cardTitle, description)
    if (GROUP_ENDED.has(status) && liveGroup(order)) endGroup(order)
    if (status === 'PENDING_DISPATCH' && was !== 'PENDING_DISPATCH') hooks.assign(order, at)
  }

  // PENDING_DISPATCH to the hall, by the staff member in charge or by the clock.
  function publish(order, at, bySystem) {
    if (order.status !== 'PENDING_DISPATCH') refuse(500, '订单当前状态不能发布到接单大厅')
    order.hallPublishTime = at
    order.publishedBySystem = bySystem
    move(order, 'HALL_OPEN', at, { title: bySystem ? '超时未发布，系统已代发布到接单大厅' : '客服已发布到接单大厅', cardTitle: '' })
    if (bySystem) hooks.systemPublished(order, at)
    return order
  }

  function confirm(order, at, automatic) {
    order.completeTime = at
    order.afterSaleDeadline = at + settings.afterSaleDays * DAY_MS
    order.progress = 100
    settle(order, order.providerIncomeCents, at)
    const provider = accountOf(order.providerId)
    if (provider) providers.recordCompletion(provider, at)
    move(order, 'REVIEW', at, {
      title: automatic ? '超时自动确认' : '老板已确认完成',
      description: `订单已结算，大神收入 ¥${centsText(order.providerIncomeCents)}`,
      action: automatic ? 'AUTO_CONFIRM' : 'CONFIRM',
    })
  }

  // What a deadline does when it passes.
  const TIMEOUTS = {
    pay: (order, at) => move(order, 'CANCELLED', at, { title: '超时未支付，订单已关闭', cardTitle: '' }),
    accept: (order, at) => {
      refundEscrow(order)
      move(order, 'REFUNDED', at, { title: '大神超时未接单，已全额退款' })
    },
    hall: (order, at) => {
      const refunded = refundEscrow(order) > 0
      move(order, refunded ? 'REFUNDED' : 'CANCELLED', at, { title: '大厅超时无人接单，订单已取消', cardTitle: '' })
    },
    dispatch: (order, at) => publish(order, at, true),
    autoConfirm: (order, at) => confirm(order, at, true),
    review: (order, at) => move(order, 'COMPLETED', at, { title: '评价超时，订单已完成', cardTitle: '' }),
  }

  function sweep() {
    const t = now()
    for (;;) {
      let due = null
      for (const order of orders.values()) {
        if (order.frozen || !order.deadline || order.deadline.at > t) continue
        if (!due || order.deadline.at < due.deadline.at) due = order
      }
      if (!due) return
      TIMEOUTS[due.deadline.kind](due, due.deadline.at)
    }
  }

  // ---- views ----

  // The caller's role: "BUYER", "PROVIDER", "ORDER_SERVICE", "" for a provider looking at
  // an open hall order; null when the caller may not see the order at all.
  function roleOf(order, account, { isProvider, isOrderService }) {
    if (order.buyerId === key(account)) return 'BUYER'
    if (order.providerId !== null && order.providerId === key(account)) return 'PROVIDER'
    if (memberSlot(order, account)) return 'MEMBER'
    if (order.status === 'HALL_OPEN' && order.providerId === null && isProvider) return ''
    if (isOrderService) return 'ORDER_SERVICE'
    return null
  }

  // The split slot an account was invited to or holds.
  const memberSlot = (order, account) =>
    order.split?.slots.find((slot) => slot.memberId === key(account) && (slot.status === 'INVITED' || slot.status === 'ACCEPTED')) ?? null

  function find(id) {
    sweep()
    return orders.get(String(id)) ?? null
  }

  // ---- creation ----

  function baseRecord(fields, at) {
    const id = String(nextId++)
    const game = gameById(fields.gameId)
    const zone = game?.zones.find((entry) => entry.id === fields.zoneId) ?? null
    const income = fields.providerIncomeCents ?? Math.floor((fields.totalCents * settings.incomeRateBasisPoints) / 10000)
    return {
      id,
      orderNo: `SO${serverTimeText(at).slice(0, 10).replaceAll('-', '')}${id.slice(-6)}`,
      version: 1,
      buyerId: fields.buyerId,
      providerId: fields.providerId ?? null,
      providerPublicId: fields.providerPublicId ?? fields.providerId ?? null,
      status: 'PENDING_PAYMENT',
      orderSource: fields.orderSource ?? 'PROVIDER_DIRECT',
      gameId: String(fields.gameId ?? ''),
      gameName: game?.gameName ?? '',
      serviceType: fields.serviceType ?? 'COMPANION',
      zoneId: fields.zoneId ?? '',
      zoneName: zone?.zoneName ?? '',
      orderKind: fields.orderKind ?? fields.serviceType ?? 'COMPANION',
      packageTemplateId: fields.packageTemplateId ?? '',
      packageName: fields.packageName ?? '',
      serviceSpec: fields.serviceSpec ?? '',
      minLevel: fields.minLevel ?? 0,
      totalCents: fields.totalCents,
      providerIncomeCents: income,
      escrowCents: 0,
      refundedCents: 0,
      paidFromWallet: false,
      progress: 0,
      region: fields.region ?? '',
      roleName: fields.roleName ?? '',
      currentRank: fields.currentRank ?? '',
      targetRank: fields.targetRank ?? '',
      preference: fields.preference ?? '',
      buyerNote: fields.buyerNote ?? '',
      durationText: fields.durationText ?? '',
      scheduleText: fields.scheduleText ?? '',
      reviewed: false,
      rating: null,
      reviewText: '',
      giftName: '',
      giftCents: 0,
      giftNo: '',
      settled: false,
      settledCents: 0,
      // Income actually credited to the provider (admin-made settled orders have none).
      creditedCents: 0,
      settledAt: null,
      afterSaleDeadline: null,
      afterSaleUsed: false,
      frozen: false,
      frozenReason: '',
      frozenRemainingMs: null,
      externalOrderNo: fields.externalOrderNo ?? '',
      externalBuyerRef: fields.externalBuyerRef ?? '',
      externalRefundPending: false,
      // The order workbench: the staff member in charge, since when, and who recorded it.
      csStaffId: null,
      csAssignedAt: null,
      csRecordedBy: fields.csRecordedBy ?? null,
      hallPublishTime: null,
      publishedBySystem: false,
      grabSource: '',
      frozenTime: null,
      groupChatId: '',
      groupNo: '',
      proofs: [],
      events: [],
      dispute: null,
      split: null,
      splitPartners: [],
      createTime: at,
      payTime: null,
      acceptTime: null,
      serviceStartTime: null,
      submitTime: null,
      completeTime: null,
      deadline: null,
    }
  }

  function add(order) {
    orders.set(order.id, order)
    return order
  }

  // A buyer's order of a provider's package; taken once per caller and request id.
  function createDirect(account, body) {
    const earlier = created.get(`${key(account)}\n${body.requestId}`)
    if (earlier) {
      if (earlier.fingerprint !== fingerprintOf(body)) refuse(409, '该请求编号已用于另一笔订单')
      return orders.get(earlier.orderId)
    }
    const record = providers.all().find((entry) => entry.packages.some((item) => item.authorizationId === body.authorizationId))
    const item = record?.packages.find((entry) => entry.authorizationId === body.authorizationId && entry.packageTemplateId === body.packageTemplateId)
    if (!record || !item || !onSale(record, item) || !providers.operates(record)) refuse(500, '套餐不存在或已下架')
    if (record.accountId === key(account)) refuse(500, '不能给自己下单')
    const zoneId = body.zoneId ?? ''
    if (item.zoneIds.length > 0 && !item.zoneIds.includes(zoneId)) refuse(500, '请选择区服')
    if (item.zoneIds.length === 0 && zoneId) refuse(500, '该套餐不区分区服')
    const at = now()
    const quantity = body.quantity ?? 1
    const order = add(
      baseRecord(
        {
          buyerId: key(account),
          providerId: record.accountId,
          providerPublicId: record.publicUserId,
          gameId: item.gameId,
          serviceType: item.serviceType,
          zoneId,
          packageTemplateId: item.packageTemplateId,
          packageName: item.packageName,
          serviceSpec: item.serviceSpec,
          minLevel: item.minLevel,
          totalCents: item.priceCents * quantity,
          buyerNote: body.buyerNote ?? '',
          durationText: body.durationText ?? '',
          scheduleText: body.scheduleText ?? '',
        },
        at,
      ),
    )
    order.deadline = deadlineFor('PENDING_PAYMENT', at)
    event(order, '订单已创建', '等待老板付款', at)
    created.set(`${key(account)}\n${body.requestId}`, { orderId: order.id, fingerprint: fingerprintOf(body) })
    return order
  }
  const fingerprintOf = (body) =>
    JSON.stringify([
      body.authorizationId,
      body.packageTemplateId,
      body.zoneId ?? '',
      body.quantity ?? 1,
      body.buyerNote ?? '',
      body.scheduleText ?? '',
      body.durationText ?? '',
    ])

  // A platform template offered for a game and service type in a zone ('' when the game
  // has none); the refusal texts are the create calls'.
  function templateFor({ packageTemplateId, gameId, serviceType, zoneId }) {
    const template = templates.find((entry) => entry.id === String(packageTemplateId))
    if (!template || template.gameId !== String(gameId) || template.serviceType !== serviceType) refuse(500, '套餐不存在或已下架')
    const zones = gameById(gameId)?.zones ?? []
    if (zones.length > 0 && !zoneId) refuse(500, '请选择区服')
    if (zoneId && !zones.some((zone) => zone.id === zoneId)) refuse(500, '区服不存在')
    if (zoneId && template.zoneIds.length > 0 && !template.zoneIds.includes(zoneId)) refuse(500, '该区服暂无此套餐')
    return template
  }

  // A buyer's dispatch order from a platform template: no provider yet; paying it sends
  // it to the hall or to customer service by the policy. Once per caller and request id.
  function createDispatch(account, body) {
    const fingerprint = JSON.stringify([
      'dispatch',
      body.gameId,
      body.serviceType,
      body.zoneId ?? '',
      body.packageTemplateId,
      body.quantity ?? 1,
      body.buyerNote ?? '',
      body.scheduleText ?? '',
      body.durationText ?? '',
    ])
    const earlier = created.get(`${key(account)}\n${body.requestId}`)
    if (earlier) {
      if (earlier.fingerprint !== fingerprint) refuse(409, '该请求编号已用于另一笔订单')
      return orders.get(earlier.orderId)
    }
    const zoneId = body.zoneId ?? ''
    const template = templateFor({ ...body, zoneId })
    const at = now()
    const order = add(
      baseRecord(
        {
          buyerId: key(account),
          orderSource: 'HOME_DISPATCH',
          gameId: template.gameId,
          serviceType: template.serviceType,
          zoneId,
          packageTemplateId: template.id,
          packageName: template.packageName,
          serviceSpec: template.serviceSpec,
          totalCents: template.priceCents * (body.quantity ?? 1),
          buyerNote: body.buyerNote ?? '',
          durationText: body.durationText ?? '',
          scheduleText: body.scheduleText ?? '',
        },
        at,
      ),
    )
    order.deadline = deadlineFor('PENDING_PAYMENT', at)
    event(order, '订单已创建', '等待老板付款', at)
    created.set(`${key(account)}\n${body.requestId}`, { orderId: order.id, fingerprint })
    return order
  }

  // The order a paid quote becomes, paid from the buyer's balance into escrow: a
  // provider's quote is theirs at once (ACCEPTED); staff's goes to the hall. Null when the
  // balance does not cover it.
  function createFromQuote(buyer, fields) {
    const at = now()
    const order = baseRecord({ ...fields, buyerId: key(buyer), providerPublicId: fields.providerPublicId ?? fields.providerId ?? null }, at)
    const debit = wallet.post(buyer, { changeCents: -order.totalCents, bizType: 'provider_order_escrow', bizId: order.orderNo, remark: '服务订单支付' })
    if (!debit) return null
    add(order)
    order.escrowCents = order.totalCents
    order.paidFromWallet = true
    order.payTime = at
    event(order, '订单已创建', fields.quoteNo ? `来自报价单 ${fields.quoteNo}` : '', at)
    if (order.providerId) {
      order.acceptTime = at
      openGroup(order)
      move(order, 'ACCEPTED', at, { title: '老板已付款，大神自动接单', description: '等待开始服务' })
    } else {
      move(order, 'HALL_OPEN', at, { title: '老板已付款', description: '已发布到接单大厅' })
    }
    return order
  }

  // Pays a pending order from the buyer's balance into escrow. The route took the fund
  // password and answers a repeated request id before calling this.
  function pay(account, order) {
    if (order.status !== 'PENDING_PAYMENT') refuse(500, '订单当前状态不能支付')
    const debit = wallet.post(account, { changeCents: -order.totalCents, bizType: 'provider_order_escrow', bizId: order.orderNo, remark: '服务订单支付' })
    if (!debit) refuse(500, '金豆余额不足，请先充值')
    const at = now()
    order.escrowCents = order.totalCents
    order.paidFromWallet = true
    order.payTime = at
    const next = order.providerId || order.providerPublicId ? 'WAITING_ACCEPT' : policy().homeSelfService ? 'HALL_OPEN' : 'PENDING_DISPATCH'
    move(order, next, at, { title: '老板已付款', description: next === 'WAITING_ACCEPT' ? '等待大神接单' : '' })
    return order
  }

  // ---- provider limits ----

  const entitlementOf = (account) => ({ ...DEFAULT_ENTITLEMENT, ...entitlements.get(key(account)) })
  // Why a provider may take no order now (their contract ran out, or the operator stopped
  // them), else null.
  function servingRefusal(account) {
    const record = account ? providers.ofAccount(account) : null
    if (!record || providers.operates(record)) return null
    return providers.contractsOf(record).some((item) => item.expired) ? CONTRACT_LAPSED : PROVIDER_STOPPED
  }
  function checkEntitlement(account, order) {
    const stopped = servingRefusal(account)
    if (stopped) refuse(500, stopped)
    const entitlement = entitlementOf(account)
    if (!entitlement.active) refuse(4292, '开通权益后才能接单')
    if (entitlement.level < order.minLevel) refuse(4293, '权益等级不足')
    const serving = [...orders.values()].filter((entry) => entry.providerId === key(account) && SERVING.has(entry.status)).length
    if (serving >= entitlement.maxConcurrent) refuse(4291, '同时接单已达上限')
  }

  // ---- actions ----

  const checkVersion = (order, version) => {
    if (String(version) !== String(order.version)) refuse(409, STALE)
  }
  const unaccepted = (order) => order.split?.slots.filter((slot) => slot.status !== 'ACCEPTED').length ?? 0
  const proofsOf = (order, memberKey, kinds) => order.proofs.some((proof) => proof.uploaderId === memberKey && kinds.has(proof.kind))
  const ownProofs = (order, account, kinds) => order.proofs.filter((proof) => proof.uploaderId === key(account) && kinds.has(proof.kind))
  const wrongState = () => refuse(500, '订单当前状态不能执行该操作')

  // Which side an action belongs to.
  const SIDE = { ACCEPT: 'PROVIDER', REJECT: 'PROVIDER', START: 'PROVIDER', SUBMIT: 'PROVIDER', CONFIRM: 'BUYER', CANCEL: 'BUYER', REVIEW: 'BUYER' }

  function act(account, order, role, { action, reason = '', version, rating, reviewText }) {
    if (role !== SIDE[action]) refuse(403, '无权执行该操作')
    checkVersion(order, version)
    const at = now()
    switch (action) {
      case 'ACCEPT':
        if (order.status !== 'WAITING_ACCEPT') wrongState()
        checkEntitlement(account, order)
        order.acceptTime = at
        openGroup(order)
        move(order, 'ACCEPTED', at, { title: '大神已接单', description: '等待开始服务' })
        break
      case 'REJECT':
        if (order.status !== 'WAITING_ACCEPT') wrongState()
        refundEscrow(order)
        move(order, 'REFUNDED', at, { title: '大神拒绝接单，已全额退款', description: reason, cardTitle: '' })
        break
      case 'START': {
        if (order.status !== 'ACCEPTED') wrongState()
        const waiting = unaccepted(order)
        if (waiting > 0) refuse(500, `拆分的订单还有 ${waiting} 份没被接受，全部接受后才能开始`)
        order.serviceStartTime = at
        move(order, 'IN_SERVICE', at, { title: '服务已开始' })
        break
      }
      case 'SUBMIT': {
        if (order.status !== 'IN_SERVICE') wrongState()
        if (ownProofs(order, account, START_KINDS).length === 0 || ownProofs(order, account, FINISH_KINDS).length === 0) refuse(500, '请先上传开始和完成凭证')
        const waiting = unaccepted(order)
        if (waiting > 0) refuse(500, `还有 ${waiting} 份没人接受，收回或等对方接受后才能结单`)
        const lacking = order.split?.slots.find((slot) => !proofsOf(order, slot.memberId, START_KINDS) || !proofsOf(order, slot.memberId, FINISH_KINDS))
        if (lacking) refuse(500, `等「${accountOf(lacking.memberId)?.nickname || '分份成员'}」上传开始和完单截图后才能结单`)
        order.submitTime = at
        order.progress = 100
        move(order, 'SUBMITTED', at, { title: '大神已提交完成凭证', description: '等待老板确认' })
        break
      }
      case 'CONFIRM':
        if (order.status !== 'SUBMITTED') wrongState()
        confirm(order, at, false)
        break
      case 'CANCEL': {
        if (!['PENDING_PAYMENT', 'PENDING_DISPATCH', 'HALL_OPEN', 'WAITING_ACCEPT'].includes(order.status)) refuse(500, '订单当前状态不能取消')
        refundEscrow(order)
        // Paid in an outside channel: the staff member refunds it there, as for their own cancel.
        if (order.orderSource === 'EXTERNAL_CHANNEL' && order.payTime !== null && !order.paidFromWallet) order.externalRefundPending = true
        move(order, 'CANCELLED', at, { title: '老板取消了订单', description: reason, cardTitle: '' })
        break
      }
      case 'REVIEW': {
        if (order.status !== 'REVIEW') wrongState()
        if (!Number.isInteger(rating) || rating < 1 || rating > 5) refuse(400, '请选择 1 到 5 星评分')
        order.reviewed = true
        order.rating = rating
        order.reviewText = reviewText ?? ''
        const provider = accountOf(order.providerId)
        if (provider)
          providers.recordReview(provider, {
            reviewerName: account.nickname || account.username,
            reviewerAvatarUrl: account.avatar ?? '',
            rating,
            content: order.reviewText,
            reviewTime: serverTimeText(at),
          })
        move(order, 'COMPLETED', at, { title: '老板已评价', description: `${rating} 星`, cardTitle: '' })
        break
      }
      default:
        refuse(400, '不支持的操作')
    }
    return order
  }

  // A provider takes an open hall order; the first of two at once wins.
  function grab(account, order, version, scopes) {
    if (order.status !== 'HALL_OPEN' || order.providerId !== null) refuse(500, GRAB_LOST)
    checkVersion(order, version)
    if (order.buyerId === key(account)) refuse(500, '不能抢自己的订单')
    if (!scopes.includes(scopeOf(order))) refuse(403, '未获得该方向的接单授权')
    checkEntitlement(account, order)
    const at = now()
    order.providerId = key(account)
    order.providerPublicId = key(account)
    order.acceptTime = at
    openGroup(order)
    move(order, 'ACCEPTED', at, { title: '大神已抢单', description: '等待开始服务' })
    return order
  }

  // Screenshots of the caller's own uploads: start before finish, at most 9 a kind each.
  function addProofs(account, order, role, { proofKind, ossIds, version }, urlOf) {
    if (role !== 'PROVIDER' && !(role === 'MEMBER' && memberSlot(order, account)?.status === 'ACCEPTED')) refuse(403, '只有接单大神可以上传凭证')
    checkVersion(order, version)
    if (!allowedKinds(order).has(proofKind)) refuse(500, '凭证类型与订单不符')
    const start = START_KINDS.has(proofKind)
    const label = PROOF_LABELS[proofKind]
    if (start) {
      if (order.status !== 'ACCEPTED' && order.status !== 'IN_SERVICE') wrongState()
      if (ownProofs(order, account, FINISH_KINDS).length > 0) refuse(500, '已上传完成凭证，不能再补开始凭证')
    } else {
      if (order.status !== 'IN_SERVICE') refuse(500, order.status === 'ACCEPTED' ? '开始服务后再上传完成凭证' : '订单当前状态不能执行该操作')
      if (ownProofs(order, account, START_KINDS).length === 0) refuse(500, '请先上传开始凭证')
    }
    if (new Set(ossIds).size !== ossIds.length) refuse(500, '凭证图片重复')
    const used = new Set(order.proofs.map((proof) => proof.ossId))
    const files = ossIds.map((ossId) => ({ ossId, file: uploads.get(ossId) }))
    if (files.some(({ file }) => !file || file.ownerId !== account.id || !file.type.startsWith('image/'))) refuse(500, '只能提交自己上传的图片')
    if (files.some(({ ossId }) => used.has(ossId))) refuse(500, '凭证图片已提交过')
    const have = ownProofs(order, account, new Set([proofKind])).length
    if (have + ossIds.length > PROOF_ROOM) refuse(500, `${label}最多 ${PROOF_ROOM} 张`)
    const at = now()
    for (const { ossId, file } of files) {
      order.proofs.push({ kind: proofKind, ossId, url: urlOf(ossId, file.name), caption: label, uploadedAt: at, uploaderId: key(account) })
    }
    order.version += 1
    event(order, `已上传${label}`, `${ossIds.length} 张`, at)
    progressCard(order, 'PROOF', `大神已上传${label}`, `${ossIds.length} 张`)
    return order
  }

  // ---- disputes ----

  function openDispute(account, order, role, { reason, description = '', evidenceOssIds = [] }, urlOf) {
    if (role !== 'BUYER' && role !== 'PROVIDER') refuse(404, NOT_FOUND)
    const afterSale = AFTER_SALE.has(order.status)
    if (afterSale) {
      if (role !== 'BUYER') refuse(403, '只有老板可以申请售后')
      if (order.afterSaleUsed) refuse(500, '每张订单只能申请一次售后')
      if (order.afterSaleDeadline === null || now() >= order.afterSaleDeadline) refuse(500, '已超过售后期限')
    } else if (!INTERVENTION.has(order.status)) {
      refuse(500, '订单当前状态不能发起纠纷')
    }
    if (!reason.trim()) refuse(400, '请填写纠纷原因')
    const files = evidenceOssIds.map((ossId) => ({ ossId, file: uploads.get(ossId) }))
    if (files.some(({ file }) => !file || file.ownerId !== account.id)) refuse(500, '只能提交自己上传的证据')
    const at = now()
    const id = String(nextDispute++)
    order.dispute = {
      id,
      version: 1,
      disputeNo: `DS${serverTimeText(at).slice(0, 10).replaceAll('-', '')}${id.padStart(4, '0')}`,
      status: 'OPEN',
      reason: reason.trim(),
      description,
      evidenceUrls: files.map(({ ossId, file }) => urlOf(ossId, file.name)),
      decisionReason: '',
      closeReason: '',
      buyerRefundCents: 0,
      depositPenaltyCents: 0,
      providerSettlementCents: 0,
      decision: '',
      createTime: at,
      applicantId: key(account),
      afterSale,
      statusBefore: order.status,
      remainingMs: order.deadline && !order.frozen ? order.deadline.at - at : (order.frozenRemainingMs ?? null),
    }
    if (afterSale) order.afterSaleUsed = true
    move(order, 'DISPUTE', at, {
      title: afterSale ? '老板申请售后' : role === 'BUYER' ? '老板申请平台介入' : '大神申请平台介入',
      description: order.dispute.reason,
    })
    return order
  }

  const disputeOrder = (disputeId) => [...orders.values()].find((order) => order.dispute?.id === String(disputeId)) ?? null

  // Back to where the order stood, with whatever time its timer had left.
  function restore(order, at, title) {
    const { statusBefore, remainingMs } = order.dispute
    move(order, statusBefore, at, { title })
    if (order.deadline && remainingMs !== null) {
      order.deadline.at = at + remainingMs
      if (order.frozen) order.frozenRemainingMs = remainingMs
    }
  }

  function cancelDispute(account, disputeId, { reason = '', version }) {
    sweep()
    const order = disputeOrder(disputeId)
    if (!order) refuse(404, '纠纷不存在')
    const dispute = order.dispute
    const party = order.buyerId === key(account) || order.providerId === key(account)
    if (!party) refuse(404, '纠纷不存在')
    if (dispute.applicantId !== key(account)) refuse(403, '只有发起人可以撤回纠纷')
    if (String(version) !== String(dispute.version)) refuse(409, '纠纷已更新，请刷新后重试')
    if (!OPEN_DISPUTE.has(dispute.status) || order.status !== 'DISPUTE') refuse(500, '纠纷已处理，不能撤回')
    dispute.status = 'CANCELLED'
    dispute.closeReason = reason
    dispute.version += 1
    restore(order, now(), '纠纷已撤回，订单已恢复')
    return order
  }

  // The operator's decision. Resolved amounts share out exactly what the buyer paid.
  function decideDispute(order, { status, decisionReason = '', buyerRefundCents = 0, providerSettlementCents = 0, depositPenaltyCents = 0, decision = '' }) {
    sweep()
    const dispute = order.dispute
    if (!dispute || order.status !== 'DISPUTE' || !OPEN_DISPUTE.has(dispute.status)) refuse(409, '该订单没有待处理的纠纷')
    if (status === 'RESOLVED' && buyerRefundCents + providerSettlementCents + depositPenaltyCents !== order.totalCents) {
      refuse(400, `退款、结算与罚款之和须等于订单金额 ${centsText(order.totalCents)}`)
    }
    const at = now()
    dispute.version += 1
    if (status === 'PROCESSING') {
      dispute.status = 'PROCESSING'
      order.version += 1
      return order
    }
    dispute.decisionReason = decisionReason
    if (status === 'REJECTED') {
      dispute.status = 'REJECTED'
      restore(order, at, '纠纷已驳回，订单已恢复')
      return order
    }
    Object.assign(dispute, { status: 'RESOLVED', buyerRefundCents, providerSettlementCents, depositPenaltyCents, decision })
    // The buyer's share leaves escrow, or (once escrow is gone) the platform pays it to the
    // balance; the provider's income is brought to the decided settlement from what was
    // actually credited.
    if (buyerRefundCents > 0) {
      const fromEscrow = refundEscrow(order, buyerRefundCents, 'provider_dispute_refund', '纠纷退款')
      const rest = buyerRefundCents - fromEscrow
      const buyer = accountOf(order.buyerId)
      if (rest > 0 && buyer) {
        wallet.post(buyer, { changeCents: rest, bizType: 'provider_dispute_refund', bizId: order.orderNo, remark: '纠纷退款' })
        order.refundedCents += rest
      }
    }
    // The decided settlement is the whole provider side's, split members included.
    shareIncome(order, providerSettlementCents, SETTLEMENT, AFTERSALE_DEDUCT)
    order.escrowCents = 0
    order.settled = providerSettlementCents > 0
    order.settledAt = at
    const whole = buyerRefundCents === order.totalCents
    move(order, whole ? 'REFUNDED' : 'COMPLETED', at, { title: '纠纷已裁定', description: decisionReason })
    hooks.disputeDecided(order, at)
    return order
  }

  // ---- group, hall ----

  function joinGroup(account, order, role) {
    if (role !== 'BUYER' && role !== 'PROVIDER') refuse(404, NOT_FOUND)
    if (GROUP_ENDED.has(order.status)) refuse(500, '订单已结束，订单群已解散')
    const groupID = liveGroup(order)
    if (!groupID) refuse(500, '订单群将在大神接单后建立')
    if (!chat.isGroupMember(groupID, account.imUserId)) chat.addMembersAs(serviceAdmin, groupID, [account.imUserId])
    return order
  }

  // Whether an account is the outside buyer the order recorded: its nickname in the buyer
  // reference, or its phone number (whole, or the last four digits the channel shows).
  function recordedBuyer(order, account) {
    const refs = [order.externalBuyerRef, order.unregisteredBuyer?.nickname, order.unregisteredBuyer?.phone]
      .map((ref) => String(ref ?? '').trim())
      .filter(Boolean)
    const phone = account.phonenumber ?? ''
    const nickname = (account.nickname ?? '').trim()
    return refs.some(
      (ref) =>
        (nickname.length >= 2 && ref.includes(nickname)) ||
        (ref.match(/\d{4,}/g) ?? []).some((run) => phone !== '' && (run === phone || (run.length === 4 && phone.endsWith(run)))),
    )
  }

  // Failed claims per account and server day: numbers are not to be guessed.
  const dayOf = (at) => Math.floor((at + 8 * HOUR_MS) / DAY_MS)
  function claimRefusal(account, code, msg) {
    const once = `${key(account)}\n${dayOf(now())}`
    bindFailures.set(once, (bindFailures.get(once) ?? 0) + 1)
    refuse(code, msg)
  }

  // An outside channel's order claimed by the account that bought it: matched on the exact
  // number and the buyer reference recorded with it, claimed once (the same account again
  // gets the same order), and the buyer joins the order group when there is one. A wrong
  // reference reads as a wrong number; a few failures a day, then no more tries.
  function bindExternal(account, externalOrderNo) {
    sweep()
    if ((bindFailures.get(`${key(account)}\n${dayOf(now())}`) ?? 0) >= BIND_TRIES_A_DAY) refuse(429, BIND_LOCKED)
    const order = [...orders.values()].find((entry) => entry.orderSource === 'EXTERNAL_CHANNEL' && entry.externalOrderNo === externalOrderNo)
    if (order && order.buyerId === key(account)) return order
    if (!order) claimRefusal(account, 404, EXTERNAL_MISSING)
    if (order.buyerId !== null) claimRefusal(account, 500, '该第三方订单已被其他账号认领')
    if (['CANCELLED', 'REFUNDED'].includes(order.status)) claimRefusal(account, 500, '第三方订单已取消')
    if (!recordedBuyer(order, account)) claimRefusal(account, 404, EXTERNAL_MISSING)
    if (order.providerId === key(account)) refuse(500, '不能认领自己接的订单')
    order.buyerId = key(account)
    order.unregisteredBuyer = null
    order.version += 1
    event(order, '老板已绑定订单', '', now())
    const groupID = liveGroup(order)
    if (groupID && !chat.isGroupMember(groupID, account.imUserId)) chat.addMembersAs(serviceAdmin, groupID, [account.imUserId])
    return order
  }

  function hallOrders(scopes, account) {
    sweep()
    return [...orders.values()]
      .filter((order) => order.status === 'HALL_OPEN' && order.providerId === null && order.buyerId !== key(account) && scopes.includes(scopeOf(order)))
      .reverse()
  }

  // ---- freeze ----

  function setFrozen(order, frozen, reason = '') {
    sweep()
    const at = now()
    if (frozen && !order.frozen) {
      order.frozenRemainingMs = order.deadline ? order.deadline.at - at : null
      order.frozen = true
      order.frozenReason = reason
      order.frozenTime = at
      event(order, '订单客服核查中', reason, at)
    } else if (!frozen && order.frozen) {
      if (order.deadline && order.frozenRemainingMs !== null) order.deadline.at = at + order.frozenRemainingMs
      order.frozen = false
      order.frozenReason = ''
      order.frozenTime = null
      order.frozenRemainingMs = null
      event(order, '订单客服核查结束', '', at)
    }
    order.version += 1
    return order
  }

  // ---- orders the order staff record and cancel ----

  // An order paid in an outside channel, straight into the hall; no balance moves.
  function createRecorded(staff, fields) {
    const at = now()
    const order = baseRecord({ ...fields, orderSource: 'EXTERNAL_CHANNEL', csRecordedBy: key(staff) }, at)
    order.status = 'HALL_OPEN'
    order.payTime = at
    order.hallPublishTime = at
    order.csStaffId = key(staff)
    order.csAssignedAt = at
    order.deadline = deadlineFor('HALL_OPEN', at)
    event(order, '客服录单', `第三方订单号 ${order.externalOrderNo}`, at)
    add(order)
    hallSignal(order, 'OPEN')
    return order
  }

  // Only before a provider has it. Balance payments go back to the balance; an outside
  // payment stays pending until the staff member confirms the channel refunded it.
  function cancelRecorded(order, reason) {
    if (!['PENDING_DISPATCH', 'HALL_OPEN'].includes(order.status) || order.providerId !== null) refuse(500, '订单已被接单，不能撤销')
    const at = now()
    if (order.paidFromWallet) refundEscrow(order, order.escrowCents, 'provider_order_refund', '客服撤销订单退款')
    else order.externalRefundPending = true
    move(order, 'CANCELLED', at, { title: '客服已撤销录单', description: reason, cardTitle: '' })
    return order
  }

  function confirmExternalRefund(order, remark) {
    if (!order.externalRefundPending) refuse(500, '该订单没有待确认的渠道退款')
    order.externalRefundPending = false
    order.version += 1
    event(order, '客服已确认渠道退款', remark, now())
    return order
  }

  // ---- the admin's orders in any state ----

  const seeding = {
    orders: () => [...orders.values()],
    settings: () => settings,
    hooks: () => hooks,
    now,
    key,
    wallet,
    baseRecord,
    deadlineFor,
    add,
    openGroup,
    openDispute,
    hallSignal,
    setFrozen,
  }
  const createAny = (entry, parties) => createAnyOrder(seeding, entry, parties)

  return {
    clear,
    sweep,
    find,
    all: () => {
      sweep()
      return [...orders.values()]
    },
    // Without a sweep, for what a sweep itself calls.
    records: () => [...orders.values()],
    roleOf,
    createDirect,
    createDispatch,
    createFromQuote,
    templateFor,
    templates: (gameId, serviceType) => templates.filter((entry) => entry.gameId === String(gameId) && entry.serviceType === serviceType),
    setTemplates(entries) {
      templates = []
      return entries.map(addTemplate)
    },
    // For the split plans, which live on the order: its version check, the member's slot,
    // the proofs of one account, and a change that raises the version.
    checkVersion,
    memberSlot,
    hasProof: (order, memberKey, start) => proofsOf(order, memberKey, start ? START_KINDS : FINISH_KINDS),
    touch(order, title, description = '') {
      order.version += 1
      if (title) event(order, title, description, now())
    },
    progressCard,
    accountOf,
    accountByChatId: (userID) => accounts.list().find((account) => account.imUserId === userID) ?? null,
    publish: (order) => publish(order, now(), false),
    createRecorded,
    cancelRecorded,
    confirmExternalRefund,
    useHooks(values) {
      hooks = { ...hooks, ...values }
    },
    pay,
    act,
    grab,
    addProofs,
    openDispute,
    cancelDispute,
    decideDispute,
    joinGroup,
    bindExternal,
    hallOrders,
    hallGroupId,
    scopeOf,
    setFrozen,
    createAny,
    entitlementOf,
    servingRefusal,
    setEntitlement(account, values) {
      entitlements.set(key(account), { ...entitlementOf(account), ...values })
      return entitlementOf(account)
    },
    get settings() {
      return { ...settings }
    },
    setSettings(values) {
      settings = { ...settings, ...values }
      return { ...settings }
    },
    enterHall: (account) => hallPresent.add(key(account)),
    leaveHall: (account) => hallPresent.delete(key(account)),
    inHall: () => [...hallPresent],
    // The gift the buyer sent with the review (the gifts area checks and pays for it).
    markGifted(order, { giftNo, giftName, cents }) {
      Object.assign(order, { giftNo, giftName, giftCents: cents })
      order.version += 1
      event(order, '老板送出礼物', giftName, now())
    },
    timeText,
  }
}
