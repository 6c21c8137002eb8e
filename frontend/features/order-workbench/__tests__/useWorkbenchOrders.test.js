// @vitest-environment node
// The orders tab's behaviour without mounting: only the newest load applies, the filter
// returns to page 1, one row action runs at a time, and a forbidden answer shows nothing.
import { describe, expect, it, vi } from 'vitest'
import { useWorkbenchOrders } from '../composables/useWorkbenchOrders.js'
import { useWorkbenchDetail } from '../composables/useWorkbenchDetail.js'

const deferred = () => {
  let resolve
  const promise = new Promise((r) => (resolve = r))
  return { promise, resolve }
}
const page = (ids, total = ids.length) => ({ rows: ids.map((id) => ({ id, orderNo: `SO${id}`, status: 'PENDING_DISPATCH' })), total })
const summary = { pendingDispatchCount: 1 }
const notify = () => ({ success: vi.fn(), error: vi.fn() })

describe('the orders tab', () => {
  it('applies only the newest of two loads, and a filter goes back to page 1', async () => {
    const answers = [deferred(), deferred()]
    const repository = { summary: vi.fn(async () => summary), orders: vi.fn(() => answers[repository.orders.mock.calls.length - 1].promise) }
    const list = useWorkbenchOrders({ repository, dialog: {}, notify: notify() })
    list.pageNum.value = 3
    const first = list.load()
    const second = list.setFilter('dispatch')
    answers[1].resolve(page(['2']))
    await second
    answers[0].resolve(page(['1']))
    await first
    expect(list.rows.value.map((row) => row.id)).toEqual(['2'])
    expect(repository.orders.mock.calls[1][0]).toEqual({ pageNum: 1, status: 'PENDING_DISPATCH' })
  })

  it('runs one row action at a time and reloads quietly after it', async () => {
    const publishing = deferred()
    const repository = {
      summary: vi.fn(async () => summary),
      orders: vi.fn(async () => page(['1'])),
      publish: vi.fn(() => publishing.promise),
      freeze: vi.fn(),
    }
    const dialog = { confirm: vi.fn(async () => true), input: vi.fn(async () => '核查') }
    const told = notify()
    const afterAction = vi.fn()
    const list = useWorkbenchOrders({ repository, dialog, notify: told, afterAction })
    await list.load()
    const order = list.rows.value[0]
    const running = list.run(order, 'publish')
    await vi.waitFor(() => expect(repository.publish).toHaveBeenCalled())
    expect(await list.run(order, 'freeze')).toBe(false)
    expect(repository.freeze).not.toHaveBeenCalled()
    publishing.resolve(null)
    expect(await running).toBe(true)
    expect(told.success).toHaveBeenCalledWith('已发布到接单大厅')
    expect(afterAction).toHaveBeenCalledWith(order)
    await vi.waitFor(() => expect(repository.orders).toHaveBeenCalledTimes(2))
    expect(list.loading.value).toBe(false)
  })

  it('shows no error of its own for a forbidden answer', async () => {
    const forbidden = Object.assign(new Error('当前账号没有订单客服权限'), { forbidden: true })
    const repository = {
      summary: vi.fn(async () => Promise.reject(forbidden)),
      orders: vi.fn(async () => page([])),
      publish: vi.fn(async () => Promise.reject(forbidden)),
    }
    const told = notify()
    const list = useWorkbenchOrders({ repository, dialog: { confirm: async () => true }, notify: told })
    await list.load()
    expect(list.error.value).toBe('')
    await list.run({ id: '1', orderNo: 'SO1' }, 'publish')
    expect(told.error).not.toHaveBeenCalled()
  })
})

describe('the detail', () => {
  it('reads a refusal without its own message as out of reach, and reloads the same order again', async () => {
    const repository = {
      order: vi
        .fn()
        .mockRejectedValueOnce(Object.assign(new Error('获取订单详情失败'), { forbidden: false }))
        .mockResolvedValue({ id: '5', status: 'HALL_OPEN' }),
    }
    const detail = useWorkbenchDetail({ repository, dialog: {}, notify: notify() })
    await detail.load('5')
    expect([detail.failed.value, detail.error.value]).toEqual([true, ''])
    await detail.load('5')
    expect([detail.failed.value, detail.order.value.id, repository.order.mock.calls.length]).toEqual([false, '5', 2])
  })

  it('tells a cancelled outside order from a balance-paid one', async () => {
    const told = notify()
    const make = (orderSource) => {
      const repository = { order: vi.fn(async () => ({ id: '5', status: 'HALL_OPEN', cancellable: true, orderSource })), cancel: vi.fn(async () => null) }
      return useWorkbenchDetail({ repository, dialog: { input: async () => '录错' }, notify: told })
    }
    for (const source of ['EXTERNAL_CHANNEL', 'CS_ENTRY']) {
      const detail = make(source)
      await detail.load('5')
      await detail.cancel()
    }
    expect(told.success.mock.calls).toEqual([['已撤销，可重新录入该订单号；款项请在站外按原渠道处理'], ['已撤销，已付款项会退回买家余额']])
  })
})
