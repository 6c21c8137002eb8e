/*
 * The fund password step of paying for a service order: a new order from a provider's
 * package or a dispatch (made first, then paid), a quote, or an order of the lists. One
 * payment at a time; a success closes the prompt and tells the order lists; a lost answer
 * is said to be unknown and leaves the prompt, whose next submit confirms the first payment
 * under the same request id; a refusal is said with the caller's text.
 */
import { ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { SERVICE_ORDERS_CHANGED_EVENT, raisePageEvent } from '../../../app/events.js'
import { PAYMENT_UNKNOWN_TEXT } from '../servicePayment.js'

/*
 * pay(target, password) -> the paid order or null; notify: the toast; fallback: the text of
 * a refusal that names no reason; onPaid(order, target), onRefused(failure, target),
 * onUnknown(target): what the screen does next.
 */
export function useServiceOrderPay({ pay, notify, fallback, onPaid = () => {}, onRefused = () => {}, onUnknown = () => {} }) {
  const target = shallowRef(null) // what the open prompt pays
  const paying = ref(false)

  function ask(what) {
    if (!paying.value) target.value = what
  }

  // create() -> the new order or null; ready() says whether the prompt may open (a wallet
  // without a fund password is offered instead). Answers the new order.
  async function createThenAsk(create, ready = async () => true) {
    const made = await create()
    if (!made) return null
    raisePageEvent(SERVICE_ORDERS_CHANGED_EVENT)
    if (await ready()) ask(made)
    return made
  }

  // Answers true once paid.
  async function submit(password) {
    const current = target.value
    if (!current || paying.value) return false
    paying.value = true
    try {
      const order = await pay(current, password)
      target.value = null
      raisePageEvent(SERVICE_ORDERS_CHANGED_EVENT)
      await onPaid(order, current)
      return true
    } catch (failure) {
      if (failure?.outcomeUnknown) {
        notify.warning(PAYMENT_UNKNOWN_TEXT)
        await onUnknown(current)
      } else {
        notify.error(errorMessage(failure, fallback))
        await onRefused(failure, current)
      }
      return false
    } finally {
      paying.value = false
    }
  }

  // Answers false while a payment runs (the prompt stays).
  function cancel() {
    if (paying.value) return false
    target.value = null
    return true
  }

  return { target, paying, ask, createThenAsk, submit, cancel }
}
