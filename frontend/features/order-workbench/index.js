/*
 * Main files: orderWorkbenchRepository.js, workbenchRecords.js, workStatus.js,
 * components/OrderWorkbenchPane.vue with OrderWorkbenchOrders, OrderWorkbenchDetail,
 * OrderWorkbenchCreate and OrderStaffSettings (composables/useWorkbench*.js), WorkStatusMenu.
 * Stand-in: areas/orderWorkbench. E2E: order_workbench.test.mjs.
 */
// The order customer-service workbench: the "order-workbench" section, and the pieces the
// HR workbench shares (the staff status chip, the reception status menu, the message
// dialog).
export const sections = {
  'order-workbench': () => import('./components/OrderWorkbenchPane.vue'),
}

export const OrderStatusChip = () => import('./components/OrderStatusChip.vue')
export const WorkStatusMenu = () => import('./components/WorkStatusMenu.vue')
export const HrWelcomeDialog = () => import('./components/HrWelcomeDialog.vue')
export { staffStatusChip } from './workbenchRecords.js'
export { workStatusColor, workStatusLabel } from './workStatus.js'
export { withoutEmpty } from './orderWorkbenchRepository.js'
