// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '../../../api/envelope.js'
import { UNKNOWN_OUTCOME_TEXT, createRequestIdKeeper } from '../../../session/requestIds.js'
import { useMemberView } from '../composables/useMemberView.js'
import { createMemberRepository } from '../memberRepository.js'
import { plansFrom } from '../membership.js'

const PLANS = plansFrom([
  { id: '101', vipLevel: 1, priceCents: 3000, firstPriceCents: 990 },
  { id: '201', vipLevel: 2, priceCents: 6800 },
])
const lost = () => Object.assign(new ApiError(UNKNOWN_OUTCOME_TEXT), { outcomeUnknown: true })

function fakeRepository(overrides = {}) {
  let orders = 0
  return {
    loadConfig: vi.fn(async () => ({ levels: [1, 2, 3].map((level) => ({ level, name: `L${level}`, benefits: [], iconUrl: '' })), plans: PLANS })),
    loadStatus: vi.fn(async () => ({ vipLevel: 2, vipActive: false, vipExpireTime: null, firstPurchaseEligible: true })),
    loadChannels: vi.fn(async () => [{ code: 'alipay' }, { code: 'balance' }]),
    loadEntitlement: vi.fn(async () => ({ levelName: '未开通权益', blocked: true })),
    createOrder: vi.fn(async ({ payChannel }) => ({
      orderNo: `M${++orders}`,
      amountCents: 990,
      status: 'pending',
      qrCode: payChannel === 'balance' ? '' : 'http://127.0.0.1/pay/M',
      payPageUrl: '',
    })),
    payByBalance: vi.fn(async ({ orderNo }) => ({ orderNo, status: 'paid' })),
    loadOrder: vi.fn(async (orderNo) => ({ orderNo, status: 'pending' })),
    waitForOrder: vi.fn(() => new Promise(() => {})),
    ...overrides,
  }
}

function view(repository, extra = {}) {
  const notify = { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }
  const emit = vi.fn()
  const page = useMemberView({
    repository,
    notify,
    emit,
    drawQr: async () => 'data:image/png;base64,',
    loadPage: async () => ({ title: '', contentHtml: '' }),
    payments: createRequestIdKeeper(),
    ...extra,
  })
  return { page, notify, emit }
}

describe('the membership page', () => {
  it('loads together, starts at the user level and marks plans first-purchase', async () => {
    const { page } = view(fakeRepository())
    await page.load()
    expect(page.shownLevel.value).toBe(2)
    expect(page.shownPlans.value.map((plan) => [plan.id, plan.firstPurchase])).toEqual([['201', true]])
    page.selectTier(1)
    expect(page.shownPlans.value.map((plan) => plan.id)).toEqual(['101'])
    page.selectTier(9)
    expect(page.shownLevel.value).toBe(1)
  })

  it('keeps the page when only the entitlement fails, and offers a retry when the configuration fails', async () => {
    const { page } = view(fakeRepository({ loadEntitlement: vi.fn(async () => Promise.reject(new Error('x'))) }))
    await page.load()
    expect([page.loaded.value, page.entitlementError.value]).toEqual([true, '大神服务权益暂时无法获取，请稍后重试'])
    const failing = view(fakeRepository({ loadConfig: vi.fn(async () => Promise.reject(new ApiError('获取权益配置失败'))) })).page
    await failing.load()
    expect([failing.loaded.value, failing.loadError.value]).toEqual([false, '获取权益配置失败'])
  })

  it.each([
    ['youth mode', { blocks: () => true }, {}, null],
    ['no channel', {}, { loadChannels: vi.fn(async () => []) }, '当前平台暂无可用支付方式'],
    ['channels failed', {}, { loadChannels: vi.fn(async () => Promise.reject(new ApiError('获取权益支付方式失败'))) }, '获取权益支付方式失败'],
  ])('refuses to open the purchase: %s', async (_, extra, overrides, warning) => {
    const { page, notify } = view(fakeRepository(overrides), extra)
    await page.load()
    expect(page.openPurchase()).toBe(false)
    expect(page.purchasing.value).toBe(null)
    if (warning) expect(notify.warning).toHaveBeenCalledWith(warning)
  })

  it('refuses a tier without a plan of its own or any', async () => {
    const { page, notify } = view(fakeRepository({ loadConfig: vi.fn(async () => ({ levels: [], plans: [] })) }))
    await page.load()
    expect(page.openPurchase()).toBe(false)
    expect(notify.warning).toHaveBeenCalledWith('当前档位暂无可用套餐')
  })
})

