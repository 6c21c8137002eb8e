// @vitest-environment node
// Quote rules (labels, steps, summaries, pending counts) and the quote calls: ids refused
// before a request, the pay body encrypted with its request id kept after a lost answer.
import { describe, expect, it, vi } from 'vitest'
import { consultSummary, orderQuoteOf, pendingForClosing, quoteStatusLabel, quoteStatusTone, quoteStepReached, quoteSteps, quoteTitle } from '../quoteRecord.js'
import { createQuoteRepository, offerBody } from '../quoteRepository.js'
import { createDispatchRepository } from '../../dispatchRepository.js'
import { cancelQuestion, endQuestion, quoteFooter, quoteNotes, showsRequirement } from '../quoteDetail.js'

const quote = (fields = {}) => orderQuoteOf({ id: '9', orderSource: 'HOME_CUSTOM', status: 'REQUESTED', gameName: '王者荣耀', ...fields })
const CONSULT_AWAITING = { orderSource: 'HOME_CUSTOM', status: 'REQUESTED' }
const CONSULT_RECEIVED = { ...CONSULT_AWAITING, csAcceptedTime: '2026-12-15 20:00:00' }
const CHILD = { orderSource: 'HOME_CUSTOM', parentQuoteId: '8' }
const PROVIDER = { orderSource: 'CUSTOM_ORDER' }

describe('quote labels and steps', () => {
  it.each([
    ['a consultation awaiting reception', CONSULT_AWAITING, '待接待', 'attention', 0, '客服接待'],
    ['a received consultation', CONSULT_RECEIVED, '咨询中', 'attention', 1, '客服接待'],
    ['a consultation with an open order', { ...CONSULT_RECEIVED, status: 'SENT' }, '待支付', 'danger', 2, '客服接待'],
    ['a child waiting for payment', { ...CHILD, status: 'SENT' }, '待支付', 'danger', 2, '客服接待'],
    ['a requested child (never awaiting)', { ...CHILD, status: 'REQUESTED' }, '咨询中', 'attention', 1, '客服接待'],
    ['a paid child', { ...CHILD, status: 'PAID' }, '已支付', 'success', 3, '客服接待'],
    ['a provider quote sent', { ...PROVIDER, status: 'SENT' }, '待支付', 'danger', 1, '大神发单'],
    ['a provider quote paid', { ...PROVIDER, status: 'PAID' }, '已支付', 'success', 2, '大神发单'],
    ['a withdrawn quote', { ...PROVIDER, status: 'CANCELLED' }, '已取消', 'closed', 0, '大神发单'],
    ['an expired consultation', { ...CONSULT_AWAITING, status: 'EXPIRED' }, '已超时', 'closed', 0, '客服接待'],
    ['an unknown status', { ...PROVIDER, status: 'frozen' }, 'FROZEN', 'closed', 0, '大神发单'],
  ])('%s', (_, fields, label, tone, reached, firstStep) => {
    const record = quote(fields)
    expect([quoteStatusLabel(record), quoteStatusTone(record), quoteStepReached(record), quoteSteps(record)[0]]).toEqual([label, tone, reached, firstStep])
  })

  it.each([
    ['its own title', { title: '五排上分', requirementText: '带我' }, '五排上分'],
    ['"<game>咨询" for a consultation', { requirementText: '带我' }, '王者荣耀咨询'],
    ['the requirement of another quote', { ...PROVIDER, requirementText: '带我上星耀' }, '带我上星耀'],
    ['a default otherwise', PROVIDER, '自定义需求'],
  ])('is titled by %s', (_, fields, title) => expect(quoteTitle(quote(fields))).toBe(title))
})

