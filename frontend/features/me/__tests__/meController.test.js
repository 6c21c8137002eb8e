// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { VISIBILITY_RELOAD_MS, createMeController } from '../meController.js'
import { entryKeysOf, meEntryGroups, orderSummary } from '../meEntries.js'

const facts = (overrides = {}) => ({
  staff: false,
  provider: false,
  operationsLoaded: false,
  profileStatus: '',
  walletEnabled: true,
  premiumIdPurchaseEnabled: true,
  feedbackDisabled: false,
  ownsPremiumId: false,
  kycLabel: '',
  kycTone: 'muted',
  orderCounts: { unpaid: 0, inService: 0, awaitingReview: 0 },
  ...overrides,
})

describe('entry visibility', () => {
  it.each([
    ['buyer', {}, ['orders', 'wallet', 'decor', 'growth', 'premium-id', 'bind-order', 'kyc', 'security', 'reports', 'feedback', 'onboarding']],
    ['staff', { staff: true }, ['wallet', 'decor', 'growth', 'premium-id', 'kyc', 'security', 'reports', 'feedback']],
    [
      'staff who is a provider',
      { staff: true, provider: true, operationsLoaded: true, profileStatus: 'ACTIVE' },
      ['wallet', 'member', 'decor', 'growth', 'premium-id', 'referral', 'kyc', 'security', 'reports', 'feedback', 'onboarding'],
    ],
    [
      'provider whose operations failed to load',
      { provider: true },
      ['orders', 'wallet', 'decor', 'growth', 'premium-id', 'referral', 'kyc', 'security', 'reports', 'feedback', 'onboarding'],
    ],
    [
      'provider with a disabled profile',
      { provider: true, operationsLoaded: true, profileStatus: 'DISABLED' },
      ['orders', 'wallet', 'member', 'decor', 'growth', 'premium-id', 'bind-order', 'kyc', 'security', 'reports', 'feedback', 'onboarding'],
    ],
    [
      'wallet, premium ids and feedback off',
      { walletEnabled: false, premiumIdPurchaseEnabled: false, feedbackDisabled: true },
      ['orders', 'decor', 'growth', 'bind-order', 'kyc', 'security', 'reports', 'onboarding'],
    ],
  ])('%s', (_, overrides, keys) => {
    expect(entryKeysOf(meEntryGroups(facts(overrides)))).toEqual(keys)
  })

  it('hides an empty group and sums the orders badge from unpaid and awaiting review', () => {
    const groups = meEntryGroups(facts({ staff: true, walletEnabled: false, orderCounts: { unpaid: 2, inService: 5, awaitingReview: 1 } }))
    expect(groups.map((group) => group.title)).toEqual(['装扮与成长', '账号'])
    const orders = meEntryGroups(facts({ orderCounts: { unpaid: 2, awaitingReview: 1 } }))[0].entries[0]
    expect([orders.hint, orders.badge]).toEqual(['2 单待支付', 3])
    expect([orderSummary({ inService: 4, awaitingReview: 1 }), orderSummary({ awaitingReview: 1 }), orderSummary({})]).toEqual(['4 单进行中', '1 单待评价', ''])
  })
})

function controllerWith(overrides = {}) {
  let clock = 10_000
  const listeners = {}
  const deps = {
    roles: { staff: () => false, provider: () => false, refreshProvider: async () => false },
    user: { cached: () => ({ isPremiumId: '1', balance: '12.50' }), refresh: vi.fn(async () => ({ isPremiumId: false, balance: '3.00' })) },
    loadFeatures: vi.fn(async () => ({ walletEnabled: true, premiumIdPurchaseEnabled: true })),
    loadContact: vi.fn(async () => ({ feedbackDisabled: false })),
    loadWalletStatus: vi.fn(async () => ({ enabled: true, state: 'active', kycState: 'approved', fundPasswordSet: true })),
    loadOperations: vi.fn(async () => ({ profileStatus: 'ACTIVE' })),
    loadOrderCounts: async () => null,
    walletLabels: { label: () => '已认证', needsSetup: (status) => status.state === 'notOpened' },
    blocks: vi.fn(() => false),
    listen: (name, fn) => ((listeners[name] = fn), () => delete listeners[name]),
    onVisible: (fn) => ((listeners.visible = fn), () => delete listeners.visible),
    now: () => clock,
    ...overrides,
  }
  const controller = createMeController(deps)
  return { controller, deps, listeners, advance: (ms) => (clock += ms) }
}

