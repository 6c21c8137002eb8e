// "撤回" on an own quote card that waits for payment: the first press arms it for three
// seconds, a second press within them withdraws the quote, so one stray click takes nothing
// back. The withdrawal itself is the orders area's, reached through the card-state source.
import { onBeforeUnmount, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'

export const QUOTE_WITHDRAW_ARM_MS = 3000

export const QuoteWithdrawText = Object.freeze({
  label: '撤回',
  title: '撤回这一单',
  armed: '确认撤回？',
  armedTitle: '再点一次确认撤回，对方将无法再支付这一单',
  done: '已撤回这一单',
  failed: '撤回失败',
})

/**
 * quoteId(): the card's quote id; withdraw(quoteId, fallback): resolves once withdrawn; notify:
 * { success, error }; setTimeout / clearTimeout for tests.
 */
export function createQuoteWithdraw({ quoteId, withdraw, notify, setTimeout: later = setTimeout, clearTimeout: cancel = clearTimeout }) {
  const armed = ref(false)
  const busy = ref(false)
  let timer = null

  function disarm() {
    if (timer !== null) cancel(timer)
    timer = null
    armed.value = false
  }

  async function press() {
    if (busy.value) return false
    if (!armed.value) {
      armed.value = true
      timer = later(() => {
        timer = null
        armed.value = false
      }, QUOTE_WITHDRAW_ARM_MS)
      return false
    }
    disarm()
    busy.value = true
    try {
      await withdraw(quoteId(), QuoteWithdrawText.failed)
      notify.success(QuoteWithdrawText.done)
      return true
    } catch (failure) {
      notify.error(errorMessage(failure, QuoteWithdrawText.failed))
      return false
    } finally {
      busy.value = false
    }
  }

  return { armed, busy, press, disarm }
}

export function useQuoteWithdraw(options) {
  const control = createQuoteWithdraw(options)
  onBeforeUnmount(control.disarm)
  return control
}
