// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useRecharge } from '../composables/useRecharge.js'

const RULES = { rechargeMinCents: 100, rechargeMaxCents: 500000, rechargeDailyMaxCents: 2000000 }

function setup(orderStatuses = ['pending']) {
  const notify = { success: vi.fn(), warning: vi.fn(), error: vi.fn(), info: vi.fn() }
  const statuses = [...orderStatuses]
  const repository = {
    loadRechargeChannels: vi.fn(async () => [{ code: 'alipay', name: '' }]),
    loadRules: vi.fn(async () => RULES),
    createRecharge: vi.fn(async (amountCents, channel) => ({ orderNo: 'R1', channel, amountCents, status: 'pending', qrCode: 'pay://R1', payPageUrl: '' })),
    loadRechargeOrder: vi.fn(async () => ({ orderNo: 'R1', status: statuses.length > 1 ? statuses.shift() : statuses[0] })),
  }
  const recharge = useRecharge({ repository, notify, drawQr: async (text) => `data:${text}` })
  return { recharge, repository, notify }
}

describe('recharge', () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }))
  afterEach(() => vi.useRealTimers())

  it('checks the amount against the limits before an order is made', async () => {
    const { recharge, repository } = setup()
    await recharge.load()
    for (const [text, message] of [
      ['', '请输入有效充值金额'],
      ['0', '请输入有效充值金额'],
      ['0.5', '单笔 1.00–5000.00 金豆，日限 20000.00 金豆'],
      ['5000.01', '单笔 1.00–5000.00 金豆，日限 20000.00 金豆'],
    ]) {
      recharge.amount.text.value = text
      await recharge.submit()
      expect(recharge.error.value).toBe(message)
    }
    expect(repository.createRecharge).not.toHaveBeenCalled()
  })

  it('closes at once without a channel', async () => {
    const { recharge, repository, notify } = setup()
    repository.loadRechargeChannels.mockResolvedValue([])
    expect(await recharge.load()).toBe(false)
    expect(notify.warning).toHaveBeenCalledWith('后台暂未配置可用充值通道')
  })

  it('after the 5-minute wait, finds a later payment with the manual re-check', async () => {
    const { recharge, repository } = setup(['pending'])
    await recharge.load()
    recharge.amount.setCents(10000)
    const paying = recharge.submit()
    await vi.advanceTimersByTimeAsync(300000)
    expect(await paying).toBe(false)
    expect(recharge.phase.value).toBe('timeout')
    expect(await recharge.recheck()).toBe(false)
    expect(recharge.error.value).toBe('暂未确认到账，请完成支付后再刷新')
    repository.loadRechargeOrder.mockResolvedValue({ orderNo: 'R1', status: 'paid' })
    expect(await recharge.recheck()).toBe(true)
    expect(recharge.phase.value).toBe('done')
    expect(repository.createRecharge).toHaveBeenCalledWith(10000, 'alipay')
  })

  it('closing while paying stops the wait and still reports a payment already made', async () => {
    const { recharge, repository, notify } = setup(['pending'])
    await recharge.load()
    recharge.amount.setCents(5000)
    const paying = recharge.submit()
    await vi.advanceTimersByTimeAsync(2000)
    repository.loadRechargeOrder.mockResolvedValue({ orderNo: 'R1', status: 'paid' })
    expect(await recharge.close()).toBe(true)
    expect(await paying).toBe(false)
    expect(notify.success).toHaveBeenCalledWith('充值成功')
    const asked = repository.loadRechargeOrder.mock.calls.length
    await vi.advanceTimersByTimeAsync(10000)
    expect(repository.loadRechargeOrder).toHaveBeenCalledTimes(asked)
  })

  it('closing an unpaid order says the payment was cancelled', async () => {
    const { recharge, notify } = setup(['pending'])
    await recharge.load()
    recharge.amount.setCents(5000)
    void recharge.submit()
    await vi.advanceTimersByTimeAsync(0)
    expect(await recharge.close()).toBe(false)
    expect(notify.info).toHaveBeenCalledWith('已取消支付')
  })
})
