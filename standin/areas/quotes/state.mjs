// Quotes and consultations as the server owns them. A buyer's "找客服" is a consultation
// (source HOME_CUSTOM, no parent) assigned to an online order-service staff member whose
// scope holds the game and service type; receiving it sends the staff member's welcome
// from the service. Staff send quotes inside it (children) or directly; providers send
// their own (CUSTOM_ORDER). Paying a quote creates the service order through the orders
// store; ending a consultation voids its unpaid children; open quotes expire on the
// service clock (`sweep`, run on every call and when the clock moves).
//
// Amounts are whole cents inside and decimal texts on the wire, as in the orders area.
import { centsText, serverTimeText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'
import { GAMES, gameById } from '../groups/state.mjs'
import { SERVICE_TYPES } from '../market/state.mjs'

export const QUOTE_STATUSES = Object.freeze(['REQUESTED', 'SENT', 'PAID', 'CANCELLED', 'EXPIRED'])
export const DEFAULT_QUOTE_POLICY = Object.freeze({ minCents: 100, maxCents: 500_000, expireHours: 24 })
// Refused with this code when "OTHER" asks for another staff member and only the last one is online.
export const ONLY_RETURN_ONLINE = 4092
// Refused with this code when a consultation was received already.
export const ALREADY_RECEIVED = 409

const HOUR_MS = 3600 * 1000
const FIRST_QUOTE_ID = 1970000000000000001n
const OPEN = new Set(['REQUESTED', 'SENT'])
const ALL_SCOPES = GAMES.flatMap((game) => SERVICE_TYPES.map((type) => `${game.id}#${type}`))

export const isConsultation = (quote) => quote.orderSource === 'HOME_CUSTOM' && quote.parentId === null

export function createQuoteStore({ now, accounts, orders, providers, workspace, chat }) {
  let quotes // id text -> record, oldest first
  let created // caller + kind + request id -> { quoteId, fingerprint }
  let staff // account id text -> { online, scopes, welcomeText }
  let policy
  let nextId

  function clear() {
    quotes = new Map()
    created = new Map()
    staff = new Map()
    policy = { ...DEFAULT_QUOTE_POLICY }
    nextId = FIRST_QUOTE_ID
  }
  clear()

  const key = (account) => String(account.id)
  const accountOf = accounts.byKey

  // ---- staff ----

  const isOrderService = (account) => workspace.rolesOf(account).includes('ORDER_SERVICE')
  // Whether staff are online, what they cover and their welcome text are the order
  // workbench's (work status, scopes, effective welcome) once it is plugged in.
  let roster = null
  const rosterOf = (account) => {
    const own = { online: false, scopes: ALL_SCOPES, welcomeText: '', ...staff.get(key(account)) }
    return roster ? { ...own, ...roster.of(account) } : own
  }
  function setStaff(account, values) {
    if (values.role !== undefined) workspace.setRole(account, 'ORDER_SERVICE', values.role)
    const { role, online, scopes, ...rest } = values
    if (roster) roster.set(account, { online, scopes, welcomeText: rest.welcomeText })
    const direct = roster ? {} : { ...(online === undefined ? {} : { online }), ...(scopes === undefined ? {} : { scopes }), ...rest }
    staff.set(key(account), { ...(staff.get(key(account)) ?? {}), ...direct })
    return { ...rosterOf(account), role: isOrderService(account) }
  }
  const serves = (account, gameId, serviceType) => isOrderService(account) && rosterOf(account).scopes.includes(`${gameId}#${serviceType}`)
  const available = (account, gameId, serviceType) => account !== null && serves(account, gameId, serviceType) && rosterOf(account).online
  // "{服务}" stands for what the buyer consults about.
  const welcomeOf = (account, quote) =>
    (rosterOf(account).welcomeText || `你好，我是订单客服${account.nickname || ''}，请问想玩什么、有什么要求？我来给你安排专属订单。`).replaceAll(
      '{服务}',
      `${quote.gameName}${quote.serviceType === 'COMPANION' ? '陪玩' : '陪练'}`,
    )

  // ---- records ----

  function record(fields) {
    const id = String(nextId++)
    const at = now()
    const game = gameById(fields.gameId)
    const zone = game?.zones.find((entry) => entry.id === fields.zoneId) ?? null
    const quote = {
      id,
      quoteNo: `QT${serverTimeText(at).slice(0, 10).replaceAll('-', '')}${id.slice(-6)}`,
      version: 1,
      orderSource: fields.orderSource,
      issuerType: fields.issuerType,
      quoteKind: fields.quoteKind ?? 'CUSTOM',
      status: fields.status,
      gameId: String(fields.gameId),
      gameName: game?.gameName ?? '',
      serviceType: fields.serviceType,
      zoneId: fields.zoneId ?? '',
      zoneName: zone?.zoneName ?? '',
      serviceSpec: fields.serviceSpec ?? '',
      requirementText: fields.requirementText ?? '',
      title: fields.title ?? '',
      description: fields.description ?? '',
      amountCents: fields.amountCents ?? 0,
      durationMinutes: fields.durationMinutes ?? 0,
      packageTemplateId: fields.packageTemplateId ?? '',
      authorizationId: fields.authorizationId ?? '',
      buyerId: fields.buyerId,
      issuerId: fields.issuerId,
      csAcceptedTime: null,
      sentTime: fields.status === 'SENT' ? at : null,
      expireTime: at + policy.expireHours * HOUR_MS,
      createTime: at,
      orderId: '',
      orderNo: '',
      endReason: '',
      parentId: fields.parentId ?? null,
    }
    quotes.set(id, quote)
    return quote
  }

  const childrenOf = (quote) => [...quotes.values()].filter((entry) => entry.parentId === quote.id)

  // A consultation stays open while something happens in it.
  function renew(consultation, at) {
    consultation.expireTime = at + policy.expireHours * HOUR_MS
  }

  function end(quote, status, reason) {
    quote.status = status
    quote.endReason = reason
    quote.version += 1
    if (isConsultation(quote)) {
      for (const child of childrenOf(quote)) {
        if (child.status !== 'SENT') continue
        child.status = 'CANCELLED'
        child.endReason = '咨询已结束，未付款的订单已作废'
        child.version += 1
      }
    }
  }

  function sweep() {
    const t = now()
    for (;;) {
      let due = null
      for (const quote of quotes.values()) {
        if (!OPEN.has(quote.status) || quote.expireTime > t) continue
        // At the same moment a quote runs out before the consultation holding it.
        if (!due || quote.expireTime < due.expireTime || (quote.expireTime === due.expireTime && isConsultation(due) && !isConsultation(quote))) due = quote
      }
      if (!due) return
      end(due, 'EXPIRED', isConsultation(due) ? '长时间没有新动作，咨询已自动结束' : '超时未支付，已自动关闭')
    }
  }

  function find(id) {
    sweep()
    return quotes.get(String(id)) ?? null
  }

  // "BUYER", "ISSUER" or null (not the caller's quote).
  const roleOf = (quote, account) => (quote.buyerId === key(account) ? 'BUYER' : quote.issuerId === key(account) ? 'ISSUER' : null)

  // ---- chat ----

  const imOf = (accountKey) => accountOf(accountKey)?.imUserId ?? ''
  function card(quote) {
    const data = {
      quoteId: quote.id,
      quoteNo: quote.quoteNo,
      orderSource: quote.orderSource,
      issuerType: quote.issuerType,
      quoteKind: quote.quoteKind,
      status: quote.status,
      title: quote.title,
      content: quote.description,
      amount: centsText(quote.amountCents),
      expireAt: quote.expireTime,
      zoneName: quote.zoneName,
    }
    // Written by the service in the issuer's name: the buyer's client shows only such cards.
    chat.inject(imOf(quote.issuerId), {
      conversationType: 'C2C',
      to: imOf(quote.buyerId),
      type: 'TIMCustomElem',
      payload: { data: JSON.stringify({ type: 'zq_order_quote', ver: 1, data }) },
      // The service vouches for it: clients show quote cards only from the service.
      vouched: true,
    })
  }
  function paidCard(quote, order) {
    const data = {
      orderId: order.id,
      orderNo: order.orderNo,
      action: 'QUOTE_PAID',
      status: order.status,
      title: '报价单已支付',
      content: quote.title,
      at: now(),
    }
    chat.inject(imOf(quote.buyerId), {
      conversationType: 'C2C',
      to: imOf(quote.issuerId),
      type: 'TIMCustomElem',
      payload: { data: JSON.stringify({ type: 'zq_order_progress', ver: 1, data }) },
      vouched: true,
    })
  }

  // ---- once per caller and request id ----

  function earlier(account, kind, requestId, fingerprint) {
    const entry = created.get(`${key(account)}\n${kind}\n${requestId}`)
    if (!entry) return null
    if (entry.fingerprint !== fingerprint) refuse(409, '该请求编号已用于另一笔操作')
    return quotes.get(entry.quoteId)
  }
  const remember = (account, kind, requestId, fingerprint, quote) => created.set(`${key(account)}\n${kind}\n${requestId}`, { quoteId: quote.id, fingerprint })

  // ---- consultations ----

  // The staff member of the buyer's newest consultation in this game and service type.
  function previousStaff(buyer, gameId, serviceType) {
    const last = [...quotes.values()]
      .reverse()
      .find((quote) => isConsultation(quote) && quote.buyerId === key(buyer) && quote.gameId === String(gameId) && quote.serviceType === serviceType)
    return last ? accountOf(last.issuerId) : null
  }

  function returnStaff(buyer, gameId, serviceType) {
    const previous = previousStaff(buyer, gameId, serviceType)
    if (!previous) return null
    let unavailableReason = ''
    if (!isOrderService(previous)) unavailableReason = '该客服已不再负责订单咨询'
    else if (!serves(previous, gameId, serviceType)) unavailableReason = '该客服暂不负责这个游戏'
    else if (!rosterOf(previous).online) unavailableReason = '该客服当前不在线'
    return { nickname: previous.nickname, avatar: previous.avatar ?? '', imUserId: previous.imUserId, available: unavailableReason === '', unavailableReason }
  }

  // Open consultations each staff member holds: assignment goes to the least busy.
  const load = (accountKey) => [...quotes.values()].filter((quote) => isConsultation(quote) && OPEN.has(quote.status) && quote.issuerId === accountKey).length

  function assign(buyer, gameId, serviceType, preference) {
    const previous = previousStaff(buyer, gameId, serviceType)
    const candidates = accounts
      .list()
      .filter((account) => account.id !== buyer.id && available(account, gameId, serviceType))
      .sort((a, b) => load(key(a)) - load(key(b)))
    if (preference === 'RETURN' && previous && candidates.includes(previous)) return previous
    const others = candidates.filter((account) => account !== previous)
    if (preference === 'OTHER' && others.length === 0 && previous && candidates.includes(previous)) {
      refuse(ONLY_RETURN_ONLINE, `目前只有上次为你服务的客服「${previous.nickname}」在线`)
    }
    if (candidates.length === 0) refuse(500, '暂无在线的订单客服，请稍后再试')
    return preference === 'OTHER' ? others[0] : candidates[0]
  }

  function createRequirement(buyer, { gameId, serviceType, requirement = '', requestId, csPreference = 'RETURN' }) {
    sweep()
    const fingerprint = JSON.stringify([gameId, serviceType, requirement, csPreference])
    const again = earlier(buyer, 'requirement', requestId, fingerprint)
    if (again) return again
    if (!gameById(gameId)) refuse(500, '游戏不存在')
    // An open consultation in the same game and type whose staff member is online is answered again.
    const open = [...quotes.values()].find(
      (quote) =>
        isConsultation(quote) && OPEN.has(quote.status) && quote.buyerId === key(buyer) && quote.gameId === String(gameId) && quote.serviceType === serviceType,
    )
    if (open && csPreference === 'RETURN' && available(accountOf(open.issuerId), gameId, serviceType)) {
      remember(buyer, 'requirement', requestId, fingerprint, open)
      return open
    }
    const chosen = assign(buyer, gameId, serviceType, csPreference)
    if (open) end(open, 'CANCELLED', '已换一位客服')
    const quote = record({
      orderSource: 'HOME_CUSTOM',
      issuerType: 'ORDER_SERVICE',
      status: 'REQUESTED',
      gameId,
      serviceType,
      requirementText: requirement.trim() || '通过「找客服」发起的咨询',
      buyerId: key(buyer),
      issuerId: key(chosen),
    })
    remember(buyer, 'requirement', requestId, fingerprint, quote)
    return quote
  }

  // The assigned staff member receives the consultation; the service sends their welcome.
  // A second reception is refused so the caller knows the welcome went out only once.
  function accept(account, quote) {
    if (!isOrderService(account)) refuse(403, '仅订单客服可以接待咨询')
    if (!isConsultation(quote)) refuse(500, '该报价单不是咨询')
    if (quote.issuerId !== key(account)) refuse(403, '该咨询已分配给其他客服')
    if (!OPEN.has(quote.status)) refuse(500, '咨询已结束')
    if (quote.csAcceptedTime !== null) refuse(ALREADY_RECEIVED, '该咨询已接待')
    const at = now()
    quote.csAcceptedTime = at
    quote.version += 1
    renew(quote, at)
    chat.inject(account.imUserId, { conversationType: 'C2C', to: imOf(quote.buyerId), type: 'TIMTextElem', payload: { text: welcomeOf(account, quote) } })
    return quote
  }

  // The open consultation a staff member holds with a buyer.
  const openConsultation = (issuerKey, buyerKey) =>
    [...quotes.values()]
      .reverse()
      .find((quote) => isConsultation(quote) && OPEN.has(quote.status) && quote.issuerId === issuerKey && quote.buyerId === buyerKey) ?? null

  // ---- offers ----

  const amountCentsOf = (text) => {
    const [whole, fraction = ''] = text.split('.')
    return Number(whole) * 100 + Number(fraction.padEnd(2, '0'))
  }

  // What a quote offers: a platform template (staff), the provider's own package, or a
  // custom title and amount within the policy.
  function offerOf(offer, { gameId, serviceType, provider }) {
    const zoneId = offer.zoneId ?? ''
    const zones = gameById(gameId)?.zones ?? []
    if (offer.packageTemplateId) {
      if (provider) {
        const item = provider.record.packages.find(
          (entry) => entry.authorizationId === provider.authorization.authorizationId && entry.packageTemplateId === offer.packageTemplateId,
        )
        if (!item) refuse(500, '套餐不存在或已下架')
        if (item.zoneIds.length > 0 && !item.zoneIds.includes(zoneId)) refuse(500, '请选择区服')
        return {
          quoteKind: 'PACKAGE',
          packageTemplateId: item.packageTemplateId,
          title: item.packageName,
          description: item.description,
          serviceSpec: item.serviceSpec,
          amountCents: item.priceCents,
          durationMinutes: item.durationMinutes,
          zoneId,
        }
      }
      const template = orders.templateFor({ packageTemplateId: offer.packageTemplateId, gameId, serviceType, zoneId })
      return {
        quoteKind: 'PACKAGE',
        packageTemplateId: template.id,
        title: template.packageName,
        description: template.description,
        serviceSpec: template.serviceSpec,
        amountCents: template.priceCents,
        durationMinutes: template.durationMinutes,
        zoneId,
      }
    }
    if (!offer.title?.trim()) refuse(500, '请填写订单标题')
    if (!offer.amount) refuse(500, '请填写正确的金额')
    const amountCents = amountCentsOf(offer.amount)
    if (amountCents <= 0) refuse(500, '请填写正确的金额')
    if (amountCents < policy.minCents || amountCents > policy.maxCents) refuse(500, `金额范围为 ${centsText(policy.minCents)} ~ ${centsText(policy.maxCents)}`)
    if (zones.length > 0 && !zoneId) refuse(500, '请选择区服')
    if (zoneId && !zones.some((zone) => zone.id === zoneId)) refuse(500, '区服不存在')
    if (provider && zoneId && provider.authorization.zoneIds.length > 0 && !provider.authorization.zoneIds.includes(zoneId))
      refuse(500, '你这个服务方向不能接该区服')
    return { quoteKind: 'CUSTOM', title: offer.title.trim(), description: (offer.description ?? '').trim(), amountCents, zoneId }
  }
  const offerFingerprint = (offer) => [offer.packageTemplateId ?? '', offer.title ?? '', offer.description ?? '', offer.amount ?? '', offer.zoneId ?? '']

  function send(fields) {
    const quote = record({ ...fields, status: 'SENT' })
    quote.expireTime = quote.sentTime + policy.expireHours * HOUR_MS
    card(quote)
    return quote
  }

  // A child quote of a consultation: only its staff member sends it, once it was received;
  // it may be for another game or type the staff member serves.
  function issueIn(account, consultation, offer, gameId = consultation.gameId, serviceType = consultation.serviceType) {
    if (consultation.issuerId !== key(account)) refuse(403, '只有接待该咨询的客服可以发单')
    if (!OPEN.has(consultation.status)) refuse(500, '咨询已结束')
    if (consultation.csAcceptedTime === null) refuse(500, '请先接待该咨询')
    const quote = send({
      ...offerOf(offer, { gameId, serviceType }),
      orderSource: 'HOME_CUSTOM',
      issuerType: 'ORDER_SERVICE',
      gameId: String(gameId),
      serviceType,
      buyerId: consultation.buyerId,
      issuerId: consultation.issuerId,
      parentId: consultation.id,
    })
    renew(consultation, now())
    consultation.version += 1
    return quote
  }

  function issue(account, consultation, { requestId, ...offer }) {
    if (!isOrderService(account)) refuse(403, '仅订单客服可以发单')
    const fingerprint = JSON.stringify(['issue', consultation.id, ...offerFingerprint(offer)])
    const again = earlier(account, 'issue', requestId, fingerprint)
    if (again) return again
    if (!isConsultation(consultation)) refuse(500, '该报价单不是咨询')
    const quote = issueIn(account, consultation, offer)
    remember(account, 'issue', requestId, fingerprint, quote)
    return quote
  }

  // Staff send a buyer a quote from the chat: inside the open consultation they hold with
  // that buyer, else on its own.
  function issueDirect(account, buyer, { gameId, serviceType, requestId, buyerPublicUserId, ...offer }) {
    if (!isOrderService(account)) refuse(403, '仅订单客服可以发单')
    const fingerprint = JSON.stringify(['direct', buyerPublicUserId, gameId, serviceType, ...offerFingerprint(offer)])
    const again = earlier(account, 'direct', requestId, fingerprint)
    if (again) return again
    if (!buyer || buyer.id === account.id) refuse(500, '买家不存在')
    if (!serves(account, gameId, serviceType)) refuse(403, '不在你负责的游戏与服务类型范围内')
    const consultation = openConsultation(key(account), key(buyer))
    let quote
    if (consultation) {
      // Sending is receiving: a buyer still waiting gets the welcome first.
      if (consultation.csAcceptedTime === null) accept(account, consultation)
      quote = issueIn(account, consultation, offer, gameId, serviceType)
    } else {
      quote = send({
        ...offerOf(offer, { gameId, serviceType }),
        orderSource: 'CS_DIRECT',
        issuerType: 'ORDER_SERVICE',
        gameId: String(gameId),
        serviceType,
        buyerId: key(buyer),
        issuerId: key(account),
      })
    }
    remember(account, 'direct', requestId, fingerprint, quote)
    return quote
  }

  // A provider's quote under one of their approved authorizations.
  function createByProvider(account, buyer, { authorizationId, requestId, buyerPublicUserId, ...offer }) {
    const record = providers.ofAccount(account)
    const authorization = record?.authorizations.find((entry) => entry.authorizationId === authorizationId && entry.status === 'APPROVED')
    if (!authorization) refuse(403, '没有该服务方向的有效授权')
    const stopped = orders.servingRefusal(account)
    if (stopped) refuse(500, stopped)
    const fingerprint = JSON.stringify(['provider', buyerPublicUserId, authorizationId, ...offerFingerprint(offer)])
    const again = earlier(account, 'provider', requestId, fingerprint)
    if (again) return again
    if (!buyer || buyer.id === account.id) refuse(500, '买家不存在')
    const quote = send({
      ...offerOf(offer, { gameId: authorization.gameId, serviceType: authorization.serviceType, provider: { record, authorization } }),
      orderSource: 'CUSTOM_ORDER',
      issuerType: 'PROVIDER',
      authorizationId,
      gameId: authorization.gameId,
      serviceType: authorization.serviceType,
      buyerId: key(buyer),
      issuerId: key(account),
    })
    remember(account, 'provider', requestId, fingerprint, quote)
    return quote
  }

  // ---- pay, cancel ----

  // The buyer pays a sent quote: the route took the fund password and the request id.
  function pay(account, quote, { version, buyerNote = '', scheduleText = '' }) {
    if (roleOf(quote, account) !== 'BUYER') refuse(403, '只有买家可以支付')
    if (String(version) !== String(quote.version)) refuse(409, '报价单已更新，请刷新后重试')
    if (quote.status !== 'SENT') refuse(500, quote.status === 'PAID' ? '报价单已支付' : '报价单已失效，不能支付')
    const provider = quote.issuerType === 'PROVIDER' ? accountOf(quote.issuerId) : null
    // A provider who may take no order now cannot have one paid to them either.
    if (provider && orders.servingRefusal(provider)) refuse(500, '该大神暂不能接单，报价单无法支付')
    const order = orders.createFromQuote(account, {
      orderSource: quote.orderSource === 'CUSTOM_ORDER' ? 'CUSTOM_ORDER' : 'HOME_CUSTOM',
      providerId: provider ? key(provider) : null,
      providerPublicId: provider ? (providers.ofAccount(provider)?.publicUserId ?? key(provider)) : null,
      gameId: quote.gameId,
      serviceType: quote.serviceType,
      zoneId: quote.zoneId,
      packageTemplateId: quote.packageTemplateId,
      packageName: quote.title,
      serviceSpec: quote.serviceSpec,
      totalCents: quote.amountCents,
      buyerNote,
      scheduleText,
      quoteNo: quote.quoteNo,
    })
    if (!order) refuse(500, '金豆余额不足，请先充值')
    const at = now()
    quote.status = 'PAID'
    quote.orderId = order.id
    quote.orderNo = order.orderNo
    quote.version += 1
    const parent = quote.parentId ? quotes.get(quote.parentId) : null
    if (parent && OPEN.has(parent.status)) {
      renew(parent, at)
      parent.version += 1
    }
    paidCard(quote, order)
    return order
  }

  // Buyer or issuer ends a consultation (its unpaid children with it), withdraws or
  // declines a sent quote.
  function cancel(account, quote, reason = '') {
    const role = roleOf(quote, account)
    if (role === null) refuse(403, '无权操作该报价单')
    if (!OPEN.has(quote.status)) refuse(500, '报价单已结束')
    if (!isConsultation(quote) && quote.status !== 'SENT') refuse(500, '报价单当前状态不能取消')
    const text = reason.trim()
    const who = role === 'BUYER' ? '买家' : quote.issuerType === 'PROVIDER' ? '大神' : '客服'
    const verb = isConsultation(quote) ? '结束了咨询' : role === 'BUYER' ? '取消了报价单' : '撤回了报价单'
    end(quote, 'CANCELLED', text || `${who}${verb}`)
    const parent = quote.parentId ? quotes.get(quote.parentId) : null
    if (parent && OPEN.has(parent.status)) parent.version += 1
    return quote
  }

  // ---- admin ----

  // A consultation placed directly (a fixed id when free), waiting for reception.
  function placeConsultation({ buyer, issuer, id, gameId = '1', serviceType = 'COMPANION' }) {
    if (id && quotes.has(String(id))) return quotes.get(String(id))
    const quote = record({
      orderSource: 'HOME_CUSTOM',
      issuerType: 'ORDER_SERVICE',
      status: 'REQUESTED',
      gameId,
      serviceType,
      requirementText: '通过「找客服」发起的咨询',
      buyerId: key(buyer),
      issuerId: key(issuer),
    })
    if (id) {
      quotes.delete(quote.id)
      quote.id = String(id)
      quotes.set(quote.id, quote)
    }
    return quote
  }

  return {
    clear,
    sweep,
    find,
    all: () => {
      sweep()
      return [...quotes.values()]
    },
    roleOf,
    childrenOf,
    isOrderService,
    rosterOf,
    setStaff,
    useRoster(source) {
      roster = source
    },
    returnStaff,
    createRequirement,
    accept,
    issue,
    issueDirect,
    createByProvider,
    pay,
    cancel,
    placeConsultation,
    endWaiting(issuer, buyer) {
      for (const quote of quotes.values()) {
        if (
          isConsultation(quote) &&
          quote.status === 'REQUESTED' &&
          quote.csAcceptedTime === null &&
          quote.issuerId === key(issuer) &&
          quote.buyerId === key(buyer)
        ) {
          end(quote, 'CANCELLED', '咨询已关闭')
        }
      }
    },
    // Consultations waiting for this staff member's reception, by the buyer's chat id.
    awaitingFor(account) {
      sweep()
      return [...quotes.values()]
        .filter((quote) => isConsultation(quote) && quote.status === 'REQUESTED' && quote.csAcceptedTime === null && quote.issuerId === key(account))
        .map((quote) => ({ buyerImUserId: imOf(quote.buyerId), quoteId: quote.id }))
    },
    openConsultation,
    get policy() {
      return { ...policy }
    },
    setPolicy(values) {
      policy = { ...policy, ...values }
      return { ...policy }
    },
    accountOf,
  }
}

// The account a public user id names, else null.
export function accountOfPublicId(state, text) {
  const byKey = state.accounts.list().find((account) => String(account.id) === text || account.imUserId === text)
  if (byKey) return byKey
  const record = state.providers.get(text)
  return record?.accountId ? state.accounts.byKey(record.accountId) : null
}
