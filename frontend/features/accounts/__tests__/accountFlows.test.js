// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { createAccountFlows } from '../accountFlows.js'

// The root's controls as the flows see them, recording what the window goes through.
function fakeRoot() {
  const steps = []
  const root = {
    view: 'home',
    switching: false,
    viewProps: {},
    showSplash: (hint) => steps.push(['splash', hint]),
    setSwitching: (on) => {
      root.switching = on
      steps.push(['switching', on])
    },
    setViewProps: (view, props) => (root.viewProps[view] = props),
    showLoginView: vi.fn(async (minimumMs) => {
      root.view = 'login'
      steps.push(['login', minimumMs])
    }),
    finishToView: vi.fn(async (view, startedAt, minimumMs) => {
      root.view = view
      steps.push(['finish', view, startedAt, minimumMs])
    }),
  }
  return { root, steps }
}

function flowsWith(outcome, { active = '1' } = {}) {
  const { root, steps } = fakeRoot()
  const toast = { success: vi.fn(), error: vi.fn() }
  const deps = {
    storage: { get: (key) => (key === 'active_user_id' ? active : null) },
    switchToStoredAccount: vi.fn(async () => outcome),
    prepareAdditionalLogin: vi.fn(async () => steps.push(['prepared'])),
    clearDesktopAttention: vi.fn(async () => steps.push(['attention'])),
    toast,
    now: () => 1000,
  }
  return { root, steps, toast, deps, flows: createAccountFlows(root, deps) }
}

describe('the switch flow', () => {
  it('switches behind the splash, without the workspace, and finishes to it in at least 300 ms', async () => {
    const { flows, steps, toast, deps } = flowsWith({ status: 'switched' })
    await flows.switchAccount('2')
    expect(deps.switchToStoredAccount).toHaveBeenCalledWith('2')
    expect(steps).toEqual([['switching', true], ['splash', '正在切换账号...'], ['attention'], ['finish', 'home', 1000, 300], ['switching', false]])
    expect(toast.success).toHaveBeenCalledWith('账号切换成功')
  })

  it.each([
    ['restored', 'error', ['finish', 'home', 1000, 300]],
    ['login', 'error', ['login', 300]],
  ])('%s: toasts the message and ends where it should', async (status, kind, last) => {
    const { flows, steps, toast } = flowsWith({ status, message: '聊天服务登录失败，请重新登录' })
    await flows.switchAccount('2')
    expect(toast[kind]).toHaveBeenCalledWith('聊天服务登录失败，请重新登录')
    expect(toast.success).not.toHaveBeenCalled()
    expect(steps.at(-2)).toEqual(last)
  })

  it('runs one switch at a time and shows the workspace again after a failing switch', async () => {
    const { flows, root, deps } = flowsWith({ status: 'switched' })
    let release
    deps.switchToStoredAccount.mockImplementationOnce(() => new Promise((resolve) => (release = resolve)))
    const first = flows.switchAccount('2')
    await vi.waitFor(() => expect(release).toBeDefined())
    await flows.switchAccount('3')
    expect(deps.switchToStoredAccount).toHaveBeenCalledTimes(1)
    release({ status: 'switched' })
    await first
    deps.switchToStoredAccount.mockRejectedValueOnce(new Error('boom'))
    await expect(flows.switchAccount('2')).rejects.toThrow('boom')
    expect(root.switching).toBe(false)
  })
})

describe('adding an account', () => {
  it('puts the active account aside, tells the sign-in view, and greets the new sign-in once', async () => {
    const { flows, root, steps, toast } = flowsWith({ status: 'switched' })
    await flows.addAccount()
    expect(steps).toEqual([['switching', true], ['attention'], ['prepared'], ['login', 300], ['switching', false]])
    expect(root.viewProps.login).toEqual({ addAccount: true })
    flows.onSignedIn()
    expect(toast.success).toHaveBeenCalledWith('账号添加成功')
    expect(root.viewProps.login).toBeUndefined()
    flows.onSignedIn()
    expect(toast.success).toHaveBeenCalledTimes(1)
  })

  it('cancels back to the account put aside, with no previous account to fall back to', async () => {
    const { flows, root, steps, deps } = flowsWith({ status: 'switched' })
    await flows.addAccount()
    steps.length = 0
    await flows.cancelAddAccount()
    expect(deps.switchToStoredAccount).toHaveBeenCalledWith('1', '')
    expect(steps).toEqual([['switching', true], ['splash', '正在返回当前账号...'], ['attention'], ['finish', 'home', 1000, 300], ['switching', false]])
    expect(root.viewProps.login).toBeUndefined()
    // Taken and forgotten: a second cancel does nothing.
    await flows.cancelAddAccount()
    expect(deps.switchToStoredAccount).toHaveBeenCalledTimes(1)
  })

  it('stays on the sign-in view with the error when the account put aside cannot come back', async () => {
    const { flows, root, toast } = flowsWith({ status: 'login', message: '登录状态已失效' })
    await flows.addAccount()
    await flows.cancelAddAccount()
    expect(toast.error).toHaveBeenCalledWith('登录状态已失效')
    expect(root.view).toBe('login')
    expect(root.showLoginView).toHaveBeenCalledTimes(2)
    expect(root.viewProps.login).toBeUndefined()
  })
})