describe('paying from the balance', () => {
  async function prompted(repository, extra = {}) {
    const view_ = view(repository, extra)
    await view_.page.load()
    view_.page.openPurchase(PLANS[0])
    view_.page.chooseChannel('balance')
    await view_.page.confirmPurchase()
    expect(view_.page.prompting.value?.id).toBe('101')
    return view_
  }

  it('pays the same order again after a lost answer, and creates no second one', async () => {
    const payByBalance = vi.fn().mockRejectedValueOnce(lost()).mockResolvedValue({ status: 'paid' })
    const repository = fakeRepository({ payByBalance })
    const { page, notify, emit } = await prompted(repository)
    await page.payByBalance('135790')
    // Said as unknown, never as a failure; the status is read again.
    expect(notify.warning).toHaveBeenCalledWith(UNKNOWN_OUTCOME_TEXT)
    expect(notify.error).not.toHaveBeenCalled()
    expect(repository.loadStatus).toHaveBeenCalledTimes(2)
    expect(page.prompting.value?.id).toBe('101')
    await page.payByBalance('135790')
    expect(repository.createOrder).toHaveBeenCalledTimes(1)
    expect(payByBalance.mock.calls.map(([body]) => body.orderNo)).toEqual(['M1', 'M1'])
    expect(notify.success).toHaveBeenCalledWith('权益已开通')
    expect(emit).toHaveBeenCalledWith('paid')
    expect(page.prompting.value).toBe(null)
  })

  it('closes the prompt when the reload after a lost answer finds the order paid, so no second order is made', async () => {
    const repository = fakeRepository({
      payByBalance: vi.fn(async () => Promise.reject(lost())),
      // Still pending when first looked up; the late payment lands before the reload.
      loadOrder: vi.fn().mockResolvedValueOnce({ orderNo: 'M1', status: 'pending' }).mockResolvedValue({ orderNo: 'M1', status: 'paid' }),
    })
    const { page, notify } = await prompted(repository)
    await page.payByBalance('135790')
    expect(notify.success).toHaveBeenCalledWith('权益已开通')
    expect(page.prompting.value).toBe(null)
    await page.payByBalance('135790')
    expect([repository.createOrder.mock.calls.length, repository.payByBalance.mock.calls.length]).toEqual([1, 1])
  })

  it('finds a payment whose answer was lost already made', async () => {
    const repository = fakeRepository({
      payByBalance: vi.fn(async () => Promise.reject(lost())),
      loadOrder: vi.fn(async (orderNo) => ({ orderNo, status: 'paid' })),
    })
    const { page, notify } = await prompted(repository)
    await page.payByBalance('135790')
    expect(repository.payByBalance).toHaveBeenCalledTimes(1)
    expect(notify.success).toHaveBeenCalledWith('权益已开通')
  })

  it('pays the same order from a page opened later, and forgets one found paid meanwhile', async () => {
    const payments = createRequestIdKeeper()
    const payByBalance = vi.fn().mockRejectedValueOnce(lost()).mockResolvedValue({ status: 'paid' })
    const repository = fakeRepository({ payByBalance })
    await (await prompted(repository, { payments })).page.payByBalance('135790')

    const later = await prompted(repository, { payments })
    await later.page.payByBalance('135790')
    expect(repository.createOrder).toHaveBeenCalledTimes(1)
    expect(payByBalance.mock.calls.map(([body]) => body.orderNo)).toEqual(['M1', 'M1'])

    // Lost again, and the order turns out paid when the page comes back: told once, then a renewal is a new order.
    payByBalance.mockRejectedValueOnce(lost())
    await (await prompted(repository, { payments })).page.payByBalance('135790')
    repository.loadOrder.mockResolvedValue({ orderNo: 'M2', status: 'paid' })
    const back = view(repository, { payments })
    await back.page.load()
    expect(back.notify.success).toHaveBeenCalledWith('权益已开通')
    expect(back.emit).toHaveBeenCalledWith('paid')
    expect(payments.pendingAll()).toEqual([])
  })

  it('starts a new order after a refusal the server answered', async () => {
    const payByBalance = vi.fn().mockRejectedValueOnce(new ApiError('资金密码错误')).mockResolvedValue({ status: 'paid' })
    const repository = fakeRepository({ payByBalance })
    const { page, notify } = await prompted(repository)
    await page.payByBalance('000000')
    expect(notify.error).toHaveBeenCalledWith('资金密码错误')
    await page.payByBalance('135790')
    expect(payByBalance.mock.calls.map(([body]) => body.orderNo)).toEqual(['M1', 'M2'])
  })
})