describe('consultation counters', () => {
  it.each([
    ['nothing sent', { sentCount: 0, paidCount: 0, pendingCount: 0 }, '', 0],
    ['all paid', { ...CONSULT_RECEIVED, sentCount: 2, paidCount: 2, pendingCount: 0 }, '本次咨询已发 2 单 · 已付 2', 0],
    ['two unpaid', { ...CONSULT_RECEIVED, sentCount: 3, paidCount: 1, pendingCount: 2 }, '本次咨询已发 3 单 · 已付 1 · 待付款 2', 2],
    ['an open consultation in SENT', { ...CONSULT_RECEIVED, status: 'SENT', sentCount: 1, paidCount: 0, pendingCount: 0 }, '本次咨询已发 1 单 · 已付 0', 1],
    ['a negative count from the server', { ...CONSULT_RECEIVED, sentCount: 1, pendingCount: -4 }, '本次咨询已发 1 单 · 已付 0', 0],
  ])('%s', (_, fields, summary, pending) => {
    const record = quote(fields)
    expect([consultSummary(record), pendingForClosing(record)]).toEqual([summary, pending])
  })

  it('reads children, cents and order ids as the views use them', () => {
    const record = quote({ amount: '12.34', orderId: '../5', children: [{ id: '10', status: 'SENT', amount: 5 }, { status: 'SENT' }] })
    expect(record).toMatchObject({ amountCents: 1234, orderId: '', quoteKind: 'CUSTOM' })
    expect(record.children.map((child) => [child.id, child.amountCents])).toEqual([['10', 500]])
  })
})

const ok = (data) => ({ data: { code: 200, msg: '', data } })
const fakeApi = (answer = () => ok({ id: '9', status: 'SENT', version: 2 })) => {
  const calls = []
  const record =
    (method) =>
    async (path, ...rest) => {
      calls.push({ method, path, rest })
      return answer(path, calls.length)
    }
  return { calls, get: vi.fn(record('get')), post: vi.fn(record('post')) }
}
const lostAnswer = () => Object.assign(new Error('Network Error'), { request: {} })

