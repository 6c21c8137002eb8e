// The layer's hold on the spine's store: reading past this window's copy, and taking
// values in without writing them back.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../test/fakeShell.js'

let shell
let store

beforeEach(() => {
  vi.resetModules()
  store = new Map([
    ['access_token', 'a1'],
    ['refresh_token', 'r1'],
    [' active_user_id ', '7'],
  ])
  shell = installFakeShell({
    handlers: { list_auth_storage_entries: () => [...store].map(([key, value]) => ({ key, value })) },
  })
})
afterEach(removeFakeShell)

describe('shared store access', () => {
  it("reads the shell's current values and takes them into the copy without writing them back", async () => {
    const { initStorage, storage } = await import('../../app/storage.js')
    const deps = await import('../deps.js')
    await initStorage()
    store.set('refresh_token', 'r2') // written by another window
    store.delete('access_token')

    const shared = await deps.readSharedValues(['access_token', 'refresh_token', 'active_user_id'])
    expect(shared).toEqual({ refresh_token: 'r2', active_user_id: '7' })
    expect(storage.get('refresh_token')).toBe('r1')

    const writes = shell.of((cmd) => cmd !== 'list_auth_storage_entries').length
    const { createCurrentUser } = await import('../../session/currentUser.js')
    createCurrentUser().credentials.adopt({ refreshToken: 'r2', accessToken: null })
    expect([storage.get('refresh_token'), storage.get('access_token')]).toEqual(['r2', null])
    expect(shell.of((cmd) => cmd !== 'list_auth_storage_entries')).toHaveLength(writes)
  })

  it('has nothing to read outside the shell', async () => {
    removeFakeShell()
    const deps = await import('../deps.js')
    await expect(deps.readSharedValues(['access_token'])).resolves.toBeNull()
  })

  it('raises "zq:unauthorized" on the window once installed', async () => {
    store.clear()
    const { installServerAccess } = await import('../install.js')
    const http = await import('../http.js')
    const { currentUser } = await import('../../session/currentUser.js')
    installServerAccess({ credentials: currentUser.credentials })
    const heard = vi.fn()
    window.addEventListener('zq:unauthorized', heard)
    // No refresh token: the sign-in cannot be renewed.
    await expect(http.refreshToken()).resolves.toBe(false)
    await expect(
      http.http.get('/app/games', {
        headers: { Authorization: 'Bearer x' },
        adapter: async (config) => ({ data: '{"code":401}', status: 200, statusText: '', headers: {}, config }),
      }),
    ).rejects.toThrow('Unauthorized')
    window.removeEventListener('zq:unauthorized', heard)
    expect(heard).toHaveBeenCalledTimes(1)
  })
})
