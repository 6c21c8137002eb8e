// The service order as every order view reads it. Amounts become whole cents (beans for the
// order amount, yuan for income, settlement and dispute sums), times epoch milliseconds,
// kinds and states upper case; only http(s) addresses reach a picture.
import { asObject, bool, httpUrl, id, int, money, nullableInt, objects, serverTime, strings, text } from '../../api/envelope.js'
import { orderSplitOf } from './splits/orderSplits.js'

// Order ids reach request paths from chat cards and notices: digits only.
export const ORDER_ID = /^[0-9]{1,20}$/
export const isOrderId = (value) => (typeof value === 'string' || typeof value === 'number') && ORDER_ID.test(String(value))

const upper = (value) => text(value).toUpperCase()
const cents = (value) => money(value) ?? 0

export function proofFrom(raw) {
  return {
    kind: upper(raw.kind),
    url: httpUrl(raw.url),
    caption: text(raw.caption),
    uploadedAt: serverTime(raw.uploadedAt),
    uploaderUserId: text(raw.uploaderUserId),
    // Only an explicit false marks someone else's upload.
    mine: raw.mine !== false && text(raw.mine).toLowerCase() !== 'false',
  }
}

export const eventFrom = (raw) => ({ title: text(raw.title), description: text(raw.description), time: serverTime(raw.time) })

export function disputeFrom(raw) {
  return {
    id: text(raw.id),
    version: int(raw.version),
    canCancel: bool(raw.canCancel),
    disputeNo: text(raw.disputeNo),
    status: upper(raw.status),
    reason: text(raw.reason),
    description: text(raw.description),
    evidenceUrls: strings(raw.evidenceUrls).map(httpUrl).filter(Boolean),
    decisionReason: text(raw.decisionReason),
    closeReason: text(raw.closeReason),
    buyerRefundCents: cents(raw.buyerRefundAmount),
    depositPenaltyCents: cents(raw.depositPenaltyAmount),
    decision: text(raw.decision),
    providerSettlementCents: cents(raw.providerSettlementAmount),
    createTime: serverTime(raw.createTime),
  }
}

// Partners of a split order are read for their names.
const partnerFrom = (raw) => ({
  userId: text(raw.userId ?? raw.providerUserId),
  name: text(raw.nickname ?? raw.masterName ?? raw.name),
  avatar: httpUrl(raw.avatar ?? raw.masterAvatar),
})

const TIMES = ['createTime', 'payTime', 'acceptTime', 'serviceStartTime', 'submitTime', 'completeTime', 'autoConfirmTime', 'payDeadline', 'hallDeadline']

export function serviceOrderOf(raw) {
  const source = asObject(raw) ?? {}
  const rating = nullableInt(source.rating)
  const dispute = asObject(source.dispute)
  const order = {
    id: id(source.id, '订单主键'),
    orderNo: text(source.orderNo),
    version: int(source.version),
    buyerUserId: text(source.buyerUserId),
    status: upper(source.status),
    viewerRole: upper(source.viewerRole),
    orderSource: upper(source.orderSource),
    gameId: text(source.gameId),
    gameName: text(source.gameName),
    serviceType: upper(source.serviceType),
    zoneId: text(source.zoneId),
    zoneName: text(source.zoneName),
    orderKind: upper(source.orderKind),
    packageName: text(source.packageName),
    serviceSpec: text(source.serviceSpec),
    totalCents: cents(source.totalAmount),
    providerIncomeCents: cents(source.providerIncomeAmount),
    progress: Math.max(0, int(source.progress)),
    providerUserId: text(source.providerUserId),
    masterName: text(source.masterName),
    masterAvatar: httpUrl(source.masterAvatar),
    customerName: text(source.customerName),
    customerAvatar: httpUrl(source.customerAvatar),
    csStaffName: text(source.csStaffName),
    csStaffAvatar: httpUrl(source.csStaffAvatar),
    counterpartImUserId: text(source.counterpartImUserId),
    groupNo: text(source.groupNo),
    groupChatId: text(source.groupChatId),
    region: text(source.region),
    roleName: text(source.roleName),
    currentRank: text(source.currentRank),
    targetRank: text(source.targetRank),
    preference: text(source.preference),
    buyerNote: text(source.buyerNote),
    durationText: text(source.durationText),
    scheduleText: text(source.scheduleText),
    reviewed: bool(source.reviewed),
    rating: rating !== null && rating >= 1 && rating <= 5 ? rating : null,
    reviewText: text(source.reviewText),
    giftName: text(source.giftName),
    giftCents: cents(source.giftAmount),
    eta: text(source.eta),
    aftersaleReason: text(source.aftersaleReason),
    warrantyUntil: serverTime(source.warrantyUntil),
    settled: bool(source.settled),
    settledCents: cents(source.settledAmount),
    settledAt: serverTime(source.settledAt),
    afterSaleDeadline: serverTime(source.afterSaleDeadline),
    // The server marks a check in progress with the text "1".
    frozen: text(source.frozen) === '1' || source.frozen === true,
    frozenReason: text(source.frozenReason),
    externalOrderNo: text(source.externalOrderNo),
    proofs: objects(source.proofs, proofFrom),
    events: objects(source.events, eventFrom),
    dispute: dispute ? disputeFrom(dispute) : null,
    split: orderSplitOf(source.split),
    splitPartners: objects(source.splitPartners, partnerFrom),
  }
  for (const name of TIMES) order[name] = serverTime(source[name])
  return order
}

// A list answer's rows, skipping rows without a key rather than failing the page.
export function serviceOrdersOf(rows) {
  return objects(rows).flatMap((row) => {
    try {
      return [serviceOrderOf(row)]
    } catch {
      return []
    }
  })
}