describe('the quote repository', () => {
  it.each([['9/../../admin'], ['abc'], [''], [null], [{ id: 9 }]])('refuses the quote id %j before any request', async (bad) => {
    const api = fakeApi()
    const repository = createQuoteRepository(api, { syncBalance: vi.fn() })
    await expect(repository.detail(bad)).rejects.toThrow('获取报价单失败')
    await expect(repository.pay(bad, { fundPassword: '123456', version: 1 })).rejects.toThrow('支付自定义订单失败')
    await expect(repository.accept(bad)).rejects.toThrow('接待咨询失败')
    await expect(repository.cancelById(bad)).rejects.toThrow('取消报价单失败')
    await expect(repository.issue(bad, { offer: { title: 'x', amountCents: 100 } })).rejects.toThrow('发送订单失败')
    expect(api.calls).toEqual([])
  })

  it('pays encrypted and keeps the request id only while the outcome is unknown', async () => {
    let attempt = 0
    const api = fakeApi(() => {
      attempt += 1
      if (attempt === 1) throw lostAnswer()
      if (attempt === 3) return { data: { code: 4001, msg: '资金密码错误' } }
      return ok({ id: '77', status: 'HALL_OPEN', version: 1 })
    })
    const syncBalance = vi.fn()
    let next = 0
    const repository = createQuoteRepository(api, { syncBalance, makeRequestId: () => `r${(next += 1)}` })
    const pay = () => repository.pay(9, { fundPassword: '123456', version: 2, buyerNote: ' 快点 ' })
    await expect(pay()).rejects.toMatchObject({ outcomeUnknown: true })
    expect(await pay()).toMatchObject({ id: '77', status: 'HALL_OPEN' })
    await expect(pay()).rejects.toMatchObject({ message: '资金密码错误' })
    expect(api.calls.map(({ path, rest }) => [path, rest[0].requestId, rest[1]])).toEqual([
      ['/app/order-quotes/9/pay', 'r1', { headers: { isEncrypt: 'true' } }],
      ['/app/order-quotes/9/pay', 'r1', { headers: { isEncrypt: 'true' } }],
      ['/app/order-quotes/9/pay', 'r2', { headers: { isEncrypt: 'true' } }],
    ])
    expect(api.calls[0].rest[0]).toEqual({ fundPassword: '123456', version: 2, buyerNote: '快点', scheduleText: '', requestId: 'r1' })
    expect(syncBalance).toHaveBeenCalledTimes(2)
  })

  it('carries the 4092 refusal code of a consultation and sends the preference', async () => {
    const api = fakeApi(() => ({ data: { code: 4092, msg: '只有上次的客服在线' } }))
    const repository = createQuoteRepository(api)
    await expect(repository.createRequirement({ gameId: 'g1', serviceType: 'coaching', requestId: 'q1', csPreference: 'OTHER' })).rejects.toMatchObject({
      code: 4092,
    })
    await repository.createRequirement({ gameId: 'g1', serviceType: 'COACHING', requestId: 'q2', csPreference: 'anything' }).catch(() => {})
    expect(api.calls.map(({ rest }) => rest[0])).toEqual([
      { gameId: 'g1', serviceType: 'COACHING', requirement: '', requestId: 'q1', csPreference: 'OTHER' },
      { gameId: 'g1', serviceType: 'COACHING', requirement: '', requestId: 'q2', csPreference: 'RETURN' },
    ])
  })

  it.each([
    ['a package', { packageTemplateId: 't1', zoneId: '', title: 'ignored' }, { packageTemplateId: 't1', zoneId: null }],
    [
      'a custom offer in cents',
      { title: ' 上分 ', description: '三局', amountCents: 1205, zoneId: '3' },
      { title: '上分', description: '三局', amount: '12.05', zoneId: '3' },
    ],
    ['a custom offer without a valid amount', { title: 'x', amountCents: 1.5 }, { title: 'x', description: '', amount: '0.00', zoneId: null }],
  ])('sends %s as the offer', (_, offer, body) => expect(offerBody(offer)).toEqual(body))

  it('reads lists, the awaiting map, templates and the return staff', async () => {
    const answers = {
      '/app/order-quotes/mine': ok([{ id: '1', status: 'SENT' }, { status: 'SENT' }]),
      '/app/order-quotes/awaiting-accept': ok([
        { buyerImUserId: 'b1', quoteId: '7' },
        { buyerImUserId: '', quoteId: '8' },
        { buyerImUserId: 'b3', id: 9 },
      ]),
      '/app/service-orders/package-templates': ok([{ id: 't1', price: '30.00', zoneIds: ['1'] }, { packageName: 'no id' }]),
      '/app/order-quotes/return-cs': ok(null),
    }
    const api = fakeApi((path) => answers[path])
    const repository = createQuoteRepository(api)
    expect((await repository.mine('sent')).map((row) => row.id)).toEqual(['1'])
    expect(await repository.awaitingAccept()).toEqual(
      new Map([
        ['b1', '7'],
        ['b3', '9'],
      ]),
    )
    expect(await repository.packageTemplates({ gameId: 'g', serviceType: 'companion' })).toMatchObject([{ id: 't1', priceCents: 3000, zoneIds: ['1'] }])
    expect(await repository.returnCs({ gameId: 'g', serviceType: 'COMPANION' })).toBeNull()
    expect(api.calls.map(({ path, rest }) => [path, rest[0]?.params])).toEqual([
      ['/app/order-quotes/mine', { status: 'SENT' }],
      ['/app/order-quotes/awaiting-accept', undefined],
      ['/app/service-orders/package-templates', { gameId: 'g', serviceType: 'COMPANION' }],
      ['/app/order-quotes/return-cs', { gameId: 'g', serviceType: 'COMPANION' }],
    ])
  })
})

describe('the dispatch create', () => {
  it('posts the template choice with a null zone when none is chosen', async () => {
    const api = fakeApi(() => ok({ id: '31', status: 'PENDING_PAYMENT', version: 0 }))
    const made = await createDispatchRepository(api).create({
      gameId: 'g',
      serviceType: 'companion',
      packageTemplateId: 't1',
      zoneId: '',
      scheduleText: ' 今晚 ',
      buyerNote: '',
      requestId: 'd1',
    })
    expect(made.orderId).toBe('31')
    expect(api.calls[0]).toMatchObject({
      path: '/app/service-orders/dispatch',
      rest: [
        {
          gameId: 'g',
          serviceType: 'COMPANION',
          zoneId: null,
          packageTemplateId: 't1',
          quantity: 1,
          durationText: '',
          scheduleText: '今晚',
          buyerNote: '',
          requestId: 'd1',
        },
      ],
    })
  })
})

