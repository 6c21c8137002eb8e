// @vitest-environment node
// The gift service against the in-process stand-in: the list and its cache, a payment
// taken once per request id, refusals that take nothing, and order gift effects.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { scaled } from '../../../../tests/waiting.mjs'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createAccountSecurityRepository } from '../../security/securityRepository.js'
import { UNKNOWN_OUTCOME_MESSAGE, createGiftRepository } from '../giftRepository.js'

const env = useStandin({ signedIn: true })
const DEMO2_IM = 'u1930000000000000002'
let repository
let syncBalance
let clock

beforeEach(async () => {
  clock = 1_000_000
  syncBalance = vi.fn()
  repository = createGiftRepository(env.win.http, { now: () => clock, syncBalance })
  const security = createAccountSecurityRepository(env.win.http)
  await security.sendFundPasswordCode()
  const { code } = await env.admin.sms.code('13800000001', 'security_fund_password')
  await security.updateFundPassword('246810', '246810', code)
})

const chatGift = (overrides = {}) => ({
  giftId: '2',
  receiverImUserId: DEMO2_IM,
  scene: 'c2c',
  conversationId: `c2c_${DEMO2_IM}`,
  fundPassword: '246810',
  requestId: '1700000000000123',
  ...overrides,
})

describe('gifts against the stand-in', () => {
  it('keeps the list six hours unless forced', async () => {
    const list = await repository.list()
    expect(list[0]).toMatchObject({ id: '1', name: '玫瑰', assetKind: 'PNG', priceCents: 100 })
    expect(list[0].pngUrl).toBe(`${env.standin.origin}/gift-assets/rose.png`)
    expect(repository.cached).toBe(list)
    clock += 359 * 60 * 1000
    expect(await repository.list()).toBe(list)
    expect(await repository.list(true)).not.toBe(list)
    clock += 361 * 60 * 1000
    const fresh = await repository.list()
    repository.invalidate()
    expect(repository.cached).toBeNull()
    expect(fresh).toHaveLength(list.length)
  })

  it('pays once per request id and refreshes the balance after each payment', async () => {
    await env.admin.gifts.setBalance('demo', 1000)
    const first = await repository.send(chatGift())
    expect(first).toMatchObject({ giftName: '快乐水', totalCents: 600 })
    expect(JSON.parse(first.customElemData).data).toMatchObject({ giftNo: first.giftNo, receiverImUserId: DEMO2_IM })
    expect(await repository.send(chatGift())).toEqual(first)
    expect(await env.admin.gifts.balance('demo')).toBe(400)
    expect(syncBalance).toHaveBeenCalledTimes(2)
  })

  it.each([
    ['a wrong fund password', chatGift({ fundPassword: '135790' }), '资金密码错误'],
    ['too few beans', chatGift({ giftId: '4' }), '金豆余额不足，请先充值'],
  ])('refuses %s with the server message and takes nothing', async (label, body, message) => {
    await env.admin.gifts.setBalance('demo', 1000)
    await expect(repository.send(body)).rejects.toMatchObject({ message })
    expect(await env.admin.gifts.balance('demo')).toBe(1000)
    expect(syncBalance).not.toHaveBeenCalled()
  })

  it.each([
    ['the connection drops', { mode: 'drop' }, null],
    // Patience enough for the request to be taken; the answer waits well past it.
    ['the answer comes after the client gave up', { mode: 'delay', delayMs: scaled(1000) * 3 }, scaled(1000)],
  ])('says a payment whose answer is lost (%s) may be paid, and the same id settles it once', async (_, lost, timeout) => {
    await env.admin.gifts.setBalance('demo', 1000)
    await env.admin.gifts.loseAnswers('demo', lost)
    const patience = env.win.http.defaults.timeout
    if (timeout) env.win.http.defaults.timeout = timeout
    const failure = await repository.send(chatGift()).catch((error) => error)
    env.win.http.defaults.timeout = patience
    expect(failure).toMatchObject({ message: UNKNOWN_OUTCOME_MESSAGE, outcomeUnknown: true })
    expect(await env.admin.gifts.balance('demo')).toBe(400)
    const settled = await repository.send(chatGift())
    expect(settled).toMatchObject({ giftName: '快乐水', totalCents: 600 })
    expect(await env.admin.gifts.balance('demo')).toBe(400)
  })

  it('plays order gift effects for the provider until they are marked shown', async () => {
    await env.admin.gifts.addOrder({ orderId: '9001', buyer: 'demo', provider: 'demo2', rating: 4 })
    const paid = await repository.sendForOrder({ orderId: '9001', giftId: '1', requestId: 'order-9001-1', fundPassword: '246810' })
    expect(paid.giftName).toBe('玫瑰')
    expect(await repository.pendingOrderEffects()).toEqual([])

    const providerWindow = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
    await signIn(providerWindow, 'demo2')
    const provider = createGiftRepository(providerWindow.http)
    const [effect] = await provider.pendingOrderEffects()
    expect(effect).toEqual({ giftNo: paid.giftNo, senderName: '演示玩家', rating: 4, customElemData: paid.customElemData })
    await provider.markOrderEffectsShown([paid.giftNo])
    expect(await provider.pendingOrderEffects()).toEqual([])
  })
})
