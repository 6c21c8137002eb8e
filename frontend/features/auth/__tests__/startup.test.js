import { afterEach, describe, expect, it, vi } from 'vitest'
import { SESSION_INVALIDATED_EVENT } from '../../../app/events.js'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { imService } from '../../../session/chat/imService.js'
import { endSignIn, prepareLoginView } from '../startup.js'

const authRepository = vi.hoisted(() => ({ logout: null, getRegisterConfig: null, getCodeImg: null }))
vi.mock('../authRepository.js', () => ({ authRepository }))

afterEach(() => {
  removeFakeShell()
  vi.restoreAllMocks()
})

describe('ending a sign-in', () => {
  it('tells the page once, first, clears the desktop attention, then signs out of the server and the chat', async () => {
    const order = []
    const shell = installFakeShell({
      handlers: { 'plugin:window|get_all_windows': () => ['main', 'message-attention-popup'] },
    })
    const onInvalidated = () => order.push('invalidated')
    window.addEventListener(SESSION_INVALIDATED_EVENT, onInvalidated)
    authRepository.logout = async () => order.push('server') && true
    vi.spyOn(imService, 'logout').mockImplementation(async () => order.push('chat'))
    // The server's confirmation is the caller's toast.
    expect(await endSignIn()).toBe(true)
    window.removeEventListener(SESSION_INVALIDATED_EVENT, onInvalidated)
    expect(order).toEqual(['invalidated', 'server', 'chat'])
    expect(shell.of('set_main_tray_unread_count')[0].args).toEqual({ count: 0 })
    expect(shell.of('set_main_tray_icon_visible')[0].args).toEqual({ visible: true })
    expect(shell.of('plugin:window|hide').map((r) => r.args.label)).toEqual(['message-attention-popup'])
  })

  it('signs out of the chat even when the server sign-out fails, and clears the attention whatever fails', async () => {
    const shell = installFakeShell({ handlers: { set_main_tray_unread_count: () => Promise.reject(new Error('no tray')) } })
    authRepository.logout = async () => Promise.reject(new Error('offline'))
    const chatLogout = vi.spyOn(imService, 'logout').mockResolvedValue()
    await expect(endSignIn()).rejects.toThrow('offline')
    expect(chatLogout).toHaveBeenCalledTimes(1)
    expect(shell.of('set_main_tray_icon_visible')).toHaveLength(1)
  })
})

describe("the sign-in view's start data", () => {
  it.each([
    [
      'both loaded',
      async () => ({ registerUser: true }),
      async () => ({ uuid: 'u1' }),
      { initialRegisterConfig: { registerUser: true }, initialCaptcha: { uuid: 'u1' } },
    ],
    [
      'the captcha failing',
      async () => ({ registerUser: true }),
      async () => Promise.reject(new Error('x')),
      { initialRegisterConfig: null, initialCaptcha: null },
    ],
  ])('%s', async (_, getRegisterConfig, getCodeImg, expected) => {
    const register = vi.fn(getRegisterConfig)
    Object.assign(authRepository, { getRegisterConfig: register, getCodeImg })
    expect(await prepareLoginView()).toEqual(expected)
    expect(register).toHaveBeenCalledWith(true)
  })
})
