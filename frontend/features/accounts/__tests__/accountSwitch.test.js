// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { ACCOUNT_DIRECTORY_KEY, createAccountDirectory } from '../../../session/accountDirectory.js'
import { createCurrentUser } from '../../../session/currentUser.js'
import { createAccountSwitch } from '../accountSwitch.js'

const entry = (id) => ({ id, accessToken: `at-${id}`, refreshToken: `rt-${id}`, userSig: `sig-${id}`, imUserId: `im-${id}`, grantType: '', profile: {} })

// Two stored accounts, "1" active. `broken` lists accounts the server or the chat refuses:
// { [id]: "server" | "chat" }; `renews` lets the token refresh bring the chat back.
function world({ broken = {}, renews = false } = {}) {
  const storage = memoryStorage({
    access_token: 'at-1',
    refresh_token: 'rt-1',
    user_sig: 'sig-1',
    im_user_id: 'im-1',
    active_user_id: '1',
    user_info_cache: '{"id":"1"}',
    [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('1'), entry('2')]),
  })
  const idOfToken = (token) => String(token ?? '').replace(/^at-/, '')
  const user = {
    ...createCurrentUser({ storage }),
    fetchUser: vi.fn(async () => {
      const id = idOfToken(storage.get('access_token'))
      if (broken[id] === 'server') throw new Error(' 令牌已过期 ')
      return { id, nickname: `用户${id}` }
    }),
  }
  const directory = createAccountDirectory(storage, user)
  const calls = []
  const deps = {
    user,
    directory,
    endAuthSession: vi.fn(() => calls.push('end')),
    renewSessionCredentials: vi.fn(async () => {
      if (!renews) return false
      storage.set('user_sig', `renewed-${idOfToken(storage.get('access_token'))}`)
      return true
    }),
    resolveImUserIdFromUserInfo: (info) => `im-${info.id}`,
    chatLogin: vi.fn(async (imUserId, userSig) => {
      calls.push(`chat:${imUserId}`)
      return broken[imUserId.slice(3)] !== 'chat' || userSig.startsWith('renewed-')
    }),
    chatLogout: vi.fn(async () => calls.push('chat-out')),
  }
  return { storage, directory, deps, calls, switcher: createAccountSwitch(deps) }
}

const active = (storage) => storage.get('active_user_id')
const directoryIds = (storage) => JSON.parse(storage.get(ACCOUNT_DIRECTORY_KEY) ?? '[]').map((e) => e.id)

describe('switchToStoredAccount', () => {
  it('switches: ends the old sign-in first, caches the record and puts the target first', async () => {
    const { storage, switcher, calls } = world()
    expect(await switcher.switchToStoredAccount('2')).toEqual({ status: 'switched' })
    expect(calls.slice(0, 2)).toEqual(['end', 'chat-out'])
    expect(active(storage)).toBe('2')
    expect(JSON.parse(storage.get('user_info_cache'))).toEqual({ id: '2', nickname: '用户2' })
    expect(directoryIds(storage)).toEqual(['2', '1'])
  })

  it('renews the credentials once when the chat refuses, and switches when that helps', async () => {
    const { storage, switcher, deps } = world({ broken: { 2: 'chat' }, renews: true })
    expect(await switcher.switchToStoredAccount('2')).toEqual({ status: 'switched' })
    expect(deps.renewSessionCredentials).toHaveBeenCalledTimes(1)
    expect(JSON.parse(storage.get(ACCOUNT_DIRECTORY_KEY))[0]).toMatchObject({ id: '2', userSig: 'renewed-2' })
  })

  it.each([
    ['the chat refuses and nothing renews', { 2: 'chat' }, '聊天服务登录失败，请重新登录'],
    ["the server refuses the target's tokens", { 2: 'server' }, '令牌已过期'],
  ])('restores the previous account when %s', async (_, broken, message) => {
    const { storage, switcher } = world({ broken })
    expect(await switcher.switchToStoredAccount('2')).toEqual({ status: 'restored', message })
    expect(active(storage)).toBe('1')
    expect(storage.get('access_token')).toBe('at-1')
    expect(directoryIds(storage)).toEqual(['1', '2'])
  })

  it('signs the window out locally when the previous account fails as well', async () => {
    const { storage, switcher, deps } = world({ broken: { 1: 'server', 2: 'chat' } })
    expect(await switcher.switchToStoredAccount('2')).toEqual({ status: 'login', message: '聊天服务登录失败，请重新登录' })
    expect(
      ['access_token', 'refresh_token', 'user_sig', 'im_user_id', 'user_info_cache', 'last_grant_type', 'active_user_id'].filter((k) => storage.map.has(k)),
    ).toEqual([])
    expect(deps.endAuthSession).toHaveBeenCalledTimes(2)
  })

  it.each([
    ['no previous account', ''],
    ['the previous account is the target', '2'],
  ])('goes to the sign-in with %s', async (_, previous) => {
    const { storage, switcher, deps } = world({ broken: { 2: 'server' } })
    expect(await switcher.switchToStoredAccount('2', previous)).toEqual({ status: 'login', message: '令牌已过期' })
    expect(deps.user.fetchUser).toHaveBeenCalledTimes(1)
    expect(storage.get('access_token')).toBeNull()
  })

  it('falls back on a fixed text for a failure without a message, and on a missing target', async () => {
    const { switcher, deps } = world()
    deps.user.fetchUser.mockRejectedValueOnce({})
    expect(await switcher.switchToStoredAccount('2')).toEqual({ status: 'restored', message: '切换账号失败' })
    expect(await world().switcher.switchToStoredAccount('9')).toEqual({ status: 'restored', message: '账号不存在或凭据不完整' })
  })
})

describe('prepareAdditionalLogin', () => {
  it('puts the active account aside without signing it out at the server', async () => {
    const { storage, switcher, deps, calls } = world()
    storage.set('access_token', 'at-1-new')
    await switcher.prepareAdditionalLogin()
    expect(calls).toEqual(['end', 'chat-out'])
    expect(storage.get('access_token')).toBeNull()
    expect(JSON.parse(storage.get(ACCOUNT_DIRECTORY_KEY))[0]).toMatchObject({ id: '1', accessToken: 'at-1-new' })
    expect(deps.user.fetchUser).not.toHaveBeenCalled()
  })
})