const settled = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('me controller', () => {
  it('asks the onboarding entry again when verification changes', async () => {
    const cards = [
      { title: '大神入驻', subtitle: '完成实名认证后申请成为大神', trailing: '去认证' },
      { title: '大神入驻', subtitle: '选择游戏与服务方向，申请成为大神', trailing: '申请' },
    ]
    const onboarding = { card: vi.fn(async () => cards.shift()), decide: vi.fn(), warn: vi.fn(), openDesk: vi.fn() }
    const { controller, deps } = controllerWith({ onboarding })
    await controller.loadOnboardingCard()
    expect(controller.state.onboardingCard.trailing).toBe('去认证')
    await controller.verificationChanged()
    expect(controller.state.onboardingCard.trailing).toBe('申请')
    expect(deps.loadWalletStatus).toHaveBeenCalled()
  })

  it.each([
    ['opens the card of the person found', async () => ({ imUserId: 'im7' }), { open: [[{ userId: 'im7', anchorEl: 'row' }]] }],
    ['says when nobody has the name', async () => null, { warn: [['没有找到该用户']] }],
    ['shows the failure', async () => Promise.reject(new Error('网络异常')), { error: [['网络异常']] }],
    ['falls back to the query failure text', async () => Promise.reject(new Error('')), { error: [['查询用户资料失败']] }],
  ])('an invitee row %s', async (_, byName, calls) => {
    const people = { byName: vi.fn(byName), open: vi.fn(), warn: vi.fn(), error: vi.fn() }
    const { controller } = controllerWith({ people })
    await controller.openUserProfile({ username: 'friend01', anchor: 'row' })
    expect(people.byName).toHaveBeenCalledWith('friend01')
    for (const name of ['open', 'warn', 'error']) expect(people[name].mock.calls).toEqual(calls[name] ?? [])
  })

  it('stays on the current entry when youth mode refuses a guarded one', () => {
    const { controller, deps } = controllerWith({ blocks: vi.fn(() => true) })
    controller.selectSection('security')
    expect(controller.selectSection('premium-id')).toBe(false)
    expect(controller.selectSection('member')).toBe(false)
    expect(deps.blocks.mock.calls).toEqual([['购买靓号'], ['开通权益']])
    expect(controller.state.entry).toBe('security')
  })

  it('renames the account at once when a premium id is bought', () => {
    const renameAccount = vi.fn(async () => {})
    const { controller } = controllerWith({ renameAccount })
    const result = { number: '8008008', oldNumber: 'demo', level: 'S' }
    controller.premiumIdBought(result)
    expect([controller.state.ownsPremiumId, renameAccount.mock.calls]).toEqual([true, [[result]]])
  })

  it.each([
    ['wallet disabled', { enabled: false, state: 'active', kycState: 'none' }, 'wallet'],
    ['wallet not opened', { enabled: true, state: 'notOpened', kycState: 'none' }, 'wallet'],
    ['wallet ready for verification', { enabled: true, state: 'pendingSetup', kycState: 'none', fundPasswordSet: true }, 'kyc'],
  ])('verification with %s opens the %s page', async (_, status, entry) => {
    const { controller } = controllerWith({ loadWalletStatus: async () => status })
    await controller.openKyc()
    expect(controller.state.entry).toBe(entry)
  })

  it('loads once on start, reloads on visibility at most every 3 s and resets on stop', async () => {
    const { controller, deps, listeners, advance } = controllerWith()
    controller.start()
    expect(controller.state.ownsPremiumId).toBe(true) // the cached flags first
    await settled()
    expect(controller.state.ownsPremiumId).toBe(false)
    expect(controller.state.walletStatus.kycState).toBe('approved')
    listeners.visible()
    advance(VISIBILITY_RELOAD_MS - 1)
    listeners.visible()
    expect(deps.loadFeatures).toHaveBeenCalledTimes(1)
    advance(1)
    listeners.visible()
    expect(deps.loadFeatures).toHaveBeenCalledTimes(2)

    controller.openWallet('recharge')
    controller.stop()
    expect(controller.state).toMatchObject({ entry: 'orders', walletAction: null, walletStatus: null, walletEnabled: false })
    expect(Object.keys(listeners)).toEqual([])
  })

  it('asks for the provider identity before reading the operations, so a first start still lists "权益"', async () => {
    // The store knows nothing until its answer: the present value alone would say "no".
    let known = false
    const { controller, deps } = controllerWith({
      roles: { staff: () => false, provider: () => known, refreshProvider: async () => (known = true) },
    })
    await controller.loadOperations()
    expect([controller.state.operations, deps.loadOperations.mock.calls.length]).toEqual([{ loaded: true, profileStatus: 'ACTIVE' }, 1])
  })

  it('turns both feature flags off when they fail to load and moves off an entry no longer listed', async () => {
    const { controller } = controllerWith({ loadFeatures: async () => Promise.reject(new Error('down')) })
    controller.state.walletEnabled = true
    controller.state.premiumIdPurchaseEnabled = true
    controller.selectSection('premium-id')
    await controller.loadEntries()
    expect([controller.state.walletEnabled, controller.state.premiumIdPurchaseEnabled, controller.state.featuresLoaded]).toEqual([false, false, true])
    controller.settleEntry()
    expect(controller.state.entry).toBe('orders')
    // The wallet's page may stay while its entry is hidden.
    controller.openWallet()
    controller.settleEntry()
    expect(controller.state.entry).toBe('wallet')
  })
})

