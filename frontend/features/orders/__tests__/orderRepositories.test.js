// @vitest-environment node
// The order calls: ids checked and encoded before any request, page queries, counts, and a
// payment's request id kept across a retry after a lost answer.
import { describe, expect, it, vi } from 'vitest'
import { createDispatchRepository } from '../dispatchRepository.js'
import { createQuoteRepository } from '../quotes/quoteRepository.js'
import { createServiceOrderRepository, pageQuery, statusCountsOf } from '../serviceOrderRepository.js'

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/
const ok = (data) => ({ data: { code: 200, msg: '', data } })
const fakeApi = (answer = () => ok({ id: '5', status: 'ACCEPTED', version: 3 })) => {
  const calls = []
  const record =
    (method) =>
    async (path, ...rest) => {
      calls.push({ method, path, rest })
      return answer(path, calls.length)
    }
  return { calls, get: vi.fn(record('get')), post: vi.fn(record('post')) }
}

describe('the service order repository', () => {
  it.each([
    ['a path segment', '5/../../admin'],
    ['letters', 'abc'],
    ['an empty id', ''],
    ['an object', { id: 5 }],
  ])('refuses %s before any request', async (_, bad) => {
    const api = fakeApi()
    const repository = createServiceOrderRepository(api)
    await expect(repository.serviceOrderDetail(bad)).rejects.toThrow('获取订单详情失败')
    await expect(repository.action(bad, { action: 'ACCEPT', version: 1 })).rejects.toThrow('处理服务订单失败')
    await expect(repository.grab(bad, { version: 1 })).rejects.toThrow('抢单失败')
    await expect(repository.cancelDispute(bad, { version: 1 })).rejects.toThrow('撤回订单纠纷失败')
    expect(api.calls).toEqual([])
  })

  it('sends the action with its version and only the review fields given', async () => {
    const api = fakeApi()
    const repository = createServiceOrderRepository(api)
    const order = await repository.action('5', { action: 'ACCEPT', version: 3 })
    await repository.action(5, { action: 'REVIEW', version: 4, rating: 5, reviewText: ' 很好 ' })
    expect(order).toMatchObject({ id: '5', status: 'ACCEPTED', version: 3 })
    expect(api.calls.map(({ path, rest }) => [path, rest[0]])).toEqual([
      ['/app/service-orders/5/actions', { action: 'ACCEPT', reason: '', version: 3 }],
      ['/app/service-orders/5/actions', { action: 'REVIEW', reason: '', version: 4, rating: 5, reviewText: '很好' }],
    ])
  })

  it("carries the server's refusal and its code", async () => {
    const api = fakeApi(() => ({ data: { code: 4291, msg: '同时接单已达上限' } }))
    await expect(createServiceOrderRepository(api).action('5', { action: 'ACCEPT', version: 1 })).rejects.toMatchObject({
      message: '同时接单已达上限',
      code: 4291,
    })
  })

  it.each([
    ['statuses win', { side: 'provider', statuses: ['SUBMITTED'], excludeStatuses: ['X'] }, { side: 'provider', limit: 20, statuses: 'SUBMITTED' }],
    [
      'else the excluded ones',
      { side: 'buyer', excludeStatuses: ['REVIEW', 'DISPUTE'], cursor: 'c2' },
      { side: 'buyer', limit: 20, excludeStatuses: 'REVIEW,DISPUTE', cursor: 'c2' },
    ],
    ['an unknown side is the buyer', { side: 'admin' }, { side: 'buyer', limit: 20 }],
  ])('page query: %s', (_, query, params) => {
    expect(pageQuery(query)).toEqual(params)
  })

  it('reads a cursor page and skips rows without a key', async () => {
    const api = fakeApi(() => ok({ rows: [{ id: '1' }, { status: 'X' }, { id: '2' }], nextCursor: 'n1' }))
    const page = await createServiceOrderRepository(api).page({ side: 'buyer' })
    expect([page.rows.map((row) => row.id), page.nextCursor]).toEqual([['1', '2'], 'n1'])
  })

  it('keeps only numeric counts', () => {
    expect(statusCountsOf({ submitted: 3, REVIEW: '12', DISPUTE: 'many', DONE: -1, X: 1.5 })).toEqual({ SUBMITTED: 3, REVIEW: 12 })
  })
})

describe('the dispatch repository', () => {
  const lost = Object.assign(new Error('timeout'), { code: 'ECONNABORTED' })

  it('pays encrypted, reuses the request id after a lost answer and syncs the balance', async () => {
    let attempt = 0
    const api = fakeApi(() => {
      attempt += 1
      if (attempt === 1) throw lost
      return ok({ id: '5', status: 'WAITING_ACCEPT' })
    })
    const syncBalance = vi.fn()
    let n = 0
    const repository = createDispatchRepository(api, { syncBalance, makeRequestId: () => `r${++n}` })
    await expect(repository.pay('5', '123456')).rejects.toMatchObject({ outcomeUnknown: true })
    expect(await repository.pay('5', '123456')).toMatchObject({ status: 'WAITING_ACCEPT' })
    await repository.pay('5', '123456')
    expect(api.calls.map(({ path, rest }) => [path, rest[0].requestId, rest[1].headers.isEncrypt])).toEqual([
      ['/app/service-orders/5/pay', 'r1', 'true'],
      ['/app/service-orders/5/pay', 'r1', 'true'],
      ['/app/service-orders/5/pay', 'r2', 'true'],
    ])
    expect(syncBalance).toHaveBeenCalledTimes(3)
  })

  it('pays orders and quotes under random UUIDs', async () => {
    const api = fakeApi(() => ok({ id: '5', status: 'WAITING_ACCEPT' }))
    const syncBalance = vi.fn()
    await createDispatchRepository(api, { syncBalance }).pay('5', '123456')
    await createQuoteRepository(api, { syncBalance }).pay('9', { fundPassword: '123456', version: 2 })
    expect(api.calls.map(({ rest }) => rest[0].requestId)).toEqual([expect.stringMatching(UUID), expect.stringMatching(UUID)])
  })

  it('drops the id after a refusal and leaves the balance alone', async () => {
    const api = fakeApi(() => ({ data: { code: 500, msg: '资金密码错误' } }))
    const syncBalance = vi.fn()
    let n = 0
    const repository = createDispatchRepository(api, { syncBalance, makeRequestId: () => `r${++n}` })
    await expect(repository.pay('5', 'x')).rejects.toThrow('资金密码错误')
    await expect(repository.pay('5', 'x')).rejects.toThrow()
    expect(api.calls.map(({ rest }) => rest[0].requestId)).toEqual(['r1', 'r2'])
    expect(syncBalance).not.toHaveBeenCalled()
    await expect(repository.pay('5x', 'x')).rejects.toThrow('支付服务订单失败')
    expect(api.calls).toHaveLength(2)
  })

  it('creates with the fixed body and answers the new order id', async () => {
    const api = fakeApi(() => ok(42))
    const result = await createDispatchRepository(api).createDirect({
      authorizationId: 'a1',
      zoneId: '',
      packageTemplateId: 'p1',
      scheduleText: '今晚',
      requestId: 'q1',
    })
    expect(result).toEqual({ orderId: '42', order: null })
    expect(api.calls[0].rest[0]).toEqual({
      authorizationId: 'a1',
      zoneId: null,
      packageTemplateId: 'p1',
      quantity: 1,
      buyerNote: '',
      durationText: '',
      scheduleText: '今晚',
      requestId: 'q1',
    })
  })
})
