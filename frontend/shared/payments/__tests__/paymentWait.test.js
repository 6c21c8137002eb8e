// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '../../../api/envelope.js'
import { PAYMENT_TIMEOUT_CODE, waitForPayment } from '../paymentWait.js'

// Orders answered in turn; the last one repeats.
function orders(...statuses) {
  const load = vi.fn(async () => ({ orderNo: 'R1', status: statuses.length > 1 ? statuses.shift() : statuses[0] }))
  return load
}

describe('waiting for a payment', () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }))
  afterEach(() => vi.useRealTimers())

  it('asks every 2 s until the order is paid', async () => {
    const load = orders('pending', 'pending', 'paid')
    const wait = waitForPayment(load)
    await vi.advanceTimersByTimeAsync(4000)
    await expect(wait).resolves.toMatchObject({ status: 'paid' })
    expect(load).toHaveBeenCalledTimes(3)
  })

  it('ends on a closed order with its state', async () => {
    const wait = waitForPayment(orders('pending', 'closed'))
    const result = expect(wait).rejects.toThrow('充值订单状态异常（closed）')
    await vi.advanceTimersByTimeAsync(2000)
    await result
  })

  it('asks again after a poll that got no answer, and ends on a refusal the server answered', async () => {
    const lost = new ApiError('查询充值结果失败') // no answer: no code
    const load = vi
      .fn()
      .mockRejectedValueOnce(lost)
      .mockRejectedValueOnce(Object.assign(new Error('timeout'), { code: 'ECONNABORTED' }))
      .mockResolvedValue({ orderNo: 'R1', status: 'paid' })
    const paid = waitForPayment(load)
    await vi.advanceTimersByTimeAsync(4000)
    await expect(paid).resolves.toMatchObject({ status: 'paid' })
    expect(load).toHaveBeenCalledTimes(3)

    const refused = waitForPayment(vi.fn().mockRejectedValue(new ApiError('充值订单不存在', 404)))
    await expect(refused).rejects.toThrow('充值订单不存在')
  })

  it('gives up after 300 s with code 408, having asked once more at the end', async () => {
    const load = orders('pending')
    const wait = waitForPayment(load)
    const result = expect(wait).rejects.toMatchObject({ code: PAYMENT_TIMEOUT_CODE, message: '充值结果确认超时，请稍后刷新钱包' })
    await vi.advanceTimersByTimeAsync(300000)
    await result
    expect(load).toHaveBeenCalledTimes(151)
  })

  it('stops at once on abort, asking no more', async () => {
    const load = orders('pending')
    const controller = new AbortController()
    const wait = waitForPayment(load, { signal: controller.signal })
    const result = expect(wait).rejects.toMatchObject({ name: 'AbortError' })
    await vi.advanceTimersByTimeAsync(1000)
    controller.abort()
    await result
    await vi.advanceTimersByTimeAsync(10000)
    expect(load).toHaveBeenCalledTimes(1)
  })
})
