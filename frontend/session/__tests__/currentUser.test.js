// The signed-in user's record: the credentials written only through it, by the sign-in
// and by the request layer's refresh alike; the user record fetched, stored and told to
// every window.
import { generateKeyPairSync } from 'node:crypto'
import { AxiosHeaders } from 'axios'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { BaseUrlManager } from '../../api/baseUrlManager.js'
import { createApiClient } from '../../api/client.js'
import { USER_PROFILE_UPDATED_EVENT } from '../../app/events.js'
import { createAuthRepository } from '../../features/auth/authRepository.js'
import { installFakeShell, removeFakeShell, settle } from '../../test/fakeShell.js'
import { memoryStorage } from '../../test/memoryStorage.js'
import { SIGN_IN_KEYS, createCurrentUser } from '../currentUser.js'

const CREDENTIAL_KEYS = ['access_token', 'refresh_token', 'user_sig', 'im_user_id']

// A network failure as axios reports it: no answer at all.
const networkError = () => Object.assign(new Error('Network Error'), { isAxiosError: true })
const httpError = (status, body) =>
  Object.assign(new Error(`Request failed with status code ${status}`), { isAxiosError: true, response: { status, data: JSON.stringify(body) } })

// A record whose server answers `answer()` (an envelope, or a promise that rejects).
function setup({ answer = () => ({ code: 200, data: null }), stored = {} } = {}) {
  const storage = memoryStorage(stored)
  const get = vi.fn(async () => ({ data: await answer() }))
  const broadcast = vi.fn()
  const user = createCurrentUser({ storage, http: async () => ({ get }), broadcast })
  return { user, storage, get, broadcast }
}

describe('the user record from the server', () => {
  it('fails with the server message, else its own text, and carries nothing of the request', async () => {
    const failures = [
      [{ code: 500, msg: '账号已冻结' }, '账号已冻结'],
      [{ code: 500, msg: ' ' }, '获取用户信息失败'],
      [{ code: '200', msg: '' }, '获取用户信息失败'],
      [null, '获取用户信息失败'],
      // Rejected only when asked, so no rejection waits unhandled for its turn.
      [() => Promise.reject(networkError()), '获取用户信息失败'],
      [() => Promise.reject(httpError(400, { code: 400, msg: '参数无效' })), '参数无效'],
      [() => Promise.reject(httpError(502, '')), '获取用户信息失败'],
    ]
    for (const [answer, message] of failures) {
      const { user } = setup({ answer: typeof answer === 'function' ? answer : () => answer })
      const failure = await user.fetchUser().catch((error) => error)
      expect(failure).toBeInstanceOf(Error)
      expect(failure.message).toBe(message)
      expect([failure.cause, failure.config, failure.response]).toEqual([undefined, undefined, undefined])
    }
  })

  it('answers the record, an empty one when data is missing', async () => {
    const { user, get } = setup({ answer: () => ({ code: 200, data: { id: '1', nickname: 'n' } }) })
    expect(await user.fetchUser()).toEqual({ id: '1', nickname: 'n' })
    expect(get).toHaveBeenCalledWith('/app/user/getInfo')
    expect(await setup({ answer: () => ({ code: 200, data: 'x' }) }).user.fetchUser()).toEqual({})
  })

  it('is stored and broadcast after a refresh; a failed one broadcasts an empty detail', async () => {
    let fail = false
    const { user, storage, broadcast } = setup({ answer: () => (fail ? Promise.reject(networkError()) : { code: 200, data: { id: '1', balance: '9.90' } }) })
    expect(await user.refreshAndAnnounceUser()).toEqual({ id: '1', balance: '9.90' })
    expect(JSON.parse(storage.get('user_info_cache'))).toEqual({ id: '1', balance: '9.90' })
    expect(user.user()).toEqual({ id: '1', balance: '9.90' })
    expect(broadcast).toHaveBeenLastCalledWith(USER_PROFILE_UPDATED_EVENT, { userInfo: { id: '1', balance: '9.90' } })

    fail = true
    await expect(user.refreshUser()).rejects.toThrow('获取用户信息失败')
    expect(await user.refreshAndAnnounceUser()).toBeNull()
    expect(broadcast).toHaveBeenLastCalledWith(USER_PROFILE_UPDATED_EVENT, {})
    expect(JSON.parse(storage.get('user_info_cache'))).toEqual({ id: '1', balance: '9.90' })
  })

  it('syncBalanceAfterPayment starts the refresh without waiting for it', async () => {
    let answer
    const reply = new Promise((resolve) => (answer = resolve))
    const { user, broadcast } = setup({ answer: () => reply })
    expect(user.syncBalanceAfterPayment()).toBeUndefined()
    expect(broadcast).not.toHaveBeenCalled()
    answer({ code: 200, data: { balance: '1.00' } })
    await vi.waitFor(() => expect(broadcast).toHaveBeenCalledWith(USER_PROFILE_UPDATED_EVENT, { userInfo: { balance: '1.00' } }))
  })
})

