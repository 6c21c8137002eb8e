// The selected order's detail: loaded per id (an older answer is dropped), reloaded on
// demand, and its actions (publish, freeze, unfreeze, cancel, channel refund, the order
// group) one at a time.
import { ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { ACTION_TEXTS, RowAction } from './useWorkbenchOrders.js'

export const DetailTexts = Object.freeze({
  missing: '订单不存在或不在你的负责范围',
  cancelledExternal: '已撤销，可重新录入该订单号；款项请在站外按原渠道处理',
  cancelledBalance: '已撤销，已付款项会退回买家余额',
  refunded: '已记录渠道退款',
  groupEnded: '订单已结束，订单群已解散',
})

export const DETAIL_DIALOGS = Object.freeze({
  cancel: { title: '撤销录单', placeholder: '请说明撤销原因（例如：订单号录错，重新录入）', confirmText: '确定撤销', maxLength: 200, danger: true },
  refund: {
    title: '确认已在渠道退款',
    placeholder: '请先在渠道后台完成原路退款，再填写渠道退款单号或备注',
    confirmText: '确认已退款',
    maxLength: 200,
    optional: true,
  },
})

/**
 * repository, dialog ({ confirm, input }), notify ({ success, error }), openGroup({ conversationId, name }),
 * afterAction(): the orders tab reloads quietly.
 */
export function useWorkbenchDetail({ repository, dialog, notify, openGroup = () => {}, afterAction = () => {} }) {
  const orderId = ref('')
  const order = shallowRef(null)
  const loading = ref(false)
  const error = ref('')
  const failed = ref(false)
  const acting = ref('')
  let generation = 0

  async function load(id = orderId.value, { quiet = false } = {}) {
    const mine = ++generation
    if (id !== orderId.value) order.value = null
    orderId.value = id
    if (!id) return
    if (!quiet) loading.value = true
    try {
      const next = await repository.order(id)
      if (mine !== generation) return
      order.value = next
      failed.value = false
      error.value = ''
    } catch (failure) {
      if (mine !== generation || failure?.forbidden) return
      if (!quiet || !order.value) {
        order.value = null
        failed.value = true
        // A refusal without a message reads as out of reach.
        error.value = failure?.message && failure.message !== '获取订单详情失败' ? failure.message : ''
      }
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  async function act(name, call, done) {
    if (acting.value) return false
    acting.value = name
    try {
      await call()
      notify.success(typeof done === 'function' ? done() : done)
      afterAction()
      await load(orderId.value, { quiet: true })
      return true
    } catch (failure) {
      if (!failure?.forbidden) {
        notify.error(errorMessage(failure, '操作失败'))
        void load(orderId.value, { quiet: true })
      }
      return false
    } finally {
      acting.value = ''
    }
  }

  async function rowAction(action) {
    const current = order.value
    if (!current || acting.value) return false
    const texts = ACTION_TEXTS[action]
    const answer = action === RowAction.publish ? await dialog.confirm(texts.ask(current)) : await dialog.input(texts.ask(current))
    if (!answer) return false
    return act(action, () => (action === RowAction.publish ? repository.publish(current.id) : repository[action](current.id, answer)), texts.done)
  }

  async function cancel() {
    const current = order.value
    if (!current?.cancellable || acting.value) return false
    const reason = await dialog.input(DETAIL_DIALOGS.cancel)
    if (!reason) return false
    const external = current.orderSource === 'EXTERNAL_CHANNEL'
    return act('cancel', () => repository.cancel(current.id, reason), external ? DetailTexts.cancelledExternal : DetailTexts.cancelledBalance)
  }

  async function confirmRefund() {
    const current = order.value
    if (!current?.externalRefundPending || acting.value) return false
    const remark = await dialog.input(DETAIL_DIALOGS.refund)
    if (remark === null) return false
    return act('refund', () => repository.confirmExternalRefund(current.id, remark), DetailTexts.refunded)
  }

  async function enterGroup() {
    const current = order.value
    if (!current || acting.value) return
    acting.value = 'group'
    try {
      const target = await repository.imTarget(current.id)
      openGroup({ conversationId: target.conversationId, name: target.name || '订单服务群' })
    } catch (failure) {
      if (!failure?.forbidden) notify.error(errorMessage(failure, '获取订单群失败'))
    } finally {
      acting.value = ''
    }
  }

  return { orderId, order, loading, error, failed, acting, load, rowAction, cancel, confirmRefund, enterGroup }
}
