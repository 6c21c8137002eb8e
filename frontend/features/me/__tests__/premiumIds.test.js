// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { ApiError } from '../../../api/envelope.js'
import { usePremiumIds } from '../composables/usePremiumIds.js'
import { UNKNOWN_OUTCOME_TEXT, createRequestIdKeeper } from '../../../session/requestIds.js'
import { PurchaseAnswerLost, createMeRepository } from '../meRepository.js'
import { premiumLevelOf, premiumOwnerFrom, purchaseGate, purchaseResultFrom, storeEntryFrom } from '../premiumIds.js'

describe('premium id values', () => {
  it('reads levels by their first letter, an empty one as B', () => {
    expect(['S', 'sss', 'B', 'b2', '', null, 'A', 'AAA', 'X', '7'].map(premiumLevelOf)).toEqual(['S', 'S', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A'])
  })

  it("reads the algorithm's field names first, the data model's as fallback", () => {
    expect(storeEntryFrom({ id: 7, username: '888888', digitLen: 6, premiumLevel: 'S', premiumPrice: '520.00', poolId: 1, value: '1', price: 1 })).toEqual({
      poolId: '7',
      number: '888888',
      digitLength: 6,
      level: 'S',
      price: 52000,
    })
    expect(storeEntryFrom({ poolId: 9, value: '123123', digitLength: 6, level: 'A', price: 99.9 })).toMatchObject({
      poolId: '9',
      number: '123123',
      level: 'A',
      price: 9990,
    })
    expect(purchaseResultFrom({ value: '123123', oldValue: '100001', level: 'A' })).toEqual({ number: '123123', oldNumber: '100001', level: 'A' })
  })

  it.each([
    ['no active wallet', { walletStatus: '1', balance: '999' }, '10', '请先开通钱包', false],
    ['balance one cent short', { walletStatus: 3, balance: '99.99' }, '100', '金豆余额不足', false],
    ['balance equal to the price', { walletStatus: '3', balance: '100.00' }, '100', '确认购买并更换', true],
    ['float-looking balance compared in cents', { walletStatus: '3', balance: '0.3' }, '0.30', '确认购买并更换', true],
  ])('preview button: %s', (_, user, price, label, enabled) => {
    expect(purchaseGate(premiumOwnerFrom(user), storeEntryFrom({ id: 1, username: '1', premiumPrice: price }))).toMatchObject({ label, enabled })
  })
})

describe('purchase', () => {
  const lostAnswer = Object.assign(new Error('socket hang up'), { code: 'ECONNRESET' })

  it('tells a lost answer from a refusal the server gave', async () => {
    const post = vi
      .fn()
      .mockRejectedValueOnce(lostAnswer)
      .mockRejectedValueOnce(Object.assign(new Error('Request failed'), { response: { status: 502, data: '<html>' } }))
      .mockRejectedValueOnce(Object.assign(new Error('Request failed'), { response: { status: 409, data: { code: 409, msg: '请求重复' } } }))
      .mockResolvedValueOnce({ data: { code: 500, msg: '资金密码错误', data: null } })
    const repository = createMeRepository({ post })
    const attempt = () => repository.premiumPurchase({ poolId: 1, fundPassword: '123456', requestId: 'r1' }).catch((error) => error)
    const errors = [await attempt(), await attempt(), await attempt(), await attempt()]
    expect(errors.map((error) => [error instanceof PurchaseAnswerLost, error.message])).toEqual([
      [true, UNKNOWN_OUTCOME_TEXT],
      [true, UNKNOWN_OUTCOME_TEXT],
      [false, '请求重复'],
      [false, '资金密码错误'],
    ])
    // The fund password travels encrypted.
    expect(post.mock.calls[0]).toEqual([
      '/app/premiumId/purchase',
      { poolId: '1', fundPassword: '123456', requestId: 'r1' },
      { headers: { isEncrypt: 'true' } },
    ])
  })

  let scope
  afterEach(() => scope?.stop())

  function page(premiumPurchase, { refresh = async () => null, purchases } = {}) {
    const notify = { success: vi.fn(), warning: vi.fn(), error: vi.fn() }
    const emit = vi.fn()
    const repository = {
      minorRestricted: async () => false,
      premiumConfig: async () => ({ purchaseEnabled: true, configVersion: 1 }),
      premiumStore: async () => ({ rows: [], total: 0 }),
      premiumPurchases: async () => ({ rows: [], total: 0 }),
      premiumPurchase,
    }
    const user = { cached: () => ({ username: '100001', walletStatus: '3', balance: '500' }), refresh, syncBalance: vi.fn() }
    let ids = 0
    purchases ??= createRequestIdKeeper(() => `req-${++ids}`)
    scope = effectScope()
    const view = scope.run(() => usePremiumIds({ repository, user, notify, emit, purchases }))
    return { view, notify, emit, user }
  }
  const entry = { poolId: '7', number: '888888', level: 'S', price: 10000 }

  it('retries a purchase whose answer was lost with the same request id, and starts afresh after a refusal', async () => {
    const purchase = vi
      .fn()
      .mockRejectedValueOnce(new PurchaseAnswerLost(UNKNOWN_OUTCOME_TEXT))
      .mockResolvedValueOnce({ number: '888888', oldNumber: '100001', level: 'S' })
      .mockRejectedValueOnce(new ApiError('资金密码错误', 500))
      .mockRejectedValueOnce(new ApiError('资金密码错误', 500))
    const { view, notify, emit, user } = page(purchase)
    view.preview(entry)
    view.buy()
    await view.confirmPurchase('123456')
    expect(view.prompting.value).toBe(entry) // the prompt stays for the retry
    expect(notify.warning).toHaveBeenCalledWith(UNKNOWN_OUTCOME_TEXT)
    expect(notify.error).not.toHaveBeenCalled()
    await view.confirmPurchase('123456')
    expect(notify.success).toHaveBeenCalledWith('已更换为 888888')
    expect(emit).toHaveBeenCalledWith('purchased', { number: '888888', oldNumber: '100001', level: 'S' })
    expect(user.syncBalance).toHaveBeenCalledTimes(2)

    view.preview(entry)
    view.buy()
    await view.confirmPurchase('000000')
    await view.confirmPurchase('123456')
    expect(purchase.mock.calls.map(([body]) => body.requestId)).toEqual(['req-1', 'req-1', 'req-2', 'req-3'])
  })

  it('finds a purchase whose answer was lost made when the reload shows the new number, on this page or a later one', async () => {
    let renamed = false
    const refresh = async () => ({ username: renamed ? '888888' : '100001', walletStatus: '3', balance: '400' })
    const purchases = createRequestIdKeeper(() => 'req-1')
    const first = page(vi.fn().mockRejectedValue(new PurchaseAnswerLost(UNKNOWN_OUTCOME_TEXT)), { refresh, purchases })
    first.view.preview(entry)
    first.view.buy()
    await first.view.confirmPurchase('123456')
    expect(first.emit).not.toHaveBeenCalledWith('purchased', expect.anything())
    expect(purchases.pending('7')?.requestId).toBe('req-1')

    renamed = true
    const later = page(vi.fn(), { refresh, purchases })
    await later.view.load()
    expect(later.notify.success).toHaveBeenCalledWith('已更换为 888888')
    expect(later.emit).toHaveBeenCalledWith('purchased', { number: '888888', oldNumber: '100001', level: 'S' })
    expect(purchases.pendingAll()).toEqual([])
  })

  it('sends a buyer short of beans to recharge instead of asking for the password', async () => {
    const { view, notify, emit } = page(vi.fn())
    view.preview({ ...entry, price: 50001 })
    view.buy()
    expect(notify.warning).toHaveBeenCalledWith('金豆余额不足，请先充值')
    expect(emit).toHaveBeenCalledWith('open-wallet', 'recharge')
    expect(view.prompting.value).toBe(null)
  })
})
