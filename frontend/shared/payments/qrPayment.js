/*
 * One QR payment: the created order's code drawn, the wait for its payment, the manual
 * re-check and the close. Recharge, deposit and membership keep their own phases and
 * words; the session keeps the order, the image, the running wait and the check in flight.
 * Closing stops the wait and asks the order once more, so a payment made meanwhile counts.
 */
import { ref, shallowRef } from 'vue'
import { errorMessage } from '../../api/envelope.js'
import { PAYMENT_TIMEOUT_CODE, isAbort, waitForPayment } from './paymentWait.js'

export const qrTextOf = (order) => order?.qrCode || order?.payPageUrl || ''

/*
 * loadOrder(orderNo) -> { status, ... }; drawQr(text) -> image address;
 * texts: { noQr, qrFailed, pending, status(status), checkFailed };
 * waitFor(order, signal) -> the paid order (defaults to the one payment wait with waitOptions).
 */
export function useQrPayment({ loadOrder, drawQr, texts, waitOptions = {}, waitFor }) {
  const order = shallowRef(null)
  const image = ref('')
  const checking = ref(false)
  let controller = null
  const waitOf = waitFor ?? ((current, signal) => waitForPayment(() => loadOrder(current.orderNo), { signal, ...waitOptions }))

  // Takes the created order and draws its code; throws with the caller's words.
  async function show(created) {
    const text = qrTextOf(created)
    if (!text) throw new Error(texts.noQr)
    order.value = created
    image.value = ''
    try {
      image.value = await drawQr(text)
    } catch {
      throw new Error(texts.qrFailed)
    }
  }

  /*
   * Waits for the shown order: { paid: order }, { timeout: true }, { failure } (a refusal
   * or a closed order), or { aborted: true } once close() stopped it.
   */
  async function wait() {
    const current = order.value
    controller?.abort()
    const own = (controller = new AbortController())
    try {
      return { paid: await waitOf(current, own.signal) }
    } catch (failure) {
      if (isAbort(failure) || own.signal.aborted) return { aborted: true }
      if (failure?.code === PAYMENT_TIMEOUT_CODE) return { timeout: true }
      return { failure }
    } finally {
      if (controller === own) controller = null
    }
  }

  // "我已支付，刷新结果": { paid: order } or { message } saying why not (null while one runs).
  async function recheck() {
    const current = order.value
    if (!current || checking.value) return null
    checking.value = true
    try {
      const answer = await loadOrder(current.orderNo)
      if (answer.status === 'paid') return { paid: answer }
      return { message: answer.status === 'pending' ? texts.pending : texts.status(answer.status) }
    } catch (failure) {
      return { message: errorMessage(failure, texts.checkFailed) }
    } finally {
      checking.value = false
    }
  }

  // Stops the wait and asks the shown order once: the paid order, or null.
  async function close() {
    const current = order.value
    stop()
    if (!current) return null
    const answer = await loadOrder(current.orderNo).catch(() => null)
    return answer?.status === 'paid' ? answer : null
  }

  function stop() {
    controller?.abort()
    controller = null
  }

  return { order, image, checking, show, wait, recheck, close, stop }
}
