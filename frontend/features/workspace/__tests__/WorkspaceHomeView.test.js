import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { toast } from '../../../app/ui/toast.js'
import { settle } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { imService } from '../../chat/index.js'
import WorkspaceHomeView from '../components/WorkspaceHomeView.vue'

const auth = vi.hoisted(() => ({ authRepository: { logout: null }, clearDesktopAttention: null }))
vi.mock('../../auth/index.js', () => auth)

afterEach(() => {
  unmountAll()
  storage.remove('user_info_cache')
  vi.restoreAllMocks()
})

describe('the workspace home view', () => {
  it.each([
    ['the nickname', '{"nickname":"  小七 ","username":"u7"}', '小七'],
    ['the user name without a nickname', '{"nickname":"","userName":"u7"}', 'u7'],
    ['the fixed name without a record', 'not json', '奎洛用户'],
  ])('shows %s', async (_, cached, name) => {
    storage.set('user_info_cache', cached)
    const { root } = mount(WorkspaceHomeView, { view: 'home' })
    await nextTick()
    expect(root.querySelector('[data-testid="workspace-home-name"]').textContent).toBe(name)
  })

  it.each([
    [true, 'success', '已退出登录'],
    [false, 'warning', '本地已退出，服务端会话注销失败'],
  ])('signs out after the question (server confirmed: %s)', async (confirmed, kind, text) => {
    const steps = []
    auth.clearDesktopAttention = async () => steps.push('attention')
    auth.authRepository.logout = async () => steps.push('server') && confirmed
    vi.spyOn(imService, 'logout').mockImplementation(async () => steps.push('chat'))
    const shown = vi.spyOn(toast, kind)
    const { root, events } = mount(WorkspaceHomeView, { view: 'home' })
    root.querySelector('[data-testid="workspace-home-sign-out"]').click()
    await nextTick()
    expect(root.querySelector('.danger-confirm-message').textContent).toBe('将退出当前账号并清除本机保存的当前登录信息。')
    expect(steps).toEqual([])
    root.querySelector('.danger-confirm-ok').click()
    await settle()
    expect(steps).toEqual(['attention', 'server', 'chat'])
    expect(events).toEqual([['logout']])
    expect(shown).toHaveBeenCalledWith(text)
  })
})