describe('the stored user record', () => {
  it.each([
    ['a record naming its user', { id: 42, nickname: 'n' }, { id: 42, nickname: 'n' }, '42'],
    ['a record under another id spelling', { uid: ' 9 ' }, { uid: ' 9 ' }, '9'],
    ['a record without an id, which keeps the active user', { nickname: 'n' }, { nickname: 'n' }, '7'],
    ['no object, stored as an empty record', 'oops', {}, '7'],
  ])('of a sign-in: %s', (_, answer, record, activeUserId) => {
    const { user, storage } = setup({ stored: { active_user_id: '7' } })
    expect(user.storeSignedInUser(answer)).toEqual(record)
    expect(JSON.parse(storage.get('user_info_cache'))).toEqual(record)
    expect(user.activeUserId()).toBe(activeUserId)
  })

  it.each([
    ['nothing', undefined],
    ['unreadable text', '{"id":'],
    ['an array', '[1]'],
  ])('reads %s as no record, and a patch over it as the patch alone', (_, stored) => {
    const { user } = setup({ stored: stored === undefined ? {} : { user_info_cache: stored } })
    expect(user.user()).toBeNull()
    expect(user.patchUser({ avatar: 'a' })).toEqual({ avatar: 'a' })
    expect(user.user()).toEqual({ avatar: 'a' })
  })
})

describe('the profile broadcast', () => {
  afterEach(removeFakeShell)

  it('raises the window event here and the bus event for every window; a failed emit is ignored', async () => {
    const shell = installFakeShell({
      handlers: {
        'plugin:event|emit': () => {
          throw new Error('event bus down')
        },
      },
    })
    const user = createCurrentUser({ storage: memoryStorage() })
    const seen = []
    const listener = (event) => seen.push(event.detail)
    window.addEventListener(USER_PROFILE_UPDATED_EVENT, listener)
    try {
      user.announceUser()
      user.announceUser({ userInfo: { id: '1' } })
      await settle()
    } finally {
      window.removeEventListener(USER_PROFILE_UPDATED_EVENT, listener)
    }
    expect(seen).toEqual([{}, { userInfo: { id: '1' } }])
    expect(shell.of('plugin:event|emit').map((request) => request.args)).toEqual([
      { event: USER_PROFILE_UPDATED_EVENT, payload: {} },
      { event: USER_PROFILE_UPDATED_EVENT, payload: { userInfo: { id: '1' } } },
    ])
  })

  it('takes the record another window refreshed as its own, keeps it when that refresh failed, and stops when removed', () => {
    const user = createCurrentUser({ storage: memoryStorage() })
    const announce = (detail) => window.dispatchEvent(new CustomEvent(USER_PROFILE_UPDATED_EVENT, { detail }))
    const stop = user.followAnnouncedUser()
    const record = { id: '7', nickname: '新昵称', avatar: 'https://cdn.example/a.png' }
    announce({ userInfo: record })
    expect(user.user()).toEqual(record)
    announce({})
    announce({ userInfo: 'not a record' })
    expect(user.user()).toEqual(record)
    stop()
    announce({ userInfo: { id: '8' } })
    expect(user.user()).toEqual(record)
  })
})

