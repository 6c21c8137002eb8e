import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { toast } from '../../../app/ui/toast.js'
import { installFakeShell, removeFakeShell, settle } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { desktopMessageAttentionService } from '../../notify/index.js'
import HomeView from '../components/HomeView.vue'
import { providerIdentityStore, staffCapabilitiesStore } from '../../../session/roles/roleStores.js'

const auth = vi.hoisted(() => ({ endSignIn: null }))
vi.mock('../../auth/index.js', () => auth)
// The roles as the server answers them, per test.
const server = vi.hoisted(() => ({ capabilities: { staff: false, roles: [], capabilities: [] }, provider: false, popup: null }))
vi.mock('../workspaceRepository.js', async (original) => ({
  ...(await original()),
  workspaceRepository: {
    announcementPopup: async () => server.popup,
  },
}))
vi.mock('../../../session/roles/roleRepository.js', async (original) => ({
  ...(await original()),
  roleRepository: {
    staffCapabilities: async () => server.capabilities,
    providerIdentity: async () => server.provider,
  },
}))

// The shell events the view listens to, by name, so a test can raise one as the shell would.
const shellEvents = vi.hoisted(() => new Map())
vi.mock('../../../app/bridge/index.js', async (original) => ({
  ...(await original()),
  listen: async (event, handler) => {
    shellEvents.set(event, handler)
    return () => shellEvents.delete(event)
  },
}))

const $ = (root, id) => root.querySelector(`[data-testid="${id}"]`)
// The "更多" menu's entries show once the menu is open.
async function fromMoreMenu(root, id) {
  $(root, 'workspace-nav-more').click()
  await nextTick()
  $(root, id).click()
  await nextTick()
}

beforeEach(() => {
  server.capabilities = { staff: false, roles: [], capabilities: [] }
  server.provider = false
  storage.set('im_user_id', 'u1')
})
afterEach(() => {
  unmountAll()
  staffCapabilitiesStore.reset()
  providerIdentityStore.reset()
  for (const key of ['user_info_cache', 'im_user_id', 'staff_capabilities_v1::u1', 'provider_identity_v1::u1']) storage.remove(key)
  vi.restoreAllMocks()
})

describe('the workspace home view', () => {
  it.each([
    ['the nickname', '{"nickname":"  小七 ","username":"u7"}', '小七'],
    ['the user name without a nickname', '{"nickname":"","userName":"u7"}', 'u7'],
    ['the fixed name without a record', 'not json', '奎洛用户'],
  ])('shows %s', async (_, cached, name) => {
    storage.set('user_info_cache', cached)
    const { root } = mount(HomeView, { view: 'home' })
    await nextTick()
    expect(root.querySelector('[data-testid="workspace-home-name"]').textContent).toBe(name)
  })

  // [where the focus is as the workspace comes up, where it is after]
  it.each([
    ['on the body, as after signing in', null, 'workspace-main'],
    ['held by something that took it first', 'elsewhere', 'elsewhere'],
  ])('puts the focus on the section when it was %s', async (_, before, after) => {
    const other = document.createElement('input')
    other.dataset.testid = 'elsewhere'
    document.body.append(other)
    if (before) other.focus()
    else document.activeElement?.blur()
    mount(HomeView, { view: 'home' })
    await nextTick()
    expect(document.activeElement.dataset.testid).toBe(after)
    other.remove()
  })

  it.each([
    ['the server confirmed', async () => true, 'success', '已退出登录'],
    ['the server refused', async () => false, 'warning', '本地已退出，服务端会话注销失败'],
    ['the server sign-out failing', async () => Promise.reject(new Error('offline')), 'warning', '本地已退出，服务端会话注销失败'],
  ])('signs out after the question (%s)', async (_, answer, kind, text) => {
    const ended = vi.fn(answer)
    auth.endSignIn = ended
    const shown = vi.spyOn(toast, kind)
    const { root, events } = mount(HomeView, { view: 'home' })
    await fromMoreMenu(root, 'workspace-home-sign-out')
    expect(root.querySelector('.danger-confirm-message').textContent).toBe('将退出当前账号并清除本机保存的当前登录信息。')
    expect(ended).not.toHaveBeenCalled()
    root.querySelector('.danger-confirm-ok').click()
    await settle()
    expect(ended).toHaveBeenCalledTimes(1)
    expect(events).toEqual([['logout']])
    expect(shown).toHaveBeenCalledWith(text)
  })
})

