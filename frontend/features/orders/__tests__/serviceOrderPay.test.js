// The fund password step shared by every service-order payment: what each outcome says,
// whether the prompt stays, and the create-then-ask order of a new order.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '../../../api/envelope.js'
import { SERVICE_ORDERS_CHANGED_EVENT } from '../../../app/events.js'
import { UNKNOWN_OUTCOME_TEXT } from '../../../session/requestIds.js'
import { useServiceOrderPay } from '../composables/useServiceOrderPay.js'

const cleanups = []
afterEach(() => cleanups.splice(0).forEach((cleanup) => cleanup()))

const lost = () => Object.assign(new ApiError(UNKNOWN_OUTCOME_TEXT), { outcomeUnknown: true })

function setup(pay = vi.fn(async () => ({ id: '7' }))) {
  const notify = { success: vi.fn(), error: vi.fn(), warning: vi.fn() }
  const hooks = { onPaid: vi.fn(), onRefused: vi.fn(), onUnknown: vi.fn() }
  const changed = vi.fn()
  window.addEventListener(SERVICE_ORDERS_CHANGED_EVENT, changed)
  cleanups.push(() => window.removeEventListener(SERVICE_ORDERS_CHANGED_EVENT, changed))
  const payment = useServiceOrderPay({ pay, notify, fallback: '支付服务订单失败', ...hooks })
  return { payment, pay, notify, hooks, changed }
}

describe('useServiceOrderPay', () => {
  it.each([
    ['a success closes the prompt and tells the lists', async () => ({ id: '7' }), { open: false, changed: 1, hook: 'onPaid', said: null }],
    [
      'a lost answer is said as unknown and keeps the prompt',
      async () => Promise.reject(lost()),
      { open: true, changed: 0, hook: 'onUnknown', said: ['warning', UNKNOWN_OUTCOME_TEXT] },
    ],
    [
      'a refusal says its reason',
      async () => Promise.reject(new ApiError('资金密码错误', 400)),
      { open: true, changed: 0, hook: 'onRefused', said: ['error', '资金密码错误'] },
    ],
    [
      'a refusal without a reason says the fallback',
      async () => Promise.reject(new Error('')),
      { open: true, changed: 0, hook: 'onRefused', said: ['error', '支付服务订单失败'] },
    ],
  ])('%s', async (_, answer, expected) => {
    const { payment, pay, notify, hooks, changed } = setup(vi.fn(answer))
    payment.ask({ orderId: '7' })
    expect(await payment.submit('123456')).toBe(expected.hook === 'onPaid')
    expect(pay).toHaveBeenCalledWith({ orderId: '7' }, '123456')
    expect(Boolean(payment.target.value)).toBe(expected.open)
    expect(changed).toHaveBeenCalledTimes(expected.changed)
    expect(hooks[expected.hook]).toHaveBeenCalledTimes(1)
    if (expected.said) expect(notify[expected.said[0]]).toHaveBeenCalledWith(expected.said[1])
    expect(payment.paying.value).toBe(false)
  })

  it('pays once at a time and keeps the prompt while a payment runs', async () => {
    let finish
    const { payment, pay } = setup(vi.fn(() => new Promise((resolve) => (finish = resolve))))
    payment.ask({ orderId: '7' })
    const first = payment.submit('123456')
    expect(await payment.submit('123456')).toBe(false)
    expect(payment.cancel()).toBe(false)
    payment.ask({ orderId: '8' })
    expect(payment.target.value).toEqual({ orderId: '7' })
    finish(null)
    expect(await first).toBe(true)
    expect(pay).toHaveBeenCalledTimes(1)
    expect(await payment.submit('123456')).toBe(false)
  })

  it('asks for the password only after the order was made and the wallet allows it', async () => {
    const { payment, changed } = setup()
    expect(await payment.createThenAsk(async () => null)).toBe(null)
    expect([payment.target.value, changed.mock.calls.length]).toEqual([null, 0])
    const made = { orderId: '7' }
    expect(
      await payment.createThenAsk(
        async () => made,
        async () => false,
      ),
    ).toBe(made)
    expect([payment.target.value, changed.mock.calls.length]).toEqual([null, 1])
    await payment.createThenAsk(async () => made)
    expect(payment.target.value).toBe(made)
  })
})
