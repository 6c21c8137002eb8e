// @vitest-environment node
// The workbench calls: a 403 from any of them withdraws the role before the caller hears
// of it, ids are checked before a request, outside texts travel as query values, and the
// recorded order's body leaves out what is empty.
import { describe, expect, it, vi } from 'vitest'
import { createOrderBody, createOrderWorkbenchRepository } from '../orderWorkbenchRepository.js'

const ok = (data) => ({ data: { code: 200, msg: '', data } })
const fakeApi = (answer = () => ok({ id: '5', status: 'HALL_OPEN' })) => {
  const calls = []
  const record =
    (method) =>
    async (path, ...rest) => {
      calls.push({ method, path, rest })
      return answer(path)
    }
  return { calls, get: vi.fn(record('get')), post: vi.fn(record('post')), put: vi.fn(record('put')) }
}

describe('the order workbench repository', () => {
  const operations = [
    ['me', (r) => r.me()],
    ['summary', (r) => r.summary()],
    ['orders', (r) => r.orders({ pageNum: 2 })],
    ['order', (r) => r.order('5')],
    ['publish', (r) => r.publish('5')],
    ['freeze', (r) => r.freeze('5', '核查')],
    ['cancel', (r) => r.cancel('5', '录错')],
    ['options', (r) => r.options()],
    ['buyerByAccount', (r) => r.buyerByAccount('demo')],
    ['createOrder', (r) => r.createOrder({ gameId: '1' })],
    ['changeWorkStatus', (r) => r.changeWorkStatus('BUSY', 3)],
    ['changeWelcomeMessage', (r) => r.changeWelcomeMessage({ mode: 'PLATFORM', message: '', version: 3 })],
    ['changeOfflineReply', (r) => r.changeOfflineReply({ mode: 'PERSONAL', message: '稍后回复', version: 3 })],
  ]

  it.each(operations)('%s: a 403 envelope withdraws the role and fails with the server text', async (_, run) => {
    const onForbidden = vi.fn()
    const repository = createOrderWorkbenchRepository(
      fakeApi(() => ({ data: { code: 403, msg: '当前账号没有订单客服权限' } })),
      { onForbidden },
    )
    await expect(run(repository)).rejects.toMatchObject({ message: '当前账号没有订单客服权限', forbidden: true })
    expect(onForbidden).toHaveBeenCalledTimes(1)
  })

  it('withdraws the role on an HTTP 403 too, and not on other failures', async () => {
    const onForbidden = vi.fn()
    const http403 = { get: async () => Promise.reject(Object.assign(new Error('Request failed'), { response: { status: 403, data: '' } })) }
    await expect(createOrderWorkbenchRepository(http403, { onForbidden }).summary()).rejects.toMatchObject({ message: '获取订单工作概览失败', forbidden: true })
    const refused = fakeApi(() => ({ data: { code: 500, msg: '' } }))
    await expect(createOrderWorkbenchRepository(refused, { onForbidden }).publish('5')).rejects.toThrow('发布到接单大厅失败')
    expect(onForbidden).toHaveBeenCalledTimes(1)
  })

  it.each(['5/../../admin', 'abc', '', null])('refuses the order id %o before any request', async (bad) => {
    const api = fakeApi()
    const repository = createOrderWorkbenchRepository(api, { onForbidden: vi.fn() })
    await expect(repository.order(bad)).rejects.toThrow('获取订单详情失败')
    await expect(repository.unfreeze(bad, 'x')).rejects.toThrow('解冻订单失败')
    expect(api.calls).toEqual([])
  })

  it('sends outside texts as query values and pages of 20 without empty filters', async () => {
    const api = fakeApi((path) => (path.endsWith('orders') ? ok({ rows: [], total: 0 }) : ok({ used: true, message: '' })))
    const repository = createOrderWorkbenchRepository(api, { onForbidden: vi.fn() })
    await repository.checkExternalOrder(' A&B/../x ')
    await repository.orders({ pageNum: 1, status: '', keyword: ' ' })
    expect(api.calls[0]).toMatchObject({ path: '/app/staff/order/external-check', rest: [{ params: { externalOrderNo: 'A&B/../x' } }] })
    expect(api.calls[1].rest[0].params).toEqual({ pageNum: 1, pageSize: 20 })
  })

  it.each([
    ['changeWelcomeMessage', '/app/staff/order/welcome-message'],
    ['changeOfflineReply', '/app/staff/order/offline-reply'],
  ])('%s sends mode, message and version, and answers the profile or null', async (name, path) => {
    const answers = [ok({ staffId: '7', version: 5, offlineReplyMode: 'personal' }), ok(null)]
    const api = fakeApi(() => answers.shift())
    const repository = createOrderWorkbenchRepository(api, { onForbidden: vi.fn() })
    const profile = await repository[name]({ mode: 'PERSONAL', message: '你好', version: 4 })
    expect([profile.staffId, profile.version, profile.offlineReplyMode]).toEqual(['7', 5, 'PERSONAL'])
    expect(await repository[name]({ mode: 'PLATFORM', message: '', version: 5 })).toBeNull()
    expect(api.calls[0]).toMatchObject({ method: 'put', path, rest: [{ mode: 'PERSONAL', message: '你好', version: 4 }] })
  })

  it('answers the recorded order number, and an empty one is a failure', async () => {
    const numbered = createOrderWorkbenchRepository(
      fakeApi(() => ok('SO20261215000001')),
      { onForbidden: vi.fn() },
    )
    expect(await numbered.createOrder({ gameId: '1' })).toBe('SO20261215000001')
    const empty = createOrderWorkbenchRepository(
      fakeApi(() => ok('')),
      { onForbidden: vi.fn() },
    )
    await expect(empty.createOrder({ gameId: '1' })).rejects.toThrow('录单返回的订单号为空')
  })

  it('builds the recorded order body with the offer it has and nothing empty', () => {
    const common = { gameId: '1', serviceType: 'companion', zoneId: '', requestId: 'cs-1', externalOrderNo: 'TB-1', externalBuyerRef: '尾号', buyerNote: '' }
    expect(createOrderBody({ ...common, custom: true, customTitle: '双排', customDescription: '', customAmount: '12.34', packageTemplateId: '9' })).toEqual({
      gameId: '1',
      serviceType: 'COMPANION',
      requestId: 'cs-1',
      quantity: 1,
      externalOrderNo: 'TB-1',
      externalBuyerRef: '尾号',
      custom: true,
      customTitle: '双排',
      customAmount: '12.34',
    })
    expect(createOrderBody({ ...common, packageTemplateId: '111000' })).not.toHaveProperty('custom')
  })
})