describe('the onboarding entry', () => {
  it.each([
    ['a warning', { action: 'toast', message: '平台客服不能申请成为大神' }, 'orders', ['平台客服不能申请成为大神'], 0],
    ['verification', { action: 'kyc' }, 'kyc', [], 0],
    ['the wallet', { action: 'wallet' }, 'wallet', [], 0],
    ['the desk', { action: 'desk' }, 'orders', [], 1],
    ['the onboarding page', { action: 'onboarding' }, 'onboarding', [], 0],
    ['nothing', { action: 'none' }, 'orders', [], 0],
  ])('leads to %s', async (_, decision, entry, warnings, desks) => {
    const onboarding = { card: async () => null, decide: vi.fn(async () => decision), warn: vi.fn(), openDesk: vi.fn() }
    const { controller } = controllerWith({ onboarding })
    expect(controller.selectSection('onboarding')).toBe(true)
    await settled()
    await settled()
    expect(controller.state.entry).toBe(entry)
    expect(onboarding.warn.mock.calls.map(([text]) => text)).toEqual(warnings)
    expect(onboarding.openDesk).toHaveBeenCalledTimes(desks)
  })

  it("shows the entry card's title, subtitle and action in the rail", async () => {
    const card = { title: '大神入驻', subtitle: '查看申请进度与专属客服', trailing: '查看' }
    const { controller } = controllerWith({
      onboarding: { card: async () => card, decide: async () => ({ action: 'none' }), warn: vi.fn(), openDesk: vi.fn() },
    })
    await controller.loadEntries()
    const entry = controller.groups.value.flatMap((group) => group.entries).find((item) => item.key === 'onboarding')
    expect([entry.label, entry.hint, entry.trailing]).toEqual(['大神入驻', '查看申请进度与专属客服', { text: '查看' }])
  })
})
