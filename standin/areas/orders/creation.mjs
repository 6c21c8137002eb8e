// How orders are made: from a provider's package (createDirect), a platform template
// (createDispatch) or a paid quote (createFromQuote), and paying a pending one.
import { FIRST_TEMPLATE_ID, defaultTemplates } from './rules.mjs'
import { refuse } from '../../envelope.mjs'
import { gameById } from '../groups/state.mjs'
import { onSale } from '../market/state.mjs'

export function orderCreation(book) {
  const { now, orders, wallet, providers, key, policy, event, baseRecord, add, deadlineFor, move, openGroup } = book
  const created = new Map() // caller + request id -> order id
  let templates // the platform's package templates, oldest first
  let nextTemplate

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

  return {
    reset() {
      created.clear()
      templates = []
      nextTemplate = FIRST_TEMPLATE_ID
      for (const entry of defaultTemplates()) addTemplate(entry)
    },
    createDirect,
    createDispatch,
    createFromQuote,
    templateFor,
    templates: (gameId, serviceType) => templates.filter((entry) => entry.gameId === String(gameId) && entry.serviceType === serviceType),
    setTemplates(entries) {
      templates = []
      return entries.map(addTemplate)
    },
    pay,
  }
}
