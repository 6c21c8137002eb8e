// The order detail sheet's order: loading, failure and retry, the hand-over of an order
// customer-service viewer to the workbench, and the reloads when the platform notice
// revision grows or a notice of this order comes (while the sheet shows and nothing is
// running) and when it shows again.
import { ref, shallowRef, watch } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { ServiceOrderFallback } from '../serviceOrderRepository.js'

export const DetailText = Object.freeze({ loading: '正在加载订单', failed: '订单暂时打不开' })

/**
 * orderId(): the sheet's order id; repository: { serviceOrderDetail }; revision: a ref of
 * the notice revision; visible(): whether the sheet shows; busy(): an action or dialog is
 * open; redirect(order): an order customer-service viewer leaves for the workbench.
 */
export function useServiceOrderDetail({ orderId, repository, revision, visible = () => true, busy = () => false, redirect = () => {} }) {
  const order = shallowRef(null)
  const loading = ref(false)
  const error = ref('')
  let generation = 0
  let seenRevision = revision?.value ?? 0
  let missedRevision = false

  // Only the newest load applies.
  async function load() {
    const mine = ++generation
    loading.value = true
    error.value = ''
    try {
      const loaded = await repository.serviceOrderDetail(orderId())
      if (mine !== generation) return order.value
      if (loaded.viewerRole === 'ORDER_SERVICE') {
        redirect(loaded)
        return null
      }
      order.value = loaded
      return loaded
    } catch (failure) {
      if (mine === generation) error.value = errorMessage(failure, ServiceOrderFallback.detail)
      return null
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  const idle = () => visible() && !busy() && !loading.value

  // A notice of a change elsewhere: reload now, or once the sheet is idle again.
  function noticed() {
    if (idle()) void load()
    else missedRevision = true
  }

  if (revision) {
    watch(revision, (value) => {
      if (value <= seenRevision) return
      seenRevision = value
      noticed()
    })
  }

  // The sheet shows again (or went idle): reload, catching up on a missed revision too.
  function shownAgain() {
    missedRevision = false
    return load()
  }

  // An action or dialog finished while a revision came in.
  function settled() {
    if (missedRevision && idle()) return shownAgain()
    return null
  }

  return { order, loading, error, load, noticed, shownAgain, settled }
}
