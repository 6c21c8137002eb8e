// @vitest-environment node
// Request preparation and the answer pipeline, against a scripted adapter.
import { AxiosError, AxiosHeaders } from 'axios'
import { describe, expect, it, vi } from 'vitest'
import { aesEncrypt, createKeyUnwrapper } from '../../../standin/crypto.mjs'
import { RSA_FAILED } from '../apiCrypto.js'
import { ApiPath, PathSegmentError, apiSubPath, joinBaseUrl } from '../apiPath.js'
import { BaseUrlManager } from '../baseUrlManager.js'
import { JSON_CONTENT_TYPE, SHARED_READ_TIMEOUT_MS, createApiClient } from '../client.js'
import { createCurrentUser } from '../../session/currentUser.js'
import { SIGN_IN_KEYS, testKeyPair } from '../../test/standin.js'

const unwrap = createKeyUnwrapper(testKeyPair().privateKeyPem)

function answer(config, status, data, headers = {}) {
  const response = { data, status, statusText: '', headers: AxiosHeaders.from(headers), config, request: {} }
  if (status >= 200 && status < 300) return response
  throw new AxiosError(`Request failed with status code ${status}`, 'ERR_BAD_REQUEST', config, {}, response)
}

// A client whose network is `route(config) -> response`; sent requests are kept.
function setup({
  route = (config) => answer(config, 200, '{"code":200,"data":null}'),
  stored = {},
  publicKey = testKeyPair().publicKeyBase64,
  clock,
  readSharedValues = async () => null,
} = {}) {
  const store = new Map(Object.entries(stored))
  const storage = {
    get: (key) => (store.has(key) ? store.get(key) : null),
    set: (key, value) => void store.set(key, String(value)),
    remove: (key) => void store.delete(key),
  }
  const config = { baseUrls: ['http://line-a.test/'], baseUrlProbePath: '/health', rsaPublicKeyBase64: publicKey }
  const baseUrlManager = new BaseUrlManager({ config: () => config, storage })
  const sent = []
  const notices = []
  const client = createApiClient({
    credentials: createCurrentUser({ storage, adopt: () => {} }).credentials,
    config: () => config,
    getClientId: () => 'client-x',
    baseUrlManager,
    readSharedValues,
    discardActiveAccountRecord: () => notices.push('directory'),
    now: clock,
    adapter: async (request) => {
      sent.push(request)
      return route(request, sent)
    },
  })
  client.setUnauthorizedHandler(() => notices.push('zq:unauthorized'))
  return { client, http: client.http, store, sent, notices, baseUrlManager }
}

const signedIn = { access_token: 'old-access', refresh_token: 'old-refresh', user_sig: 'sig', im_user_id: 'im-1', active_user_id: '1' }

describe('request preparation', () => {
  it('sets the base address, content type, client id and bearer token on every request', async () => {
    const { http, sent, baseUrlManager, store } = setup({ stored: { access_token: 'tok' } })
    await http.get('/app/user/getInfo', { params: { a: 1 } })
    baseUrlManager.currentBaseUrl = 'http://line-b.test'
    store.delete('access_token')
    await http.get('app/games', { headers: { Authorization: 'Bearer caller' } })

    const [first, second] = sent
    expect(http.getUri(first)).toBe('http://line-a.test/app/user/getInfo?a=1')
    expect(http.getUri(second)).toBe('http://line-b.test/app/games')
    expect(first.headers.get('Content-Type')).toBe(JSON_CONTENT_TYPE)
    expect(first.headers.get('clientid')).toBe('client-x')
    expect(first.headers.get('Authorization')).toBe('Bearer tok')
    expect(first.silentUnauthorized).toBeUndefined()
    expect(first.sessionEpoch).toBe(0)
    // The caller's own header stays, and the request is not silent.
    expect(second.headers.get('Authorization')).toBe('Bearer caller')
    expect(second.silentUnauthorized).toBeUndefined()
  })

  it("marks a request without a token silent, and leaves a form's content type to the engine", async () => {
    const { http, sent } = setup()
    const form = new FormData()
    form.append('file', new Blob(['x']), 'x.txt')
    await http.post('/app/resource/oss/upload', form)
    expect(sent[0].silentUnauthorized).toBe(true)
    expect(String(sent[0].headers.get('Content-Type') ?? '')).not.toContain('application/json')
  })

  it('encrypts POST and PUT bodies only, under a new key every time', async () => {
    const { http, sent } = setup()
    await http.post('/auth/login', { password: 'p' }, { headers: { isEncrypt: 'true' } })
    await http.put('/auth/login', { password: 'p' }, { headers: { isEncrypt: 'true' } })
    await http.post('/auth/login', undefined, { headers: { isEncrypt: 'true' } })
    await http.get('/auth/code', { headers: { isEncrypt: 'true' } })

    const [post, put, empty, get] = sent
    const keys = [post, put].map((config) => unwrap(config.headers.get('encrypt-key')).toString())
    expect(keys[0]).not.toBe(keys[1])
    expect(post.headers.get('encrypt-key')).not.toBe(put.headers.get('encrypt-key'))
    expect(post.data).toMatch(/^"[A-Za-z0-9+/=]+"$/)
    for (const config of [empty, get]) {
      expect(config.headers.get('isEncrypt')).toBe('true')
      expect(config.headers.has('encrypt-key')).toBe(false)
    }
    expect(get.data).toBeUndefined()
  })

  it('fails before sending when the key cannot be wrapped', async () => {
    const { http, sent } = setup({ publicKey: '' })
    await expect(http.post('/auth/login', { a: 1 }, { headers: { isEncrypt: 'true' } })).rejects.toThrow(RSA_FAILED)
    expect(sent).toHaveLength(0)
  })
})

