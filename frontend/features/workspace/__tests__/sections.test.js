// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope, reactive } from 'vue'
import { storage } from '../../../app/storage.js'
import { CONTACTS_REFRESH_DELAY_MS, useWorkspaceSections } from '../composables/useWorkspaceSections.js'
import { PLACEHOLDER_NOTE, RoleWarning, gateSection, placeholderFrame } from '../sections.js'
import { createStaffCapabilitiesStore } from '../../../session/roles/roleStores.js'

const NONE = { isOrderService: false, isHr: false, isProvider: false, hallPinned: false }
const ORDER = { ...NONE, isOrderService: true }
const HR = { ...NONE, isHr: true }
const PROVIDER = { ...NONE, isProvider: true }
const PINNED = { ...PROVIDER, hallPinned: true }
const NO_GRANTS = { order: false, desk: false }

describe('the role gate', () => {
  // [case, { section, previous, roles, previousRoles, grants, resetting }, expected section, warning, grants after]
  it.each([
    ['order staff stay on the workbench', { section: 'order-workbench', roles: ORDER }, 'order-workbench', null, NO_GRANTS],
    ['no role and no grant: to chats, quietly', { section: 'order-workbench', previous: 'masters', roles: NONE }, 'chats', null, NO_GRANTS],
    [
      'a temporary grant lets a non-staff user in',
      { section: 'order-workbench', previous: 'masters', roles: NONE, grants: { order: true, desk: false } },
      'order-workbench',
      null,
      { order: true, desk: false },
    ],
    [
      'gaining the role ends the grant',
      { section: 'order-workbench', roles: ORDER, previousRoles: NONE, grants: { order: true, desk: false } },
      'order-workbench',
      null,
      NO_GRANTS,
    ],
    [
      'leaving the workbench ends the grant',
      { section: 'chats', previous: 'order-workbench', roles: NONE, grants: { order: true, desk: false } },
      'chats',
      null,
      NO_GRANTS,
    ],
    ['order role lost on the workbench: warned', { section: 'order-workbench', roles: NONE, previousRoles: ORDER }, 'chats', RoleWarning.orderLost, NO_GRANTS],
    [
      'order role lost during an account reset: not warned',
      { section: 'order-workbench', roles: NONE, previousRoles: ORDER, resetting: true },
      'chats',
      null,
      NO_GRANTS,
    ],
    ['HR role lost on the HR workbench: warned', { section: 'hr-workbench', roles: NONE, previousRoles: HR }, 'chats', RoleWarning.hrLost, NO_GRANTS],
    ['HR role lost elsewhere: nothing moves', { section: 'masters', roles: NONE, previousRoles: HR }, 'masters', null, NO_GRANTS],
    [
      'an order grant does not open the HR workbench',
      { section: 'hr-workbench', previous: 'masters', roles: NONE, grants: { order: true, desk: false } },
      'chats',
      null,
      { order: true, desk: false },
    ],
    ['a non-provider on the desk goes to me', { section: 'provider-desk', previous: 'masters', roles: NONE }, 'me', null, NO_GRANTS],
    [
      'a pending grant keeps the desk',
      { section: 'provider-desk', roles: NONE, grants: { order: false, desk: true } },
      'provider-desk',
      null,
      { order: false, desk: true },
    ],
    [
      'leaving the desk ends the pending grant',
      { section: 'me', previous: 'provider-desk', roles: NONE, grants: { order: false, desk: true } },
      'me',
      null,
      NO_GRANTS,
    ],
    [
      'a pending desk grant does not open the hall',
      { section: 'provider-hall', previous: 'masters', roles: { ...NONE, hallPinned: true }, grants: { order: false, desk: true } },
      'me',
      null,
      { order: false, desk: true },
    ],
    ['the pinned hall of a provider', { section: 'provider-hall', roles: PINNED }, 'provider-hall', null, NO_GRANTS],
    ['unpinning on the hall goes to the desk', { section: 'provider-hall', roles: PROVIDER, previousRoles: PINNED }, 'provider-desk', null, NO_GRANTS],
    ['identity lost on the hall goes to me', { section: 'provider-hall', roles: { ...NONE, hallPinned: true }, previousRoles: PINNED }, 'me', null, NO_GRANTS],
  ])('%s', (_, input, section, warning, grants) => {
    expect(gateSection({ grants: NO_GRANTS, ...input })).toEqual({ section, warning, grants })
  })
})

