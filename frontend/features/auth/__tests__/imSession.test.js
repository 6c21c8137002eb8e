// @vitest-environment node
// ensureImSession over fakes of the store, the bootstrap configuration and the chat
// client: where it takes the chat credentials from, and that every problem answers false.
import { describe, expect, it, vi } from 'vitest'
import { createImSessionCheck } from '../imSession.js'

function setup({ stored = {}, shellStore, appId = 1400000001, loadedAppId = appId, im = {} } = {}) {
  const copy = new Map(Object.entries(stored))
  const storage = { get: (key) => (copy.has(key) ? copy.get(key) : null) }
  // The shell's store, which another window may have written since this page loaded.
  const reloadStorage = vi.fn(async () => {
    if (!shellStore) return
    copy.clear()
    for (const [key, value] of Object.entries(shellStore)) copy.set(key, value)
  })
  let currentAppId = appId
  const selectLine = vi.fn(async () => true)
  const loadBootstrapConfig = vi.fn(async () => {
    currentAppId = loadedAppId
    return loadedAppId > 0
  })
  const imService = {
    isInitialized: false,
    isLoggedIn: false,
    init: vi.fn(async () => true),
    login: vi.fn(async () => true),
    ...im,
  }
  const ensureImSession = createImSessionCheck({ reloadStorage, storage, chatAppId: () => currentAppId, selectLine, loadBootstrapConfig, imService })
  return { ensureImSession, imService, reloadStorage, selectLine, loadBootstrapConfig }
}

describe('ensureImSession', () => {
  it('signs in with the credentials the store holds now, not the ones this page loaded', async () => {
    const { ensureImSession, imService, reloadStorage } = setup({
      stored: { im_user_id: 'u1', user_sig: 'stale' },
      shellStore: { im_user_id: ' u1 ', user_sig: ' renewed ' },
    })
    expect(await ensureImSession()).toBe(true)
    expect(reloadStorage).toHaveBeenCalledOnce()
    expect(imService.login).toHaveBeenCalledWith('u1', 'renewed')
  })

  it.each([
    ['uid', { uid: 'u-from-uid', userId: 'x' }, 'u-from-uid'],
    ['imUserId before the rest', { id: '1', imUserId: 'u-im' }, 'u-im'],
    ['id last', { nickname: 'n', id: 1930000000000000 }, '1930000000000000'],
  ])('takes the chat user id from the cached user record without "im_user_id": %s', async (_, info, imUserId) => {
    const { ensureImSession, imService } = setup({ stored: { user_sig: 'sig', user_info_cache: JSON.stringify(info) } })
    expect(await ensureImSession()).toBe(true)
    expect(imService.login).toHaveBeenCalledWith(imUserId, 'sig')
  })

  it.each([
    ['no signature', { im_user_id: 'u1', user_sig: '  ' }],
    ['no chat user id', { user_sig: 'sig', user_info_cache: '{}' }],
    ['an unreadable user record', { user_sig: 'sig', user_info_cache: '{"uid":' }],
  ])('answers false without signing in on %s', async (_, stored) => {
    const { ensureImSession, imService } = setup({ stored })
    expect(await ensureImSession()).toBe(false)
    expect(imService.login).not.toHaveBeenCalled()
  })

  it('loads the bootstrap configuration when there is no chat app, and gives up without one', async () => {
    const none = setup({ appId: 0, loadedAppId: 0, stored: { im_user_id: 'u1', user_sig: 's' } })
    none.selectLine.mockRejectedValue(new Error('no line'))
    expect(await none.ensureImSession()).toBe(false)
    expect([none.selectLine.mock.calls.length, none.loadBootstrapConfig.mock.calls.length]).toEqual([1, 1])
    expect(none.imService.init).not.toHaveBeenCalled()

    const loaded = setup({ appId: 0, loadedAppId: 1400000001, stored: { im_user_id: 'u1', user_sig: 's' } })
    expect(await loaded.ensureImSession()).toBe(true)

    const known = setup({ stored: { im_user_id: 'u1', user_sig: 's' } })
    expect(await known.ensureImSession()).toBe(true)
    expect(known.loadBootstrapConfig).not.toHaveBeenCalled()
  })

  it('answers true for a chat client already signed in, false when it cannot start, and never fails', async () => {
    const signedIn = setup({ im: { isInitialized: true, isLoggedIn: true } })
    expect(await signedIn.ensureImSession()).toBe(true)
    expect(signedIn.imService.init).not.toHaveBeenCalled()
    expect(signedIn.imService.login).not.toHaveBeenCalled()

    const stored = { im_user_id: 'u1', user_sig: 's' }
    expect(await setup({ stored, im: { init: async () => false } }).ensureImSession()).toBe(false)
    expect(await setup({ stored, im: { login: async () => false } }).ensureImSession()).toBe(false)
    expect(await setup({ stored, im: { login: async () => Promise.reject(new Error('socket')) } }).ensureImSession()).toBe(false)
    const broken = setup({ stored })
    broken.reloadStorage.mockRejectedValue(new Error('shell gone'))
    expect(await broken.ensureImSession()).toBe(false)
  })
})