describe('credentials only for the API line', () => {
  it.each([
    ['a path', '/app/user/getInfo', true],
    ['an absolute address on the line', 'http://LINE-A.test:80/app/user/getInfo', true],
    ['another host', 'https://other.example/x', false],
    ['another host, scheme-relative', '//other.example/x', false],
    ['a host that only starts like the line', 'http://line-a.test.evil.example/x', false],
    ['another port of the line', 'http://line-a.test:8080/x', false],
    ['another scheme of the line', 'https://line-a.test/x', false],
  ])('%s: %s', async (_, url, credentials) => {
    const { http, sent, notices } = setup({ stored: signedIn, route: (config) => answer(config, 200, '{"code":401}') })
    const outcome = await http.get(url).catch((error) => error)
    const headers = sent[0].headers
    expect([headers.get('Authorization'), headers.get('clientid')]).toEqual(credentials ? ['Bearer old-access', 'client-x'] : [undefined, undefined])
    // Another host's refusal is its own: it neither refreshes this sign-in nor ends it.
    if (!credentials) {
      expect(outcome.message).toBe('Unauthorized')
      expect(sent).toHaveLength(1)
      expect(notices).toEqual([])
    }
  })

  it.each(['isEncrypt', 'responseEncrypt'])('refuses to send a request marked %s to another host', async (marker) => {
    const { http, sent } = setup({ stored: signedIn })
    const sending = http.post('https://other.example/login', { password: 'p' }, { headers: { [marker]: 'true' } })
    await expect(sending).rejects.toThrow('encrypted requests go only to the API line')
    expect(sent).toHaveLength(0)
  })
})

describe('paths', () => {
  it('joins base and path with exactly one slash and encodes sub-path segments', () => {
    for (const base of ['http://a.test', 'http://a.test/', 'http://a.test//']) {
      for (const path of ['/h5/page/user_agreement', 'h5/page/user_agreement']) {
        expect(joinBaseUrl(base, path)).toBe('http://a.test/h5/page/user_agreement')
      }
    }
    expect(apiSubPath(ApiPath.appEmojiPurchasePack, 'p/1 2', 'purchase')).toBe('/app/emoji/store/packs/p%2F1%202/purchase')
    expect(apiSubPath(ApiPath.community, '...', 'a.b', '%2e%2e')).toBe('/app/community/.../a.b/%252e%252e')
    // A segment that a URL parser would fold into its parent is refused whole.
    for (const segment of ['..', '.', '', null]) expect(() => apiSubPath(ApiPath.community, segment)).toThrow(PathSegmentError)
    expect(Object.values(ApiPath).every((path) => path.startsWith('/'))).toBe(true)
  })
})