describe('paying by QR', () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }))
  afterEach(() => vi.useRealTimers())

  async function scanning(repository, { wait = true } = {}) {
    const result = view(repository)
    await result.page.load()
    result.page.openPurchase(PLANS[0])
    const started = result.page.confirmPurchase()
    if (wait) await vi.advanceTimersByTimeAsync(0)
    return { ...result, started }
  }

  it('counts 300 s to the deadline and, once the wait times out, re-checks by hand', async () => {
    const repository = createMemberRepository({ get: vi.fn(async () => ({ data: { code: 200, data: { orderNo: 'M1', status: 'pending' } } })), post: vi.fn() })
    const fake = fakeRepository({ loadOrder: repository.loadOrder, waitForOrder: repository.waitForOrder })
    const { page, started } = await scanning(fake)
    expect(page.qr.value).toMatchObject({ phase: 'waiting', deadline: 1_000_000 + 300_000, channel: 'alipay' })
    await vi.advanceTimersByTimeAsync(298_000)
    expect(page.qr.value.phase).toBe('waiting')
    await vi.advanceTimersByTimeAsync(2_000)
    await started
    expect(page.qr.value).toMatchObject({ phase: 'timeout', error: '等待超时，如已完成支付请点击刷新结果' })
    await page.recheck()
    expect(page.qr.value.error).toBe('暂未确认到支付结果，请完成支付后再刷新')
  })

  it('reports the payment when the order is paid', async () => {
    const { page, notify, emit, started } = await scanning(fakeRepository({ waitForOrder: vi.fn(async () => ({ status: 'paid' })) }))
    await started
    expect(page.qr.value).toBe(null)
    expect(notify.success).toHaveBeenCalledWith('权益已开通')
    expect(emit).toHaveBeenCalledWith('paid')
  })

  it.each([
    ['not paid: cancelled', 'pending', '已取消支付', null],
    ['paid meanwhile: still reported', 'paid', null, '权益已开通'],
  ])('cancelling stops the wait; %s', async (_, status, info, success) => {
    let aborted = false
    const waitForOrder = vi.fn(
      (orderNo, { signal }) =>
        new Promise((resolve, reject) =>
          signal.addEventListener('abort', () => {
            aborted = true
            reject(Object.assign(new Error('已取消支付'), { name: 'AbortError' }))
          }),
        ),
    )
    const { page, notify, started } = await scanning(fakeRepository({ waitForOrder, loadOrder: vi.fn(async () => ({ status })) }))
    await page.cancelQr()
    await started
    expect([aborted, page.qr.value]).toEqual([true, null])
    if (info) expect(notify.info).toHaveBeenCalledWith(info)
    if (success) expect(notify.success).toHaveBeenCalledWith(success)
  })

  it('refuses an order without a QR or a payment page', async () => {
    const { notify, started } = await scanning(fakeRepository({ createOrder: vi.fn(async () => ({ orderNo: 'M1', qrCode: '', payPageUrl: '' })) }), {
      wait: false,
    })
    await started
    expect(notify.error).toHaveBeenCalledWith('当前服务端暂不支持电脑端扫码支付')
  })
})

describe('the membership repository', () => {
  const api = (answer) => ({ get: vi.fn(async () => ({ data: answer })), post: vi.fn(async () => ({ data: answer })) })

  it('sends orders and payments encrypted and wants an order number', async () => {
    const http = api({ code: 200, data: { orderNo: 'M1', amountCents: 990, status: 'PENDING' } })
    const repository = createMemberRepository(http)
    expect(await repository.createOrder({ planId: 101, payChannel: 'balance' })).toMatchObject({ orderNo: 'M1', status: 'pending', amountCents: 990 })
    await repository.payByBalance({ orderNo: 'M1', fundPassword: '135790' })
    expect(http.post.mock.calls.map(([path, body, options]) => [path, body, options.headers.isEncrypt])).toEqual([
      ['/app/member/pay/order/create', { planId: '101', payChannel: 'balance', platform: 'pc' }, 'true'],
      ['/app/member/pay/order/balance', { orderNo: 'M1', fundPassword: '135790' }, 'true'],
    ])
    await expect(createMemberRepository(api({ code: 200, data: {} })).createOrder({ planId: '1', payChannel: 'alipay' })).rejects.toThrow('权益订单格式异常')
  })

  it('marks a balance payment without an answer as unknown, one the server refused as known', async () => {
    const syncBalance = vi.fn()
    const dropped = createMemberRepository(
      { post: vi.fn(async () => Promise.reject(Object.assign(new Error('timeout'), { code: 'ECONNABORTED' }))) },
      { syncBalance },
    )
    await expect(dropped.payByBalance({ orderNo: 'M1', fundPassword: '1' })).rejects.toMatchObject({ message: UNKNOWN_OUTCOME_TEXT, outcomeUnknown: true })
    const refused = createMemberRepository(api({ code: 500, msg: '资金密码错误' }), { syncBalance })
    await expect(refused.payByBalance({ orderNo: 'M1', fundPassword: '1' })).rejects.toMatchObject({ message: '资金密码错误' })
    expect(syncBalance).toHaveBeenCalled()
  })

  it('encodes the order number into the path and words a closed order', async () => {
    vi.useFakeTimers({ now: 0 })
    try {
      const http = api({ code: 200, data: { orderNo: 'M1', status: 'closed' } })
      const wait = createMemberRepository(http).waitForOrder('../x')
      await expect(wait).rejects.toThrow('权益订单状态异常（closed）')
      expect(http.get.mock.calls[0][0]).toBe('/app/member/pay/order/..%2Fx')
    } finally {
      vi.useRealTimers()
    }
  })
})
