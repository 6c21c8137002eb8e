import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import { storage } from '../../../app/storage.js'
import { toast } from '../../../app/ui/toast.js'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import LockScreenHost from '../components/LockScreenHost.vue'

const auth = vi.hoisted(() => ({ endSignIn: null }))
vi.mock('../../auth/index.js', () => auth)
// The real digest at its full cost is the password tests' business.
vi.mock('../lockPassword.js', async (original) => {
  const real = await original()
  return { ...real, createLockPasswordRecord: (password) => real.createLockPasswordRecord(password, { iterations: 1000 }) }
})

const LOCK_KEYS = ['lock_screen_enabled', 'lock_screen_password', 'lock_screen_hint', 'user_info_cache']

afterEach(() => {
  unmountAll()
  removeFakeShell()
  LOCK_KEYS.forEach((key) => storage.remove(key))
  vi.restoreAllMocks()
})

function fakeRoot(view = 'home') {
  const listeners = new Map()
  const steps = []
  const root = reactive({
    view,
    onViewEvent: (event, handler) => {
      listeners.set(event, handler)
      return () => listeners.delete(event)
    },
    showLoginView: vi.fn(async (minimumMs) => {
      steps.push(['login', minimumMs, storage.get('lock_screen_enabled')])
      root.view = 'login'
    }),
  })
  return { root, steps, raise: (event, payload) => listeners.get(event)(payload) }
}

const overlay = () => document.querySelector('[data-testid="lock-overlay"]')

describe('the lock screen layer', () => {
  it('locks on the workspace request, hides the other windows, announces it, and shows the cached name', async () => {
    const shell = installFakeShell({ label: 'main', handlers: { 'plugin:window|get_all_windows': () => ['main', 'modal-settings'] } })
    storage.set('user_info_cache', JSON.stringify({ nickname: '小七' }))
    const announced = vi.fn()
    window.addEventListener('zq:lock-state-changed', announced)
    const { root, raise } = fakeRoot()
    mount(LockScreenHost, { root })
    expect(overlay()).toBeNull()
    await raise('lock-screen', { password: ' 1234 ', hint: '' })
    await nextTick()
    expect(overlay()).not.toBeNull()
    expect(storage.get('lock_screen_enabled')).toBe('1')
    expect(shell.of('plugin:window|hide').map((r) => r.args.label)).toEqual(['modal-settings'])
    expect(shell.of('plugin:event|emit').map((r) => r.args)).toEqual([{ event: 'zq:lock-state-changed', payload: { locked: true } }])
    expect(announced.mock.calls[0][0].detail).toEqual({ locked: true })
    overlay().querySelector('[data-testid="lock-wallpaper"]').click()
    await vi.waitFor(() => expect(document.querySelector('.lock-name').textContent).toBe('小七'))
    window.removeEventListener('zq:lock-state-changed', announced)
  })

  it('comes back locked over the workspace only, and greets the user after the right password', async () => {
    installFakeShell({ label: 'main' })
    const { createLockPasswordRecord } = await import('../lockPassword.js')
    storage.set('lock_screen_enabled', '1')
    storage.set('lock_screen_password', await createLockPasswordRecord('1234'))
    const welcomed = vi.spyOn(toast, 'success')
    const { root } = fakeRoot('login')
    mount(LockScreenHost, { root })
    expect(overlay()).toBeNull()
    root.view = 'home'
    await nextTick()
    overlay().querySelector('[data-testid="lock-wallpaper"]').click()
    const input = await vi.waitFor(() => document.getElementById('lock-password-input') ?? Promise.reject(new Error('no field')))
    input.value = '1234'
    input.dispatchEvent(new Event('input'))
    document.querySelector('[data-testid="lock-enter"]').click()
    await vi.waitFor(() => expect(overlay()).toBeNull())
    expect(storage.get('lock_screen_enabled')).toBe('0')
    expect(welcomed).toHaveBeenCalledWith('欢迎回来')
  })

  it('signs out from the lock: the sign-in ends first, then the sign-in view, unlocked', async () => {
    installFakeShell({ label: 'main' })
    const steps = []
    auth.endSignIn = vi.fn(async () => steps.push(['end', storage.get('lock_screen_enabled')]))
    const { root, raise, steps: rootSteps } = fakeRoot()
    mount(LockScreenHost, { root })
    await raise('lock-screen', { password: 'x' })
    await nextTick()
    document.querySelector('[data-testid="lock-wallpaper"]').click()
    await vi.waitFor(() => document.querySelector('[data-testid="lock-logout"]').click())
    await vi.waitFor(() => expect(storage.get('lock_screen_enabled')).toBe('0'))
    expect(steps).toEqual([['end', '1']])
    expect(rootSteps).toEqual([['login', 300, '1']])
    expect(overlay()).toBeNull()
  })
})
