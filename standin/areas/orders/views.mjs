// A service order as each party sees it: the caller's role on it and the record the client
// reads, for the order routes and the areas built on orders (quotes, splits, the workbench).
import { centsText } from '../../wire.mjs'

export const money = (cents) => centsText(cents)

// The provider's game and service type scopes ("<gameId>#<SERVICE_TYPE>").
export const scopesOf = (state, account) =>
  (state.providers.ofAccount(account)?.authorizations ?? []).filter((item) => item.status === 'APPROVED').map((item) => `${item.gameId}#${item.serviceType}`)

export const isProviderAccount = (state, account) => state.providers.ofAccount(account) !== null || state.workspace.isProvider(account)

// The caller's role on an order (null: not theirs to see). Order staff see the orders in
// their charge, as their workbench does.
export const roleOn = (state, order, account) =>
  state.serviceOrders.roleOf(order, account, {
    isProvider: isProviderAccount(state, account),
    isOrderService: state.workspace.rolesOf(account).includes('ORDER_SERVICE') && state.orderWorkbench.inCharge(account, order),
  })

// The record as the client reads it, for a caller with `role`.
export function wireOrder(state, order, account, role) {
  const t = state.serviceOrders.timeText
  const byKey = (key) => (key === null ? null : (state.accounts.list().find((entry) => String(entry.id) === key) ?? null))
  const buyer = byKey(order.buyerId)
  const providerAccount = byKey(order.providerId)
  const record = order.providerPublicId ? state.providers.get(order.providerPublicId) : null
  const viewerKey = account ? String(account.id) : null
  const dispute = order.dispute
  const deadline = order.frozen ? null : order.deadline
  const deadlineOf = (kind) => (deadline?.kind === kind ? t(deadline.at) : null)
  const counterpart = role === 'BUYER' ? (providerAccount?.imUserId ?? record?.imUserId ?? '') : role === 'PROVIDER' ? (buyer?.imUserId ?? '') : ''
  return {
    id: order.id,
    orderNo: order.orderNo,
    version: order.version,
    buyerUserId: order.buyerId,
    status: order.status,
    viewerRole: role ?? '',
    orderSource: order.orderSource,
    gameId: order.gameId,
    gameName: order.gameName,
    serviceType: order.serviceType,
    zoneId: order.zoneId,
    zoneName: order.zoneName,
    orderKind: order.orderKind,
    packageName: order.packageName,
    serviceSpec: order.serviceSpec,
    totalAmount: money(order.totalCents),
    providerIncomeAmount: money(order.providerIncomeCents),
    progress: order.progress,
    providerUserId: order.providerPublicId ?? '',
    masterName: record?.profile.displayName ?? providerAccount?.nickname ?? '',
    masterAvatar: record?.profile.avatarUrl ?? providerAccount?.avatar ?? '',
    customerName: buyer?.nickname ?? order.unregisteredBuyer?.nickname ?? '',
    customerAvatar: buyer?.avatar ?? '',
    csStaffName: '',
    csStaffAvatar: '',
    counterpartImUserId: counterpart,
    groupNo: order.groupNo,
    groupChatId: order.groupChatId,
    region: order.region,
    roleName: order.roleName,
    currentRank: order.currentRank,
    targetRank: order.targetRank,
    preference: order.preference,
    buyerNote: order.buyerNote,
    durationText: order.durationText,
    scheduleText: order.scheduleText,
    reviewed: order.reviewed,
    rating: order.rating,
    reviewText: order.reviewText,
    giftName: order.giftName,
    giftAmount: order.giftCents ? money(order.giftCents) : '',
    eta: '',
    aftersaleReason: dispute?.afterSale ? dispute.reason : '',
    warrantyUntil: '',
    settled: order.settled,
    // A split member reads their own share.
    settledAmount: money(role === 'MEMBER' ? (state.serviceOrders.memberSlot(order, account)?.amountCents ?? 0) : order.settledCents),
    settledAt: t(order.settledAt),
    afterSaleDeadline: t(order.afterSaleDeadline),
    frozen: order.frozen ? '1' : '0',
    frozenReason: order.frozenReason,
    externalOrderNo: order.externalOrderNo,
    proofs: order.proofs.map((proof) => ({
      kind: proof.kind,
      url: proof.url,
      caption: proof.caption,
      uploadedAt: t(proof.uploadedAt),
      uploaderUserId: proof.uploaderId,
      mine: proof.uploaderId === viewerKey,
    })),
    events: order.events.map((item) => ({ title: item.title, description: item.description, time: t(item.time) })),
    dispute: dispute
      ? {
          id: dispute.id,
          version: dispute.version,
          canCancel: dispute.applicantId === viewerKey && ['OPEN', 'PROCESSING'].includes(dispute.status),
          disputeNo: dispute.disputeNo,
          status: dispute.status,
          reason: dispute.reason,
          description: dispute.description,
          evidenceUrls: [...dispute.evidenceUrls],
          decisionReason: dispute.decisionReason,
          closeReason: dispute.closeReason,
          buyerRefundAmount: money(dispute.buyerRefundCents),
          depositPenaltyAmount: money(dispute.depositPenaltyCents),
          decision: dispute.decision,
          providerSettlementAmount: money(dispute.providerSettlementCents),
          createTime: t(dispute.createTime),
        }
      : null,
    split: state.splits.view(order, account, role),
    splitPartners: state.splits.partners(order),
    createTime: t(order.createTime),
    payTime: t(order.payTime),
    acceptTime: t(order.acceptTime),
    serviceStartTime: t(order.serviceStartTime),
    submitTime: t(order.submitTime),
    completeTime: t(order.completeTime),
    autoConfirmTime: deadlineOf('autoConfirm'),
    payDeadline: deadlineOf('pay'),
    hallDeadline: deadlineOf('hall'),
  }
}
