// The quote calls: consultations ("找客服", reception, the awaiting list, the return staff
// member), quotes sent by staff and providers, payment into a service order, cancelling,
// the lists, the policy and the chat cards' states. Quote ids are digit texts in the path;
// another user's quote is "报价单不存在"; the wrong party is 403. Paying carries the fund
// password: the body comes encrypted, is checked and dropped, and a payment is taken once
// per caller and request id.
import { roleOn, wireOrder } from '../orders/views.mjs'
import { YOUTH_ORDER_REFUSAL } from '../youth/state.mjs'
import { payRefusal } from '../wallet/service.mjs'
import { centsText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { SERVICE_TYPES } from '../market/state.mjs'
import { accountOfPublicId, isConsultation } from './state.mjs'
import { idParams, noQuery, object, publicUserId, recordId, requestId } from '../../schema.mjs'

const nothing = { type: ['object', 'null'], additionalProperties: false }
const version = {
  anyOf: [
    { type: 'integer', minimum: 0 },
    { type: 'string', pattern: '^[0-9]{1,12}$' },
  ],
}
const serviceType = { enum: SERVICE_TYPES }
const offer = {
  packageTemplateId: { type: ['string', 'null'], pattern: '^[0-9A-Za-z_-]{0,64}$' },
  zoneId: { type: ['string', 'null'], pattern: '^[0-9]{0,19}$' },
  title: { type: 'string', maxLength: 40 },
  description: { type: 'string', maxLength: 300 },
  // As typed: digits and at most two decimals.
  amount: { type: 'string', pattern: '^([0-9]{1,7}(\\.[0-9]{0,2})?)?$' },
}
const requirementBody = object(
  { gameId: recordId, serviceType, requirement: { type: 'string', maxLength: 500 }, requestId, csPreference: { enum: ['RETURN', 'OTHER'] } },
  ['gameId', 'serviceType', 'requestId'],
)
const providerBody = object({ buyerPublicUserId: publicUserId, authorizationId: { type: 'string', minLength: 1, maxLength: 64 }, requestId, ...offer }, [
  'buyerPublicUserId',
  'authorizationId',
  'requestId',
])
const directBody = object({ buyerPublicUserId: publicUserId, gameId: recordId, serviceType, requestId, ...offer }, [
  'buyerPublicUserId',
  'gameId',
  'serviceType',
  'requestId',
])
const issueBody = object({ requestId, ...offer }, ['requestId'])
const payBody = object(
  {
    requestId,
    fundPassword: { type: 'string', maxLength: 32 },
    version,
    buyerNote: { type: 'string', maxLength: 200 },
    scheduleText: { type: 'string', maxLength: 40 },
  },
  ['requestId', 'fundPassword', 'version'],
)
const cancelBody = { ...object({ reason: { type: 'string', maxLength: 200 } }), type: ['object', 'null'] }
const statusQuery = object({ status: { type: 'string', maxLength: 100, pattern: '^([A-Z]+(,[A-Z]+)*)?$' } })
const returnQuery = object({ gameId: recordId, serviceType }, ['gameId', 'serviceType'])
const peerQuery = object({ peer: publicUserId }, ['peer'])
const idsQuery = object({ ids: { type: 'string', maxLength: 2000, pattern: '^[1-9][0-9]{0,18}(,[1-9][0-9]{0,18}){0,99}$' } }, ['ids'])

export const QUOTE_NOT_FOUND = '报价单不存在'

// A quote as the caller reads it.
export function wireQuote(state, quote, account) {
  const quotes = state.quotes
  const t = (ms) => state.serviceOrders.timeText(ms) ?? ''
  const buyer = quotes.accountOf(quote.buyerId)
  const issuer = quotes.accountOf(quote.issuerId)
  const providerRecord = quote.issuerType === 'PROVIDER' && issuer ? state.providers.ofAccount(issuer) : null
  const children = isConsultation(quote) ? quotes.childrenOf(quote) : []
  const role = account ? quotes.roleOf(quote, account) : null
  const staffMember = quote.issuerType === 'ORDER_SERVICE'
  return {
    id: quote.id,
    quoteNo: quote.quoteNo,
    version: quote.version,
    orderSource: quote.orderSource,
    issuerType: quote.issuerType,
    viewerRole: role ?? '',
    quoteKind: quote.quoteKind,
    status: quote.status,
    gameId: quote.gameId,
    gameName: quote.gameName,
    serviceType: quote.serviceType,
    zoneId: quote.zoneId,
    zoneName: quote.zoneName,
    serviceSpec: quote.serviceSpec,
    requirementText: quote.requirementText,
    title: quote.title,
    description: quote.description,
    amount: centsText(quote.amountCents),
    buyerName: buyer?.nickname ?? '',
    buyerAvatar: buyer?.avatar ?? '',
    buyerImUserId: buyer?.imUserId ?? '',
    issuerName: providerRecord?.profile.displayName ?? issuer?.nickname ?? '',
    issuerAvatar: providerRecord?.profile.avatarUrl ?? issuer?.avatar ?? '',
    issuerImUserId: issuer?.imUserId ?? '',
    csAcceptedTime: t(quote.csAcceptedTime),
    sentTime: t(quote.sentTime),
    expireTime: ['REQUESTED', 'SENT'].includes(quote.status) ? t(quote.expireTime) : '',
    createTime: t(quote.createTime),
    orderId: quote.orderId,
    orderNo: quote.orderNo,
    endReason: quote.endReason,
    csOffline: staffMember && issuer ? !quotes.rosterOf(issuer).online : false,
    parentQuoteId: quote.parentId ?? '',
    sentCount: children.length,
    paidCount: children.filter((child) => child.status === 'PAID').length,
    pendingCount: children.filter((child) => child.status === 'SENT').length,
    children: children.map((child) => wireQuote(state, child, account)),
  }
}

export default async function quoteRoutes(app, { state }) {
  const quotes = state.quotes
  // The quote behind the path, if the caller is one of its parties.
  const visible = (request, account) => {
    const quote = quotes.find(request.params.id)
    if (!quote || quotes.roleOf(quote, account) === null) throw new Refusal(404, QUOTE_NOT_FOUND)
    return quote
  }
  const answer = (quote, account, msg) => ok(wireQuote(state, quote, account), msg)
  const buyerOf = (text) => accountOfPublicId(state, text)
  const offerOf = ({ packageTemplateId, zoneId, title, description, amount }) => ({ packageTemplateId, zoneId, title, description, amount })

  app.get('/app/order-quotes/policy', route('quotes.policy', { querystring: noQuery }), async () => {
    const { minCents, maxCents, expireHours } = quotes.policy
    return ok({ minAmount: centsText(minCents), maxAmount: centsText(maxCents), expireHours })
  })

  app.get('/app/order-quotes/return-cs', route('quotes.returnCs', { querystring: returnQuery }), async (request) => {
    const found = quotes.returnStaff(request.account, request.query.gameId, request.query.serviceType)
    return ok(found && { nickname: found.nickname, avatar: found.avatar, available: found.available, unavailableReason: found.unavailableReason })
  })

  app.post('/app/order-quotes/requirements', route('quotes.requirement', { body: requirementBody }), async (request) =>
    answer(quotes.createRequirement(request.account, request.body), request.account, '已为你联系客服'),
  )

  app.post('/app/order-quotes/provider', route('quotes.provider', { body: providerBody }), async (request) =>
    answer(quotes.createByProvider(request.account, buyerOf(request.body.buyerPublicUserId), request.body), request.account, '订单已发送'),
  )

  app.post('/app/order-quotes/direct', route('quotes.direct', { body: directBody }), async (request) =>
    answer(quotes.issueDirect(request.account, buyerOf(request.body.buyerPublicUserId), request.body), request.account, '订单已发送'),
  )

  const listed = (side) => async (request) => {
    const { account } = request
    const wanted = request.query.status ? new Set(request.query.status.split(',')) : null
    const mine = String(account.id)
    const rows = quotes
      .all()
      .filter((quote) => quote.parentId === null && (side === 'buyer' ? quote.buyerId : quote.issuerId) === mine)
      .filter((quote) => !wanted || wanted.has(quote.status))
      .reverse()
    return ok(rows.map((quote) => wireQuote(state, quote, account)))
  }
  app.get('/app/order-quotes/mine', route('quotes.mine', { querystring: statusQuery }), listed('buyer'))
  app.get('/app/order-quotes/issued', route('quotes.issued', { querystring: statusQuery }), listed('issuer'))

  app.get('/app/order-quotes/awaiting-accept', route('quotes.awaitingAccept', { querystring: noQuery }), async (request) => {
    const { account } = request
    if (!quotes.isOrderService(account)) throw new Refusal(403, '仅订单客服可查看待接待咨询')
    return ok(quotes.awaitingFor(account))
  })

  // The open consultation between the caller and a chat peer, either way round.
  app.get('/app/order-quotes/consult', route('quotes.consult', { querystring: peerQuery }), async (request) => {
    const { account } = request
    const peer = accountOfPublicId(state, request.query.peer)
    if (!peer) return ok(null)
    const found = quotes.openConsultation(String(account.id), String(peer.id)) ?? quotes.openConsultation(String(peer.id), String(account.id))
    return ok(found ? wireQuote(state, found, account) : null)
  })

  // The chat cards' states: the caller's own quotes only; others are left out.
  app.get('/app/order-quotes/card-states', route('quotes.cardStates', { querystring: idsQuery }), async (request) => {
    const rows = []
    for (const id of new Set(request.query.ids.split(','))) {
      const quote = quotes.find(id)
      if (quote && quotes.roleOf(quote, request.account) !== null) rows.push({ quoteId: quote.id, status: quote.status })
    }
    return ok(rows)
  })

  app.get('/app/order-quotes/:id', route('quotes.detail', { params: idParams, querystring: noQuery }), async (request) =>
    answer(visible(request, request.account), request.account),
  )

  app.post('/app/order-quotes/:id/issue', route('quotes.issue', { params: idParams, body: issueBody }), async (request) => {
    const { account } = request
    const consultation = visible(request, account)
    return answer(quotes.issue(account, consultation, { requestId: request.body.requestId, ...offerOf(request.body) }), account, '订单已发送')
  })

  app.post('/app/order-quotes/:id/accept', route('quotes.accept', { params: idParams, body: nothing }), async (request) => {
    const { account } = request
    if (!quotes.isOrderService(account)) throw new Refusal(403, '仅订单客服可以接待咨询')
    return answer(quotes.accept(account, visible(request, account)), account, '已接待')
  })

  app.post('/app/order-quotes/:id/cancel', route('quotes.cancel', { params: idParams, body: cancelBody }), async (request) =>
    answer(quotes.cancel(request.account, visible(request, request.account), request.body?.reason ?? ''), request.account),
  )

  app.post('/app/order-quotes/:id/pay', route('quotes.pay', { params: idParams, body: payBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { requestId: id, fundPassword, ...rest } = request.body
    const quote = visible(request, account)
    if (quotes.roleOf(quote, account) !== 'BUYER') throw new Refusal(403, '只有买家可以支付')
    if (state.youth.restricted(account)) throw new Refusal(500, YOUTH_ORDER_REFUSAL)
    const refused = payRefusal(state, account, fundPassword)
    if (refused) throw new Refusal(500, refused)
    const earlier = state.wallet.earlier(account, 'quotePay', id)
    if (earlier) return earlier.fingerprint === quote.id ? earlier.envelope : fail(409, '该请求编号已用于另一笔操作')
    const order = quotes.pay(account, quote, rest)
    const envelope = ok(wireOrder(state, order, account, roleOn(state, order, account)), '支付成功')
    state.wallet.remember(account, 'quotePay', id, quote.id, envelope)
    return envelope
  })
}