describe('answers', () => {
  const encryptedAnswer = (headerValue) => (config) => {
    const key = unwrap(config.headers.get('encrypt-key'))
    const body = aesEncrypt(key, '{"code":200,"data":{"id":1234567890123456789}}')
    return answer(config, 200, body, headerValue === undefined ? {} : { 'response-encrypt': headerValue })
  }

  it('decrypts an answer marked "request-key" in any case, with blanks around it', async () => {
    const { http, sent } = setup({ route: encryptedAnswer('  REQUEST-KEY ') })
    const response = await http.get('/app/setting/features', { headers: { responseEncrypt: 'true' } })
    expect(response.data).toEqual({ code: 200, data: { id: '1234567890123456789' } })
    expect(sent[0].headers.get('response-encrypt')).toBe('request-key')
    expect(sent[0].headers.has('responseEncrypt')).toBe(false)
  })

  it('takes an answer without the header as it came', async () => {
    const { http } = setup({ route: (config) => answer(config, 200, ' {"code":200,"msg":"plain"} ') })
    const response = await http.get('/app/setting/features', { headers: { responseEncrypt: 'true' } })
    expect(response.data).toEqual({ code: 200, msg: 'plain' })
    const marked = setup({ route: encryptedAnswer(undefined) })
    const cipherText = await marked.http.get('/app/setting/features', { headers: { responseEncrypt: 'true' } })
    expect(typeof cipherText.data).toBe('string')
  })

  it('hands other failures to the caller unchanged', async () => {
    const { http, notices } = setup({ stored: signedIn, route: (config) => answer(config, 502, '') })
    await expect(http.get('/app/games')).rejects.toMatchObject({ response: { status: 502, data: '' } })
    expect(notices).toEqual([])
  })

  it('fails an unauthorized answer of an ended sign-in at once', async () => {
    const { http, client, sent, notices, store } = setup({ stored: signedIn, route: (config) => answer(config, 200, '{"code":401}') })
    const request = http.get('/app/games', { sessionEpoch: client.sessionEpoch })
    client.endAuthSession()
    await expect(request).rejects.toThrow('Unauthorized')
    expect(sent.map((config) => config.url)).toEqual(['/app/games'])
    expect(notices).toEqual([])
    expect(store.get('access_token')).toBe('old-access')
  })
})

