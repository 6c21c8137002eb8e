// Paying for a service order with the fund password, whether the order exists (an order's
// pay) or is made by the payment (a quote's pay). The body carries the password, so it goes
// encrypted; its request id is kept per paid thing while the outcome is unknown, so a retry
// after a lost answer confirms the first payment instead of failing or paying twice.
import { ApiError, asObject, decodeData, toApiError } from '../../api/envelope.js'
import { UNKNOWN_OUTCOME_TEXT, createRequestIdKeeper } from '../../session/requestIds.js'
import { paymentOutcomeUnknown } from '../gifts/index.js'
import { serviceOrderOf } from './serviceOrderRecord.js'

// A payment of unknown outcome reads as every money move's does.
export const PAYMENT_UNKNOWN_TEXT = UNKNOWN_OUTCOME_TEXT

const ENCRYPTED = { headers: { isEncrypt: 'true' } }

// send(key, path, body, fallback) resolves to the paid service order when the answer carries it, else null.
export function createServicePayment(api, { syncBalance, makeRequestId }) {
  const payments = createRequestIdKeeper(makeRequestId)

  async function payOnce(path, body, fallback, requestId) {
    let answer
    try {
      answer = await api.post(path, { ...body, requestId }, ENCRYPTED)
    } catch (error) {
      const unknown = paymentOutcomeUnknown(error)
      // It may have gone through: the balance shows what the service holds.
      if (unknown) syncBalance()
      throw Object.assign(unknown ? new ApiError(PAYMENT_UNKNOWN_TEXT) : toApiError(error, fallback), { outcomeUnknown: unknown })
    }
    try {
      const data = decodeData(answer.data, fallback)
      syncBalance()
      return asObject(data) && data.id !== undefined ? serviceOrderOf(data) : null
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  return (key, path, body, fallback) => payments.run(key, (requestId) => payOnce(path, body, fallback, requestId))
}
