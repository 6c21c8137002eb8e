// The orders area: the service order record and its rules, the order and dispatch
// repositories, the action runner, the order lists and the provider's order hall.
export { ORDER_ID, isOrderId, serviceOrderOf, serviceOrdersOf } from './serviceOrderRecord.js'
export {
  DISPUTE_STATUS_LABELS,
  OrderStatus,
  Side,
  disputeStatusLabel,
  isProviderSide,
  orderStatusLabel,
  orderStatusTone,
  sideOf,
  statusLabel,
  statusTone,
} from './orderLabels.js'
export { OrderAction, buyerGuide, disputeText, hasOrderGroup, isAfterSaleOpen, isGroupDissolved, orderGuideFor, providerGuide } from './orderGuides.js'
export {
  FINISH_KINDS,
  PROOF_LIMIT,
  ProofKind,
  START_KINDS,
  addableProofKinds,
  hasFinishProof,
  hasStartProof,
  isCompanionOrder,
  kindMark,
  missingProofKind,
  ownProofCount,
  proofKindsOf,
  proofLabel,
  proofRoom,
} from './proofKinds.js'
export { monthDayTime } from './orderTimes.js'
export { ORDER_PAGE_SIZE, ServiceOrderFallback, createServiceOrderRepository, serviceOrderRepository } from './serviceOrderRepository.js'
export { DispatchFallback, createDispatchRepository, dispatchRepository } from './dispatchRepository.js'
export { ORDER_DIALOGS, useOrderActionRunner } from './orderActions.js'
export { ORDER_TABS, badgeText, buyerEntryCounts, tabCounts } from './orderTabs.js'

export const sections = {
  'provider-hall': () => import('./components/ProviderOrderHall.vue'),
}
// The provider desk's orders and hall pages (prop `active` on the hall).
export const loadProviderOrderHall = () => import('./components/ProviderOrderHall.vue')

// The buyer's list, for the "me" section's "orders" entry (props `side`, `initialTab`).
export const loadServiceOrderList = () => import('./components/ServiceOrderList.vue')
export const ServiceTypeIcon = () => import('./components/ServiceTypeIcon.vue')

// The buyer's figures of the "me" entry.
export async function loadBuyerOrderCounts() {
  const { serviceOrderRepository } = await import('./serviceOrderRepository.js')
  const { buyerEntryCounts } = await import('./orderTabs.js')
  return buyerEntryCounts(await serviceOrderRepository.statusCounts('buyer'))
}

// ---- sheets: the order detail and ordering from a provider ----
export const sheetViews = {
  order: () => import('./components/ServiceOrderDetailView.vue'),
  providerOrder: () => import('./components/ProviderOrderCreateView.vue'),
}