describe('refresh answers', () => {
  const refreshRoute = (refresh) => (config) => {
    if (config.url === '/auth/refresh') return refresh(config)
    const renewed = config.headers.get('Authorization') === 'Bearer new-access'
    return answer(config, 200, renewed ? '{"code":200,"data":"ok"}' : '{"code":401,"msg":"认证失败"}')
  }
  const refreshed = (data) => (config) => answer(config, 200, JSON.stringify({ code: 200, data }))

  it('sends the stored refresh token and client id, encrypted, without a bearer token', async () => {
    const { http, sent } = setup({ stored: signedIn, route: refreshRoute(refreshed({ access_token: 'new-access', user_sig: 's2', im_user_id: 'im-1' })) })
    await http.get('/app/games')
    const refresh = sent.find((config) => config.url === '/auth/refresh')
    expect(refresh.headers.get('isEncrypt')).toBe('true')
    expect(refresh.headers.has('Authorization')).toBe(false)
    expect(refresh.headers.get('clientid')).toBe('client-x')
    const key = unwrap(refresh.headers.get('encrypt-key'))
    const { aesDecrypt } = await import('../../../standin/crypto.mjs')
    expect(JSON.parse(aesDecrypt(key, JSON.parse(refresh.data)))).toEqual({ refresh_token: 'old-refresh', client_id: 'client-x' })
  })

  it.each([
    [
      'keeps the refresh token when none comes back',
      { access_token: ' new-access ', user_sig: 's2', im_user_id: 'im-2' },
      { refresh_token: 'old-refresh', im_user_id: 'im-2' },
    ],
    ['accepts imUserId', { access_token: 'new-access', refresh_token: 'r2', user_sig: 's2', imUserId: 'im-3' }, { refresh_token: 'r2', im_user_id: 'im-3' }],
  ])('%s', async (_, data, expected) => {
    const { http, store, notices } = setup({ stored: signedIn, route: refreshRoute(refreshed(data)) })
    await expect(http.get('/app/games')).resolves.toMatchObject({ data: { data: 'ok' } })
    expect(store.get('access_token')).toBe('new-access')
    expect(Object.fromEntries(Object.keys(expected).map((key) => [key, store.get(key)]))).toEqual(expected)
    expect(notices).toEqual([])
  })

  it.each([
    ['an answer without a user signature', (c) => answer(c, 200, JSON.stringify({ code: 200, data: { access_token: 'a', im_user_id: 'i' } }))],
    ['an answer that is not an object', (c) => answer(c, 200, '[]')],
    ['code 401 in the envelope', (c) => answer(c, 200, '{"code":"401","msg":"x"}')],
    ['HTTP 401', (c) => answer(c, 401, '')],
    ['HTTP 400 with code 401 in the body', (c) => answer(c, 400, '{"code":401}')],
  ])('ends the sign-in on %s', async (_, refresh) => {
    const { http, store, notices } = setup({ stored: { ...signedIn, user_info_cache: '{}', best_base_url: 'x' }, route: refreshRoute(refresh) })
    await expect(http.get('/app/games')).rejects.toThrow('Unauthorized')
    expect(SIGN_IN_KEYS.filter((key) => store.has(key))).toEqual([])
    expect(store.get('best_base_url')).toBe('x')
    expect(notices).toEqual(['directory', 'zq:unauthorized'])
  })

  it.each([
    ['its message', '{"code":500,"msg":" 服务繁忙 "}', '服务繁忙'],
    ['the fixed text without one', '{"code":500}', '刷新登录状态失败'],
  ])('fails with %s on another refusal, keeping the sign-in', async (_, body, message) => {
    const { http, store, notices } = setup({ stored: signedIn, route: refreshRoute((c) => answer(c, 200, body)) })
    await expect(http.get('/app/games')).rejects.toThrow(message)
    expect(store.get('refresh_token')).toBe('old-refresh')
    expect(notices).toEqual([])
  })

  it('refreshes with its own token when the shell does not answer the store read', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      const { client, sent, store } = setup({
        stored: signedIn,
        readSharedValues: () => new Promise(() => {}),
        route: refreshRoute(refreshed({ access_token: 'new-access', user_sig: 's2', im_user_id: 'im-1' })),
      })
      const renewed = client.refreshToken()
      await vi.advanceTimersByTimeAsync(SHARED_READ_TIMEOUT_MS)
      await expect(renewed).resolves.toBe(true)
      expect(sent.map((config) => config.url)).toEqual(['/auth/refresh'])
      expect(store.get('access_token')).toBe('new-access')
    } finally {
      vi.useRealTimers()
    }
  })

  it('ends the sign-in without a request when there is no refresh token', async () => {
    const { client, sent, store } = setup({ stored: { access_token: 'a', active_user_id: '1' } })
    await expect(client.refreshToken()).resolves.toBe(false)
    expect(sent).toHaveLength(0)
    expect(store.size).toBe(0)
  })

  it('raises the sign-in-lost notice once when the sign-in ends while the refresh runs, and no other sign-in took its place', async () => {
    let release
    const held = new Promise((resolve) => (release = resolve))
    const refreshing = refreshRoute(async (config) => {
      await held
      return answer(config, 200, JSON.stringify({ code: 200, data: { access_token: 'new-access', user_sig: 's2', im_user_id: 'im-1' } }))
    })
    const { http, client, notices, sent } = setup({ stored: signedIn, route: refreshing })
    const waiting = [http.get('/app/games'), http.get('/app/orders')].map((request) => request.catch((error) => error.message))
    await vi.waitFor(() => expect(sent.map((config) => config.url)).toContain('/auth/refresh'))
    await client.logout()
    release()
    await expect(Promise.all(waiting)).resolves.toEqual(['Unauthorized', 'Unauthorized'])
    expect(notices).toEqual(['directory', 'zq:unauthorized'])
  })

  it('raises the sign-in-lost notice at most once in 1200 ms', async () => {
    let now = 10_000
    const { client, notices } = setup({ clock: () => now, route: (c) => answer(c, 200, '{"code":401}') })
    const lose = () => client.http.get('/app/games', { headers: { Authorization: 'Bearer x' } }).catch(() => {})
    await lose()
    now += 500
    await lose()
    expect(notices.filter((n) => n === 'zq:unauthorized')).toHaveLength(1)
    now += 800 // 1300 ms after the first
    await lose()
    expect(notices.filter((n) => n === 'zq:unauthorized')).toHaveLength(2)
  })
})