describe('the lock and account dialogs of the home view', () => {
  const entry = (id, nickname) => ({ id, accessToken: `at-${id}`, refreshToken: `rt-${id}`, userSig: `s-${id}`, imUserId: `im-${id}`, profile: { nickname } })
  const confirmQuestion = async () => {
    await nextTick()
    const message = document.querySelector('.danger-confirm-message').textContent
    document.querySelector('.danger-confirm-ok').click()
    await nextTick()
    return message
  }

  afterEach(() => ['account_directory_v1', 'active_user_id'].forEach((key) => storage.remove(key)))

  it('asks for a lock password and hands it with the hint to the root', async () => {
    const warned = vi.spyOn(toast, 'warning')
    const { root, events } = mount(HomeView, { view: 'home' })
    await fromMoreMenu(root, 'workspace-home-lock')
    $(root, 'workspace-lock-confirm').click()
    expect(warned).toHaveBeenCalledWith('请输入锁屏密码')
    const password = $(root, 'workspace-lock-password')
    password.value = ' 1234 '
    password.dispatchEvent(new Event('input'))
    const hint = $(root, 'workspace-lock-hint')
    hint.value = '生日'
    hint.dispatchEvent(new Event('input'))
    $(root, 'workspace-lock-confirm').click()
    await nextTick()
    expect(events).toEqual([['lock-screen', { password: ' 1234 ', hint: '生日' }]])
    await vi.waitFor(() => expect($(root, 'workspace-lock-dialog')).toBeNull())
  })

  it.each([
    ['the name before the nickname', { name: '七号', nickname: '小七', username: 'u7' }, '七号'],
    ['the nickname without a name', { name: ' ', nickname: '小七', username: 'u7' }, '小七'],
    ['the user name, then the account', { username: '', account: 'acc7', email: 'a@b.c' }, 'acc7'],
    ['the e-mail last', { email: 'a@b.c' }, 'a@b.c'],
  ])('names the user in the lock dialog as the lock screen does: %s', async (_, record, name) => {
    storage.set('user_info_cache', JSON.stringify(record))
    const { root } = mount(HomeView, { view: 'home' })
    await fromMoreMenu(root, 'workspace-home-lock')
    expect($(root, 'workspace-lock-dialog').querySelector('.dialog-card-subtitle').textContent).toBe(name)
  })

  it('lists the stored accounts with the active one marked, switches after asking, removes another, adds one', async () => {
    const success = vi.spyOn(toast, 'success')
    storage.set('active_user_id', '1')
    storage.set('account_directory_v1', JSON.stringify([entry('1', '小一'), entry('2', '小二'), entry('3', '')]))
    const { root, events } = mount(HomeView, { view: 'home' })
    await fromMoreMenu(root, 'workspace-home-accounts')
    expect($(root, 'workspace-account-1').textContent).toContain('当前')
    expect($(root, 'workspace-account-remove-1')).toBeNull()
    expect($(root, 'workspace-account-3').textContent).toContain('账号 3')

    $(root, 'workspace-account-remove-3').click()
    expect(await confirmQuestion()).toBe('移除后，“账号 3”需要重新登录才能再切换回来。')
    expect(success).toHaveBeenCalledWith('账号已移除')
    expect(JSON.parse(storage.get('account_directory_v1')).map((e) => e.id)).toEqual(['1', '2'])

    $(root, 'workspace-account-2').click()
    expect(await confirmQuestion()).toBe('确定切换到“小二”吗？')
    expect(events).toEqual([['switch-account', '2']])

    await fromMoreMenu(root, 'workspace-home-accounts')
    $(root, 'workspace-account-add').click()
    expect(await confirmQuestion()).toBe('将保留当前账号，并前往登录页添加另一个账号。')
    expect(events.at(-1)).toEqual(['add-account'])
  })

  it('says so when no account is stored', async () => {
    const { root } = mount(HomeView, { view: 'home' })
    await fromMoreMenu(root, 'workspace-home-accounts')
    expect($(root, 'workspace-account-empty').textContent).toContain('暂无可切换账号')
  })
})