// The section state over role stores the test steers.
function setup({ staffRoles = {}, isProvider = false, blocks } = {}) {
  const staff = reactive({
    isOrderService: false,
    isHr: false,
    ...staffRoles,
    refresh: vi.fn(async () => {}),
    revokeRole: vi.fn((role) => {
      if (role === 'ORDER_SERVICE') staff.isOrderService = false
    }),
  })
  const provider = reactive({ isProvider, refresh: vi.fn(async () => {}) })
  const notify = { warning: vi.fn(), error: vi.fn() }
  const raise = vi.fn()
  const openSettings = vi.fn()
  const scope = effectScope()
  const shell = scope.run(() => useWorkspaceSections({ staff, provider, store: storage, notify, openSettings, blocks, raise, now: () => 42 }))
  scopes.push(scope)
  return { shell, staff, provider, notify, raise, openSettings }
}
const scopes = []
afterEach(() => {
  scopes.splice(0).forEach((scope) => scope.stop())
  storage.remove('sidebar_provider_hall_pinned')
  storage.remove('im_user_id')
})

describe('the workspace sections', () => {
  it('opens settings without leaving the section, and asks the contacts for a refresh', () => {
    const { shell, openSettings, raise } = setup()
    shell.switchTab('settings')
    expect([openSettings.mock.calls.length, shell.section.value]).toEqual([1, 'masters'])
    const changed = vi.fn()
    shell.switchTab('contacts', { onChange: changed })
    shell.switchTab('contacts', { onChange: changed })
    expect(changed).toHaveBeenCalledTimes(1)
    expect(raise).toHaveBeenCalledWith('zq:contact-refresh-requested', { scopes: ['friends', 'blocks', 'groups'], delay: CONTACTS_REFRESH_DELAY_MS })
  })

  it('grants a non-staff user the order workbench for one visit, after asking the server again', async () => {
    const { shell, staff } = setup()
    await shell.openWorkbenchOrder({ orderId: 9 })
    expect(staff.refresh).toHaveBeenCalledWith({ force: true })
    expect([shell.section.value, shell.requests['order-workbench']]).toEqual(['order-workbench', { orderId: '9', token: 42 }])
    expect(shell.visited.has('order-workbench')).toBe(true)
    shell.switchTab('chats')
    expect(shell.grants.order).toBe(false)
    // No way back without the event: the gate sends the user to chats.
    shell.switchTab('order-workbench')
    expect(shell.section.value).toBe('chats')
  })

  it.each([
    ['under a temporary grant: the grant ends, no warning', {}, 0],
    ['of a staff member: the 4-second warning', { isOrderService: true }, 1],
  ])('leaves the order workbench when the server withdraws the role %s', async (_, staffRoles, warnings) => {
    const { shell, staff, notify } = setup({ staffRoles })
    await shell.openWorkbenchOrder({ orderId: '9' })
    expect(shell.section.value).toBe('order-workbench')
    shell.withdrawRole('ORDER_SERVICE')
    expect(staff.revokeRole).toHaveBeenCalledWith('ORDER_SERVICE')
    expect([shell.section.value, shell.grants.order, notify.warning.mock.calls.length]).toEqual(['chats', false, warnings])
    if (warnings) expect(notify.warning).toHaveBeenCalledWith('订单客服权限已停用，已退出订单工作台', { durationMs: 4000 })
  })

  it('refuses the HR workbench and the desk with their warnings, and lets a pending provider in', async () => {
    const { shell, notify, provider } = setup()
    await shell.openHrWorkbench({ applicationId: 1 })
    await shell.openProviderDesk({ tab: 'orders' })
    expect(notify.warning.mock.calls).toEqual([['当前账号没有人事工作台权限'], ['当前账号还不是大神，暂无接单功能']])
    expect(shell.section.value).toBe('masters')
    await shell.openProviderDesk({ tab: 'orders', identityPending: true })
    await shell.openProviderDesk({ tab: 'orders', identityPending: true })
    expect(provider.refresh).toHaveBeenCalledTimes(3)
    expect([shell.section.value, shell.requests['provider-desk']]).toEqual(['provider-desk', { tab: 'orders', identityPending: true, token: 2 }])
  })

  it('moves off the HR workbench with the 4-second warning when the role goes, and only hides the entry elsewhere', async () => {
    const { shell, staff, notify } = setup({ staffRoles: { isHr: true } })
    await shell.openHrWorkbench()
    staff.isHr = false
    expect(shell.section.value).toBe('chats')
    expect(notify.warning).toHaveBeenCalledWith('人事权限已停用，已退出人事工作台', { durationMs: 4000 })
    staff.isHr = true
    staff.isOrderService = true
    shell.switchTab('masters')
    staff.isHr = false
    expect([shell.section.value, notify.warning.mock.calls.length]).toEqual(['masters', 1])
  })

  it('returns to the first section on a reset without warning', async () => {
    const { shell, staff, notify } = setup({ staffRoles: { isOrderService: true } })
    await shell.openWorkbenchOrder({ orderId: '1' })
    shell.reset(() => (staff.isOrderService = false))
    expect([shell.section.value, notify.warning.mock.calls.length, Object.keys(shell.requests)]).toEqual(['masters', 0, []])
  })

  it('keeps the mini programs shut while youth mode blocks them, from the navigation and from a request', () => {
    let restricted = true
    const blocks = vi.fn(() => restricted)
    const { shell } = setup({ blocks })
    shell.switchTab('mini-programs')
    shell.openMiniProgram({ item: { id: 'm1' } })
    expect([shell.section.value, blocks.mock.calls]).toEqual(['masters', [['打开小程序'], ['打开小程序']]])
    restricted = false
    shell.openMiniProgram({ item: { id: 'm1' } })
    expect([shell.section.value, shell.requests['mini-programs'].item]).toEqual(['mini-programs', { id: 'm1' }])
  })

  it('answers a moment author with the profile card on the right, and a section search with its scope', () => {
    const { shell, raise } = setup()
    const anchorEl = {}
    shell.openCommunityUserProfile({ userId: ' u7 ', anchorEl })
    shell.openCommunityUserProfile({ userId: '  ', anchorEl })
    shell.openCommunityUserProfile(null)
    shell.openSearch('community')
    shell.openSearch(undefined)
    expect(raise.mock.calls).toEqual([
      ['zq:open-user-profile', { userId: 'u7', anchorEl, preferredPlacement: 'right' }],
      ['zq:open-global-search', { scope: 'community' }],
      ['zq:open-global-search', { scope: 'all' }],
    ])
  })

  it('reports a chat it cannot open', () => {
    const { shell, notify } = setup()
    shell.openChat({})
    expect(notify.error).toHaveBeenCalledWith('打开会话失败')
    shell.openChat({ userID: 'u2' })
    expect([shell.section.value, shell.requests.chats.userID]).toEqual(['chats', 'u2'])
    shell.openChat({ conversationId: 'GROUPg1', messageId: 'm9', keyword: '上分' })
    expect(shell.requests.chats).toEqual({ conversationId: 'GROUPg1', messageId: 'm9', keyword: '上分', token: 42 })
  })

  it.each([
    [{ conversationId: 'GROUPg1', targetType: 'conversation', targetValue: 'GROUPg1' }, 'chats', { conversationId: 'GROUPg1' }],
    [{ conversationId: 'C2Cu2' }, 'chats', { conversationId: 'C2Cu2' }],
    [{ conversationId: 'platform', targetType: 'platform-notice', targetValue: 'platform' }, 'chats', { systemEntry: 'platform' }],
    [{ conversationId: 'x', targetType: 'contact-panel', targetValue: 'blacklist' }, 'contacts', { panel: 'blacklist' }],
    [{ conversationId: 'x', targetType: 'contact-panel', targetValue: 'anything' }, 'contacts', { panel: 'follows' }],
  ])('opens the target of a message popup row %j', (detail, section, request) => {
    const { shell } = setup()
    shell.openNotifyTarget(detail)
    expect(shell.section.value).toBe(section)
    expect(shell.requests[section]).toEqual({ ...request, token: 42 })
  })

  it('opens the provider order hall for a hall notice, and nothing for a row without a conversation', () => {
    const { shell } = setup({ isProvider: true })
    shell.openNotifyTarget({ conversationId: 'p', targetType: 'platform-notice', targetValue: 'provider-hall' })
    expect(shell.requests['provider-hall']).toEqual({ token: 42 })
    const other = setup()
    other.shell.openNotifyTarget({ targetType: 'conversation' })
    other.shell.openNotifyTarget(null)
    expect(other.shell.section.value).toBe('masters')
  })

  it('takes a role loss from a refresh that raced a section switch, and drops the answer meant for an older account', async () => {
    storage.set('im_user_id', 'u1')
    const answers = []
    const repository = { staffCapabilities: () => new Promise((resolve) => answers.push(resolve)) }
    const staff = createStaffCapabilitiesStore({ repository, store: storage })
    const provider = reactive({ isProvider: false, refresh: vi.fn(async () => {}) })
    const notify = { warning: vi.fn(), error: vi.fn() }
    const scope = effectScope()
    scopes.push(scope)
    const shell = scope.run(() => useWorkspaceSections({ staff, provider, store: storage, notify, openSettings: () => {}, raise: () => {} }))

    const first = staff.refresh({ force: true })
    await vi.waitFor(() => expect(answers).toHaveLength(1))
    answers[0]({ staff: true, roles: ['HR_SERVICE'], capabilities: [] })
    await first
    await shell.openHrWorkbench()
    // A visibility refresh goes out; the user leaves and comes back before it answers.
    const second = staff.refresh({ force: true })
    await vi.waitFor(() => expect(answers).toHaveLength(2))
    shell.switchTab('chats')
    await shell.openHrWorkbench()
    answers[1]({ staff: false, roles: [], capabilities: [] })
    await second
    expect(shell.section.value).toBe('chats')
    expect(notify.warning).toHaveBeenCalledWith(RoleWarning.hrLost, { durationMs: 4000 })

    // u2 signs in while u1's answer is on its way: u2 never gets u1's role.
    const third = staff.refresh({ force: true })
    await vi.waitFor(() => expect(answers).toHaveLength(3))
    storage.set('im_user_id', 'u2')
    answers[2]({ staff: true, roles: ['HR_SERVICE'], capabilities: [] })
    await third
    expect(staff.isHr).toBe(false)
    expect(JSON.parse(storage.get('staff_capabilities_v1::u1')).roles).toEqual(['HR_SERVICE'])
    storage.remove('staff_capabilities_v1::u1')
  })
})

describe('the placeholder pane', () => {
  it.each([
    ['contacts', '通讯录'],
    ['favorites', '收藏'],
    ['mini-programs', '功能面板'],
    ['unknown', '功能面板'],
  ])('titles %s "%s"', (section, title) => {
    expect(placeholderFrame(section)).toEqual({ title, text: PLACEHOLDER_NOTE })
  })
})