describe('the quote sheet', () => {
  const ids = (footer) => [footer.text, footer.actions.map((action) => action.id)]
  it.each([
    ['paid', { ...PROVIDER, status: 'PAID', orderId: '31', orderNo: 'SO1' }, 'BUYER', ['已支付，订单已生成（SO1）', ['order']]],
    ['a buyer of a sent quote', { ...PROVIDER, status: 'SENT', amount: '30' }, 'BUYER', ['应付 30.00 金豆', ['cancel', 'pay']]],
    ['its issuer', { ...PROVIDER, status: 'SENT' }, 'ISSUER', ['', ['cancel']]],
    ['staff with an awaiting consultation', CONSULT_AWAITING, 'ISSUER', ['', ['end', 'accept']]],
    ['staff with a received one', CONSULT_RECEIVED, 'ISSUER', ['', ['end', 'chat']]],
    ['the buyer of a consultation', CONSULT_AWAITING, 'BUYER', ['', ['end', 'chat']]],
    ['an ended quote', { ...PROVIDER, status: 'EXPIRED' }, 'BUYER', ['', []]],
  ])('has the footer of %s', (_, fields, viewerRole, footer) => expect(ids(quoteFooter(quote({ ...fields, viewerRole })))).toEqual(footer))

  it.each([
    ['two unpaid children', { pendingCount: 2 }, '还没付款的 2 单会一并作废，已付款的订单不受影响。之后再点「找客服」会重新分配客服。'],
    ['nothing unpaid', { pendingCount: 0 }, '结束后再点「找客服」会重新分配客服。'],
  ])('asks before ending a consultation with %s', (_, fields, message) =>
    expect(endQuestion(quote({ ...CONSULT_RECEIVED, ...fields }))).toMatchObject({
      title: '结束这次咨询？',
      message,
      confirmText: '结束咨询',
      cancelText: '再想想',
      danger: true,
    }),
  )

  it.each([
    ['a child by the buyer', CHILD, false, '不要这一单？', '已取消'],
    ['a child by the issuer', CHILD, true, '撤回这一单？', '已撤回这一单'],
    ['a quote by the buyer', PROVIDER, false, '取消这份报价？', '已取消'],
    ['a quote by the issuer', PROVIDER, true, '撤回这份报价？', '已撤回'],
  ])('asks before cancelling %s', (_, fields, issuer, title, done) => expect(cancelQuestion(quote(fields), { issuer })).toMatchObject({ title, done }))

  it.each([
    ['a plain requirement', { ...PROVIDER, requirementText: '带我上分' }, true],
    ['a consultation from 找客服', { requirementText: '来自「找客服」的咨询' }, false],
    ['a direct staff quote', { requirementText: '订单客服在私聊中直接发单' }, false],
    ['a consultation with its own words', { requirementText: '想上王者' }, true],
  ])('shows the requirement of %s: %s', (_, fields, shown) => expect(showsRequirement(quote(fields))).toBe(shown))

  it('notes the expiry with the month without a leading zero', () => {
    const expireTime = new Date(2026, 2, 5, 9, 7).getTime()
    expect(quoteNotes(quote({ ...PROVIDER, status: 'SENT', expireTime }))).toEqual(['请在 3-05 09:07 前处理，超时将自动关闭。'])
    expect(quoteNotes(quote({ ...CONSULT_AWAITING, viewerRole: 'ISSUER', expireTime }))).toEqual([
      '接待后会以你的身份自动给买家发送欢迎语。',
      expect.stringContaining('发套餐'),
      '3-05 09:07 前没有新动作（接待、发单、付款），咨询会自动结束。',
    ])
  })
})