describe('the workspace sections and navigation', () => {
  it('keeps the market and the community once visited, rebuilds the others, and shows role entries only with the role', async () => {
    const { root } = mount(HomeView, { view: 'home' })
    await settle()
    expect($(root, 'workspace-nav-order-workbench')).toBeNull()
    const market = $(root, 'workspace-section-masters')
    $(root, 'workspace-nav-chats').click()
    await nextTick()
    const chats = $(root, 'workspace-section-chats')
    expect(market.isConnected).toBe(true)
    $(root, 'workspace-nav-masters').click()
    await nextTick()
    expect([$(root, 'workspace-section-masters'), chats.isConnected]).toEqual([market, false])

    server.capabilities = { staff: true, roles: ['ORDER_SERVICE'], capabilities: [] }
    server.provider = true
    document.dispatchEvent(new Event('visibilitychange'))
    await staffCapabilitiesStore.refresh({ force: true })
    await providerIdentityStore.refresh({ force: true })
    await nextTick()
    expect([$(root, 'workspace-nav-order-workbench')?.dataset.tip, $(root, 'workspace-nav-provider-desk') !== null]).toEqual(['订单客服工作台', true])
  })

  it('answers the open events: a detail sheet stack, the order workbench by grant, a chat', async () => {
    const { root } = mount(HomeView, { view: 'home' })
    await settle()
    window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail: { kind: 'order', orderId: '1' } }))
    window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail: { kind: 'quote', quoteId: 'q' } }))
    await nextTick()
    await nextTick()
    expect([$(root, 'detail-sheet-title').textContent, $(root, 'detail-sheet-back') !== null]).toEqual(['报价详情', true])
    window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail: { kind: 'order', orderId: '1' } }))
    await nextTick()
    expect([$(root, 'detail-sheet-title').textContent, $(root, 'detail-sheet-back')]).toEqual(['订单详情', null])
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await vi.waitFor(() => expect($(root, 'detail-sheet-host')).toBeNull())

    window.dispatchEvent(new CustomEvent('zq:open-workbench-order', { detail: { orderId: '8' } }))
    await vi.waitFor(() => expect($(root, 'workspace-section-order-workbench')).not.toBeNull())
    expect($(root, 'workspace-main').dataset.section).toBe('order-workbench')
    window.dispatchEvent(new CustomEvent('zq:open-c2c', { detail: 'u2' }))
    await nextTick()
    expect($(root, 'workspace-main').dataset.section).toBe('chats')
  })

  it('opens the conversation of a row chosen in the attention popup and dismisses its item', async () => {
    const dismissed = vi.spyOn(desktopMessageAttentionService, 'dismissMessageAttention').mockImplementation(() => {})
    const { root } = mount(HomeView, { view: 'home' })
    await settle()
    const raise = (payload) => shellEvents.get('zq:open-notify-conversation')({ event: 'zq:open-notify-conversation', payload })
    raise({ conversationId: '', targetType: 'conversation' })
    await nextTick()
    expect([$(root, 'workspace-main').dataset.section, dismissed.mock.calls]).toEqual(['masters', []])
    raise({ conversationId: 'C2Cu1', targetType: 'conversation', targetValue: 'C2Cu1' })
    await nextTick()
    expect([$(root, 'workspace-main').dataset.section, dismissed.mock.calls]).toEqual(['chats', [['C2Cu1']]])
    unmountAll()
    expect(shellEvents.has('zq:open-notify-conversation')).toBe(false)
  })

  it('draws the profile card cover from the name, and no outside address', async () => {
    storage.set('user_info_cache', JSON.stringify({ nickname: '小七', username: 'u7', sex: '1', province: '未知', bio: '' }))
    const { root } = mount(HomeView, { view: 'home' })
    $(root, 'workspace-avatar').click()
    await nextTick()
    const card = $(root, 'workspace-profile-card')
    expect(card.textContent).toContain('ID: u7')
    expect(card.textContent).toContain('这家伙很懒，什么都没留下')
    expect(card.textContent).not.toContain('未知')
    expect($(root, 'workspace-profile-cover').style.backgroundImage).toContain('linear-gradient')
    expect(card.querySelector('img')).toBeNull()
    document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    await nextTick()
    expect($(root, 'workspace-profile-card')).toBeNull()
  })
})

describe('the entries that open windows', () => {
  let shell
  beforeEach(() => {
    shell = installFakeShell({ handlers: { 'plugin:window|get_all_windows': () => ['main'] } })
  })
  afterEach(() => removeFakeShell())

  // The presses a user makes, and the one window they must open.
  it.each([
    ['设置 in 更多', ['workspace-nav-more', 'workspace-more-settings'], 'modal-settings'],
    ['关于 in 更多', ['workspace-nav-more', 'workspace-more-about'], 'modal-about'],
    ['编辑资料 on the profile card', ['workspace-avatar', 'workspace-profile-edit'], 'modal-profile-edit'],
    ['the avatar on the profile card', ['workspace-avatar', 'workspace-profile-avatar'], 'modal-avatar-picker'],
  ])('opens its own window from %s', async (_, presses, label) => {
    const { root } = mount(HomeView, { view: 'home' })
    for (const id of presses) {
      $(root, id).click()
      await nextTick()
    }
    await vi.waitFor(() => expect(shell.of('plugin:webview|create_webview_window').map((request) => request.args.options.label)).toEqual([label]))
  })
})
