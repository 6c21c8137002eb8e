/*
 * Main files: serviceOrderRecord.js, orderLabels.js, orderGuides.js, serviceOrderRepository.js,
 * orderActions.js (the action runner), dispatchRepository.js; quotes: quoteRepository.js,
 * quoteRecord.js, stores/awaitingConsults.js, stores/cardStates.js; splits: orderSplits.js,
 * orderSplitRepository.js; components/ ServiceOrderDetailView, ServiceOrderList,
 * ProviderOrderCreateView, ProviderOrderHall, ProviderCustomOrderDialog, OrderSplitView.
 * Stand-in: areas/orders, quotes, splits. E2E: orders, orders_lists, quotes, order_splits.
 */
import { watch } from 'vue'
import { cardStateSource } from '../chat/index.js'
import { customerServiceEntry } from '../market/index.js'
import { platformNoticeStore } from '../notices/index.js'
import { ORDER_QUOTES_CHANGED_EVENT, SERVICE_ORDERS_CHANGED_EVENT, raisePageEvent } from '../../app/events.js'
import { quoteRepository } from './quotes/quoteRepository.js'
import { awaitingConsults } from './stores/awaitingConsults.js'
import { cardStates } from './stores/cardStates.js'
import { enterCustomerService } from './customerServiceEntry.js'
import { followOrderNotices } from './orderNotices.js'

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
export { shortPercentText } from './splits/orderSplits.js'
export { ORDER_PAGE_SIZE, ServiceOrderFallback, createServiceOrderRepository, serviceOrderRepository } from './serviceOrderRepository.js'
export { DispatchFallback, createDispatchRepository, dispatchRepository } from './dispatchRepository.js'
export {
  QuoteRole,
  QuoteSource,
  QuoteStatus,
  consultSummary,
  isAwaitingReception,
  isConsultation,
  isQuoteId,
  orderQuoteOf,
  orderQuotesOf,
  pendingForClosing,
  quoteStatusLabel,
  quoteStatusTone,
  quoteSteps,
  quoteStepReached,
  quoteTitle,
} from './quotes/quoteRecord.js'
export { CsPreference, ONLY_RETURN_ONLINE, QuoteFallback, createQuoteRepository, quoteRepository } from './quotes/quoteRepository.js'
export { AWAITING_REFRESH_DELAY_MS, awaitingConsults, createAwaitingConsults } from './stores/awaitingConsults.js'
export { useOrderActionRunner } from './orderActions.js'
export { ORDER_TABS, badgeText, buyerEntryCounts, tabCounts } from './orderTabs.js'

export { cardStates, createCardStates } from './stores/cardStates.js'

// "撤回" on an own quote card: the card states are asked again either way (a refusal may
// mean the buyer paid meanwhile), and quote listeners hear of a withdrawal.
async function withdrawQuoteCard(quoteId, fallback) {
  try {
    await quoteRepository.cancelById(quoteId, '', fallback)
    raisePageEvent(ORDER_QUOTES_CHANGED_EVENT)
  } finally {
    cardStates.invalidate()
  }
}

// "找客服" of the market runs here; the chat's quote and split cards read their states from here; order and quote changes
// and the business notices make them stale.
export function install() {
  customerServiceEntry.provide(enterCustomerService)
  cardStateSource.provide({ ...cardStates, withdrawQuote: withdrawQuoteCard })
  const invalidate = () => cardStates.invalidate()
  window.addEventListener(SERVICE_ORDERS_CHANGED_EVENT, invalidate)
  window.addEventListener(ORDER_QUOTES_CHANGED_EVENT, invalidate)
  watch(platformNoticeStore.revision, invalidate)
}

// While the workspace shows: the consultations waiting for reception follow the staff role;
// the order group's progress cards and platform notices reload the order views.
export const workspaceServices = {
  awaitingConsults: () => awaitingConsults.start(),
  orderNotices: () => followOrderNotices(),
}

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

// ---- sheets: quotes, consultations and dispatch orders ----
Object.assign(sheetViews, {
  quote: () => import('./quotes/components/OrderQuoteDetailView.vue'),
  dispatch: () => import('./components/DispatchOrderCreateView.vue'),
  customerService: () => import('./components/DispatchOrderCreateView.vue'),
  quotes: () => import('./quotes/components/OrderWorkbenchQuotes.vue'),
})
// The quotes list for the staff workbench and the provider desk (prop `form`).
export const loadOrderWorkbenchQuotes = () => import('./quotes/components/OrderWorkbenchQuotes.vue')
// ---- sheets: the split plan of an order ----
sheetViews.orderSplit = () => import('./splits/components/OrderSplitView.vue')
export { orderSplitRepository, createOrderSplitRepository } from './splits/orderSplitRepository.js'

// The provider tools of a one-to-one chat's composer, registered with the chat area.
export const composerTools = () => import('./components/ChatOrderTools.vue')
