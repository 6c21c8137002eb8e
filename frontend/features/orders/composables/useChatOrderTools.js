/*
 * The provider tools above a one-to-one chat's composer: "发套餐" and "自定义订单" open the
 * order dialog, "结束咨询" ends the consultation with this buyer, and the consultation's
 * summary strip opens its quote sheet. For order-service staff the open consultation with
 * the peer is read on every chat change, and opening a waiting buyer's chat receives that
 * buyer's consultation through the awaiting store (stores/awaitingConsults.js).
 */
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { consultSummary, isAwaitingReception, isIssuer, isOpen, pendingForClosing } from '../quotes/quoteRecord.js'

export const ToolText = Object.freeze({
  ended: '这次咨询已经结束',
  alreadySent: '这次咨询已发出过订单，请等买家付款或先结束咨询后再发',
  endTitle: '结束这次咨询？',
  endDone: '已结束咨询',
  endFailed: '结束咨询失败',
  strip: '查看这次咨询发出的每一单',
})

export function endQuestion(unpaid) {
  const later = '买家之后再点「找客服」会重新分配客服。'
  return {
    title: ToolText.endTitle,
    message: unpaid > 0 ? `还没付款的 ${unpaid} 单会一并作废，已付款的订单不受影响；${later}` : later,
    confirmText: '结束咨询',
    cancelText: '再想想',
    danger: true,
  }
}

/**
 * peer(): the chat peer's user id ('' when the chat is not a one-to-one chat the tools
 * serve); roles: { isProvider(), isOrderService() }; deps: { quotes, confirmDialog, toast,
 * changed(), awaiting ({ receive(buyerChatId, known) }) }; opened() when the chat with the peer
 * opens; refresh() again when the peer's consultation changed elsewhere.
 */
export function useChatOrderTools({ peer, roles, quotes, confirmDialog, toast, changed = () => {}, awaiting = null }) {
  const consult = shallowRef(null)
  const busy = ref(false)
  let reads = 0

  const openConsult = computed(() => (consult.value && isOpen(consult.value) ? consult.value : null))
  const visible = computed(() => Boolean(peer()) && (roles.isProvider() || roles.isOrderService() || Boolean(openConsult.value)))
  const summary = computed(() => (openConsult.value ? consultSummary(openConsult.value) : ''))

  // The open consultation with the peer (staff only).
  async function refresh() {
    const mine = ++reads
    const id = peer()
    if (!id || !roles.isOrderService()) {
      consult.value = null
      return null
    }
    try {
      const found = await quotes.consultWith(id)
      if (mine !== reads) return consult.value
      consult.value = found
    } catch {
      if (mine === reads) consult.value = null
      return null
    }
    return consult.value
  }

  // The chat with the peer opened: staff receive the buyer's waiting consultation, then the
  // consultation is read again so the strip and "结束咨询" show it received. The one read
  // now vouches for a wait the awaiting map has not heard of yet.
  async function opened() {
    const id = peer()
    const read = refresh()
    if (!id || !awaiting || !roles.isOrderService()) return read
    const waiting = async () => {
      const found = await read
      return id === peer() && isIssuer(found) && isAwaitingReception(found) ? found.id : ''
    }
    const received = await awaiting.receive(id, waiting)
    return received && id === peer() ? refresh() : read
  }

  // Before the dialog opens: staff re-read the consultation; answers the consultation the
  // dialog sends for (or null), or false when it must not open.
  async function beforeOpen() {
    if (!roles.isOrderService()) return null
    let fresh
    try {
      fresh = await quotes.consultWith(peer())
    } catch (failure) {
      toast.error(errorMessage(failure, '获取咨询失败'))
      return false
    }
    consult.value = fresh
    if (!fresh) return null
    if (!isOpen(fresh)) {
      if (roles.isProvider()) return null
      toast.warning(ToolText.ended)
      return false
    }
    if (fresh.status === 'SENT') {
      toast.warning(ToolText.alreadySent)
      return false
    }
    return fresh
  }

  async function endConsult() {
    const quote = openConsult.value
    if (!quote || busy.value) return false
    if (!(await confirmDialog.confirm(endQuestion(pendingForClosing(quote))))) return false
    busy.value = true
    try {
      await quotes.cancelById(quote.id, '')
      toast.success(ToolText.endDone)
      changed()
      consult.value = null
      return true
    } catch (failure) {
      toast.error(errorMessage(failure, ToolText.endFailed))
      return false
    } finally {
      busy.value = false
    }
  }

  return { consult, openConsult, visible, summary, busy, refresh, opened, beforeOpen, endConsult }
}
