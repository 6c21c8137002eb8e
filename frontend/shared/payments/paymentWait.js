// Waiting for a payment order: the order is asked every 2 s until it is paid; any state but
// pending ends the wait, as does a refusal the server answered, while a poll that got no
// answer is asked again; after 300 s it ends with code 408 (the caller offers a manual
// re-check); an abort ends it at once. Membership and deposits wait the same way.
import { ApiError } from '../../api/envelope.js'

export const PAYMENT_POLL_MS = 2000
export const PAYMENT_WAIT_MS = 300000
export const PAYMENT_TIMEOUT_CODE = 408
export const PAYMENT_TIMEOUT_TEXT = '充值结果确认超时，请稍后刷新钱包'
// Each business words its own failures: the recharge's are the default.
export const RECHARGE_WAIT_TEXTS = Object.freeze({ timeout: PAYMENT_TIMEOUT_TEXT, status: (status) => `充值订单状态异常（${status}）` })

export const abortError = () => Object.assign(new Error('aborted'), { name: 'AbortError' })
export const isAbort = (error) => error?.name === 'AbortError'

function sleep(ms, signal) {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(abortError())
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', onAbort)
      resolve()
    }, ms)
    function onAbort() {
      clearTimeout(timer)
      reject(abortError())
    }
    signal?.addEventListener('abort', onAbort, { once: true })
  })
}

// A poll that got no answer (a lost connection, a time-out, a server fault at the HTTP
// level) says nothing of the order: it may be paid meanwhile, so the wait goes on.
function unanswered(error) {
  if (isAbort(error)) return false
  const status = error?.response?.status
  if (Number.isInteger(status)) return status >= 500
  return !Number.isInteger(error?.code) || error.code === -1
}

// loadOrder() answers the order ({ status, ... }); resolves to the paid order.
export async function waitForPayment(
  loadOrder,
  { signal, intervalMs = PAYMENT_POLL_MS, timeoutMs = PAYMENT_WAIT_MS, now = () => Date.now(), texts = RECHARGE_WAIT_TEXTS } = {},
) {
  const started = now()
  for (;;) {
    if (signal?.aborted) throw abortError()
    const order = await loadOrder().catch((error) => {
      if (!unanswered(error)) throw error
      return null
    })
    if (signal?.aborted) throw abortError()
    if (order?.status === 'paid') return order
    if (order && order.status !== 'pending') throw new ApiError(texts.status(order.status))
    const left = timeoutMs - (now() - started)
    if (left <= 0) throw new ApiError(texts.timeout, PAYMENT_TIMEOUT_CODE)
    await sleep(Math.min(intervalMs, left), signal)
  }
}
