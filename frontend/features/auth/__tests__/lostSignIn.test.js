import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import { IM_KICKED_EVENT, UNAUTHORIZED_EVENT, raisePageEvent } from '../../../app/events.js'
import { mount, unmountAll } from '../../../test/mount.js'
import LostSignInDialog from '../components/LostSignInDialog.vue'
import { LOST_SIGN_IN_TEXTS, RELOGIN_MIN_MS, createLostSignIn } from '../lostSignIn.js'

function fakeRoot(view = 'home', started = true) {
  return reactive({ view, started, setHint: vi.fn(), showLoginView: vi.fn(async () => {}) })
}

const kicked = (reason) => ({ detail: reason === undefined ? undefined : { reason } })

afterEach(unmountAll)

describe('the lost sign-in', () => {
  it('shows one mask with the latest kick-out reason, the fixed text when there is none', () => {
    const { state, onImKicked } = createLostSignIn({ root: fakeRoot(), endSignIn: vi.fn() })
    onImKicked(kicked(' 第一次 '))
    onImKicked(kicked('第二次'))
    expect(state).toMatchObject({ visible: true, message: '第二次' })
    onImKicked(kicked('   '))
    expect(state.message).toBe(LOST_SIGN_IN_TEXTS.kicked)
  })

  it.each([
    ['the sign-in view', fakeRoot('login'), false],
    ['the forgot-password view', fakeRoot('forgot-password'), false],
    ['a gate still running', fakeRoot('home', false), false],
    ['an account switch', Object.assign(fakeRoot('home'), { switching: true }), false],
    ['the workspace', fakeRoot('home'), true],
  ])('takes "zq:unauthorized" in %s: %s', (_, root, shown) => {
    const { state, onUnauthorized } = createLostSignIn({ root, endSignIn: vi.fn() })
    onUnauthorized()
    expect(state.visible).toBe(shown)
    if (shown) expect(state.message).toBe(LOST_SIGN_IN_TEXTS.unauthorized)
  })

  it('keeps the kick-out reason when the request layer reports afterwards', () => {
    const { state, onImKicked, onUnauthorized } = createLostSignIn({ root: fakeRoot(), endSignIn: vi.fn() })
    onImKicked(kicked('另一台设备'))
    onUnauthorized()
    expect(state.message).toBe('另一台设备')
  })

  it('signs in again once: ends the sign-in, then the sign-in view after at least 320 ms', async () => {
    const root = fakeRoot()
    let finish
    const endSignIn = vi.fn(() => new Promise((resolve) => (finish = resolve)))
    const { state, onImKicked, onUnauthorized, relogin } = createLostSignIn({ root, endSignIn })
    onImKicked(kicked())
    const first = relogin()
    expect(state).toMatchObject({ visible: false, signingOut: true })
    expect(root.setHint).toHaveBeenCalledWith(LOST_SIGN_IN_TEXTS.returning)
    relogin()
    onUnauthorized()
    expect(state.visible).toBe(false)
    finish()
    await first
    expect(endSignIn).toHaveBeenCalledTimes(1)
    expect(root.showLoginView).toHaveBeenCalledWith(RELOGIN_MIN_MS)
    expect(state.signingOut).toBe(false)
  })

  it('returns to the sign-in view even when ending the sign-in fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const root = fakeRoot()
    const { relogin, state } = createLostSignIn({ root, endSignIn: vi.fn(async () => Promise.reject(new Error('offline'))) })
    await relogin()
    expect(root.showLoginView).toHaveBeenCalledTimes(1)
    expect(state.signingOut).toBe(false)
    vi.restoreAllMocks()
  })
})

describe('LostSignInDialog', () => {
  it('turns two kick-outs into one mask with the second reason, and ignores "zq:unauthorized" outside the workspace', async () => {
    const root = fakeRoot('login')
    const { root: element } = mount(LostSignInDialog, { root })
    raisePageEvent(UNAUTHORIZED_EVENT)
    await nextTick()
    expect(element.querySelector('.im-kicked-mask')).toBeNull()

    raisePageEvent(IM_KICKED_EVENT, { reason: '你的账号已在其他设备登录' })
    raisePageEvent(IM_KICKED_EVENT, { reason: '登录凭据已过期且无法刷新，请重新登录' })
    await nextTick()
    const masks = element.querySelectorAll('.im-kicked-mask')
    expect(masks).toHaveLength(1)
    expect(masks[0].querySelector('h2').textContent).toBe('需要重新登录')
    expect(masks[0].querySelector('.im-kicked-message').textContent).toBe('登录凭据已过期且无法刷新，请重新登录')
    expect(masks[0].querySelector('button').textContent).toBe('重新登录')
    await nextTick()
    expect(document.activeElement).toBe(masks[0].querySelector('button'))
  })
})
