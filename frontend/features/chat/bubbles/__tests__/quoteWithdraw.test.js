// @vitest-environment node
// "撤回" on an own quote card: armed for three seconds by the first press, withdrawn by the
// second, and the texts of success and failure.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { QUOTE_WITHDRAW_ARM_MS, createQuoteWithdraw } from '../quoteWithdraw.js'

function setup(withdraw = vi.fn(async () => undefined)) {
  const notify = { success: vi.fn(), error: vi.fn() }
  const control = createQuoteWithdraw({ quoteId: () => '1970000000000000001', withdraw, notify })
  return { control, withdraw, notify }
}

describe('withdrawing a quote from its card', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('arms on the first press and withdraws on a second within three seconds', async () => {
    const { control, withdraw, notify } = setup()
    expect(await control.press()).toBe(false)
    expect([control.armed.value, withdraw.mock.calls.length]).toEqual([true, 0])
    await vi.advanceTimersByTimeAsync(QUOTE_WITHDRAW_ARM_MS - 1)
    expect(await control.press()).toBe(true)
    expect(withdraw.mock.calls).toEqual([['1970000000000000001', '撤回失败']])
    expect(notify.success).toHaveBeenCalledWith('已撤回这一单')
    expect(control.armed.value).toBe(false)
  })

  it('disarms after three seconds, so a late second press only arms again', async () => {
    const { control, withdraw } = setup()
    await control.press()
    await vi.advanceTimersByTimeAsync(QUOTE_WITHDRAW_ARM_MS)
    expect(control.armed.value).toBe(false)
    await control.press()
    expect([control.armed.value, withdraw.mock.calls.length]).toEqual([true, 0])
  })

  it('withdraws once while the request is on its way', async () => {
    let finish
    const { control, withdraw } = setup(vi.fn(() => new Promise((resolve) => (finish = resolve))))
    await control.press()
    const first = control.press()
    expect(control.busy.value).toBe(true)
    expect(await control.press()).toBe(false)
    finish()
    expect(await first).toBe(true)
    expect(withdraw).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['the refusal names its reason', new Error('报价单已结束'), '报价单已结束'],
    ['no reason given', new Error(''), '撤回失败'],
  ])('shows a failure: %s', async (_, failure, shown) => {
    const { control, notify } = setup(
      vi.fn(async () => {
        throw failure
      }),
    )
    await control.press()
    expect(await control.press()).toBe(false)
    expect(notify.error).toHaveBeenCalledWith(shown)
    expect([control.busy.value, notify.success.mock.calls.length]).toEqual([false, 0])
  })
})