describe('the one writer of the credentials', () => {
  // A store that notes each change with the record's credentials call it came from
  // (null: from anywhere else), and the record's credentials, wrapped to mark their calls.
  function recordedWorld() {
    const map = new Map([['best_base_url', 'http://line-a.test']])
    const changes = []
    const calls = []
    let within = null
    const storage = {
      get: (key) => (map.has(key) ? map.get(key) : null),
      set: (key, value) => {
        changes.push([key, String(value), within])
        map.set(key, String(value))
      },
      remove: (key) => {
        changes.push([key, null, within])
        map.delete(key)
      },
    }
    const record = createCurrentUser({ storage, adopt: () => {} })
    const credentials = Object.fromEntries(
      Object.entries(record.credentials).map(([name, run]) => [
        name,
        (...args) => {
          if (name !== 'read') calls.push([name, ...args])
          const outer = within
          within = name
          try {
            return run(...args)
          } finally {
            within = outer
          }
        },
      ]),
    )
    return { map, changes, calls, storage, user: { ...record, credentials } }
  }

  const reply = (config, body) => ({ data: JSON.stringify(body), status: 200, statusText: '', headers: AxiosHeaders.from({}), config, request: {} })

  it('takes the sign-in, the refresh and the sign-out, and nothing else changes those keys', async () => {
    const world = recordedWorld()
    const signInAnswer = { code: 200, data: { access_token: 'a1', refresh_token: 'r1', user_sig: 's1', im_user_id: 'im-1' } }
    const auth = createAuthRepository({
      http: { post: async () => ({ data: signInAnswer }) },
      storage: world.storage,
      user: world.user,
      getClientId: () => 'client-x',
    })
    auth.saveLoginResult(await auth.login('demo', 'pw', false, '', ''))

    const { publicKey } = generateKeyPairSync('rsa', { modulusLength: 2048 })
    const config = { baseUrls: ['http://line-a.test'], rsaPublicKeyBase64: publicKey.export({ type: 'spki', format: 'der' }).toString('base64') }
    const client = createApiClient({
      credentials: world.user.credentials,
      config: () => config,
      getClientId: () => 'client-x',
      baseUrlManager: new BaseUrlManager({ config: () => config, storage: world.storage }),
      readSharedValues: async () => null,
      adapter: async (request) => {
        if (request.url === '/auth/refresh') return reply(request, { code: 200, data: { access_token: 'a2', user_sig: 's2', im_user_id: 'im-1' } })
        if (request.url === '/auth/logout') return reply(request, { code: 200 })
        const fresh = AxiosHeaders.from(request.headers).get('Authorization') === 'Bearer a2'
        return reply(request, fresh ? { code: 200, data: 'ok' } : { code: 401 })
      },
    })
    await expect(client.http.get('/app/games')).resolves.toMatchObject({ data: { data: 'ok' } })
    expect(Object.fromEntries(CREDENTIAL_KEYS.map((key) => [key, world.map.get(key)]))).toEqual({
      access_token: 'a2',
      refresh_token: 'r1',
      user_sig: 's2',
      im_user_id: 'im-1',
    })
    await client.logout()

    expect(world.calls).toEqual([
      ['save', { accessToken: 'a1', refreshToken: 'r1', userSig: 's1', imUserId: 'im-1' }],
      ['save', { accessToken: 'a2', refreshToken: undefined, userSig: 's2', imUserId: 'im-1' }],
      ['clear'],
    ])
    expect(world.changes.filter(([key, , within]) => SIGN_IN_KEYS.includes(key) && within === null)).toEqual([])
    expect(SIGN_IN_KEYS.filter((key) => world.map.has(key))).toEqual([])
  })
})
