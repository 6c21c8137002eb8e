// @vitest-environment node
// The request layer against the stand-in marketplace, over real loopback HTTP.
import { beforeEach, describe, expect, it } from 'vitest'
import { SIGN_IN_KEYS, createShellStore, openWindow, signIn, useStandin } from '../../test/standin.js'

const env = useStandin()
let shell
beforeEach(() => {
  shell = createShellStore()
})

const windowFor = (options = {}) => openWindow(shell, { baseUrls: [env.standin.origin], ...options })
const refreshes = async () => (await env.admin.stats()).refreshes
const count = async (route) => (await env.admin.stats()).requests[route] ?? 0

describe('body encryption against the stand-in', () => {
  it('round-trips an encrypted request and its encrypted answer', async () => {
    const win = windowFor()
    const body = { username: 'demo', password: 'wrong', rememberMe: true, code: '', uuid: '', clientId: 'quillo-windows-test', grantType: 'frontendPassword' }
    const response = await win.http.post('/auth/login', body, { headers: { isEncrypt: 'true', responseEncrypt: 'true' } })
    // The stand-in read the password (it refused it) and its answer came back decrypted.
    expect(response.data).toEqual({ code: 500, msg: '账号或密码错误', data: null })

    const [{ config, response: raw, rawData }] = win.wire
    const sent = config.headers
    expect(sent.get('response-encrypt')).toBe('request-key')
    expect(sent.has('responseEncrypt')).toBe(false)
    expect(sent.get('isEncrypt')).toBe('true')
    expect(sent.get('encrypt-key')).toMatch(/^[A-Za-z0-9+/]{342}==$/)
    expect(config.data).toMatch(/^"[A-Za-z0-9+/]+={0,2}"$/)
    expect(config.data).not.toContain('wrong')
    expect(raw.headers['response-encrypt']).toBe('request-key')
    expect(rawData).toMatch(/^[A-Za-z0-9+/]+={0,2}$/)
  })

  it('signs in with an encrypted body and keeps every digit of the user id', async () => {
    const win = windowFor()
    const tokens = await signIn(win)
    expect(tokens.access_token).toBeTruthy()
    expect(tokens.im_user_id).toBe('u1930000000000000001')
    expect(shell.get('active_user_id')).toBe('1930000000000000001')
    expect(JSON.parse(shell.get('user_info_cache')).userId).not.toBe('1930000000000000001')
  })

  it('is refused by the stand-in when a sign-in body comes unencrypted', async () => {
    const win = windowFor()
    const response = await win.http.post('/auth/login', { username: 'demo' }).catch((error) => error.response)
    expect(response.status).toBe(400)
    // Error bodies reach the caller unparsed.
    expect(JSON.parse(response.data)).toEqual({ code: 400, msg: '请求体未加密', data: null })
  })
})

describe('token refresh against the stand-in', () => {
  it.each([
    ['an unauthorized envelope', 200],
    ['HTTP 401', 401],
  ])('an expired token answered with %s and three requests waiting gives one refresh and three retries', async (_, status) => {
    await env.admin.setUnauthorizedStatus(status)
    const win = windowFor()
    await signIn(win)
    const before = { access: shell.get('access_token'), refresh: shell.get('refresh_token') }
    await env.admin.expireAccessTokens()
    await env.admin.resetStats()

    const answers = await Promise.all([1, 2, 3].map(() => win.http.get('/app/user/getInfo')))

    expect(answers.map((answer) => answer.data.data.id)).toEqual(Array(3).fill('1930000000000000001'))
    expect(await refreshes()).toBe(1)
    expect(await count('GET /app/user/getInfo')).toBe(6)
    expect(shell.get('access_token')).not.toBe(before.access)
    expect(shell.get('refresh_token')).not.toBe(before.refresh)
    expect(win.notices).toEqual([])
  })

  it('a failed refresh removes the nine sign-in keys and raises one notice', async () => {
    const win = windowFor()
    await signIn(win)
    shell.set('best_base_url', env.standin.origin)
    await env.admin.expireAccessTokens()
    await env.admin.revokeRefreshTokens()

    const failures = await Promise.allSettled([1, 2, 3].map(() => win.http.get('/app/user/getInfo')))

    expect(failures.map((f) => f.reason?.message)).toEqual(Array(3).fill('Unauthorized'))
    expect(await refreshes()).toBe(1)
    for (const key of SIGN_IN_KEYS) {
      expect(shell.has(key), key).toBe(false)
      expect(win.storage.get(key), key).toBeNull()
    }
    expect(shell.get('best_base_url')).toBe(env.standin.origin)
    expect(win.notices).toEqual(['directory', 'zq:unauthorized'])
  })

  it('a server error during the refresh fails the waiting requests and keeps the sign-in', async () => {
    const win = windowFor()
    await signIn(win)
    await env.admin.expireAccessTokens()
    await env.admin.setFault('auth.refresh', { status: 500 })

    const failures = await Promise.allSettled([1, 2].map(() => win.http.get('/app/user/getInfo')))

    expect(failures.map((f) => f.reason?.response?.status)).toEqual([500, 500])
    expect(await refreshes()).toBe(1)
    expect(SIGN_IN_KEYS.every((key) => shell.has(key))).toBe(true)
    expect(win.notices).toEqual([])
  })

  it("retries an encrypted POST from the caller's body under a new key", async () => {
    const win = windowFor()
    await signIn(win)
    await env.admin.expireAccessTokens()
    win.wire.length = 0

    const answer = await win.http.post('/__admin/echo', { note: '重试', n: 7 }, { headers: { isEncrypt: 'true' } })

    expect(answer.data.data).toEqual({ note: '重试', n: 7 })
    const echoes = win.wire.filter((entry) => entry.config.url === '/__admin/echo')
    expect(echoes).toHaveLength(2)
    const [first, second] = echoes.map((entry) => entry.config)
    expect(first.headers.get('encrypt-key')).not.toBe(second.headers.get('encrypt-key'))
    expect(first.data).not.toBe(second.data)
    expect(first.headers.get('Authorization')).not.toBe(second.headers.get('Authorization'))
  })

  it('ends a request that the server keeps refusing after a bounded number of refreshes', async () => {
    const win = windowFor()
    await signIn(win)
    // Every token refused, fresh ones too.
    await env.admin.setFault('user.getInfo', { code: 401, msg: '认证失败，无法访问系统资源' })
    await env.admin.resetStats()

    await expect(win.http.get('/app/user/getInfo')).rejects.toThrow('Unauthorized')

    expect(await refreshes()).toBe(2)
    expect(await count('GET /app/user/getInfo')).toBe(3)
    expect(SIGN_IN_KEYS.every((key) => shell.has(key))).toBe(true)
  })

  it('a sign-out while the refresh is in flight leaves the newer sign-in alone', async () => {
    // The refresh's answer is kept from the client until the sign-out is done.
    let answered
    const refreshAnswered = new Promise((resolve) => (answered = resolve))
    let release
    const released = new Promise((resolve) => (release = resolve))
    const win = windowFor({ holdAnswer: (config) => (config.url === '/auth/refresh' ? (answered(), released) : null) })
    await signIn(win)
    await env.admin.expireAccessTokens()

    const request = win.http.get('/app/user/getInfo')
    await refreshAnswered
    expect(await refreshes()).toBe(1)
    win.client.endAuthSession()
    win.storage.set('access_token', 'newer-sign-in')
    win.storage.set('refresh_token', 'newer-refresh')
    release()

    await expect(request).rejects.toThrow('Unauthorized')
    expect(shell.get('access_token')).toBe('newer-sign-in')
    expect(shell.get('refresh_token')).toBe('newer-refresh')
    expect(win.notices).toEqual([])
  })

  it('fails a request without a stored token at once: no refresh, no notice', async () => {
    const win = windowFor()
    await expect(win.http.get('/app/user/getInfo')).rejects.toThrow('Unauthorized')
    expect(await refreshes()).toBe(0)
    expect(win.notices).toEqual([])
  })
})

describe('windows that share the store', () => {
  it('a window holding an older refresh token takes over the one another window renewed', async () => {
    const main = windowFor()
    await signIn(main)
    const popup = windowFor() // loads its copy now, before main's refresh
    await env.admin.expireAccessTokens()

    await main.http.get('/app/user/getInfo')
    expect(await refreshes()).toBe(1)
    expect(popup.storage.get('refresh_token')).not.toBe(shell.get('refresh_token'))

    const answer = await popup.http.get('/app/user/getInfo')

    expect(answer.data.data.username).toBe('demo')
    expect(await refreshes()).toBe(1)
    expect(popup.storage.get('access_token')).toBe(shell.get('access_token'))
    expect(SIGN_IN_KEYS.every((key) => shell.has(key))).toBe(true)
    expect([...main.notices, ...popup.notices]).toEqual([])
    // And main goes on with the credentials it renewed.
    await expect(main.http.get('/app/user/getInfo')).resolves.toBeTruthy()
  })

  it('a refresh refused because another window rotated the token a moment earlier keeps the sign-in', async () => {
    const main = windowFor()
    await signIn(main)
    let staleRead = true
    const popup = windowFor({
      // The popup reads the store just before main's refresh rotates the token.
      readSharedValues: async (keys, read) => {
        if (!staleRead) return read(keys)
        staleRead = false
        const before = await read(keys)
        await main.client.refreshToken()
        return before
      },
    })
    await env.admin.expireAccessTokens()

    const answer = await popup.http.get('/app/user/getInfo')

    expect(answer.data.data.username).toBe('demo')
    expect(await refreshes()).toBe(2) // main's, then the popup's refused one
    expect(SIGN_IN_KEYS.every((key) => shell.has(key))).toBe(true)
    expect(popup.storage.get('refresh_token')).toBe(shell.get('refresh_token'))
    expect(popup.notices).toEqual([])
  })

  it("a refresh refused while the rotating window's write is still on its way keeps the sign-in", async () => {
    // Main's writes reach the store only when released, as the shell's unawaited writes may.
    let held = null
    const store = {
      [Symbol.iterator]: () => shell[Symbol.iterator](),
      has: (key) => shell.has(key),
      get: (key) => shell.get(key),
      set: (key, value) => (held ? held.push(() => shell.set(key, value)) : shell.set(key, value)),
      delete: (key) => (held ? held.push(() => shell.delete(key)) : shell.delete(key)),
    }
    const main = openWindow(store, { baseUrls: [env.standin.origin] })
    await signIn(main)
    let reads = 0
    const popup = windowFor({
      readSharedValues: async (keys, read) => {
        const values = await read(keys)
        // The read after the refusal still sees the old token; main's write lands just after.
        if (++reads === 2) setTimeout(() => held.splice(0).forEach((write) => write()), 50)
        return values
      },
    })
    await env.admin.expireAccessTokens()
    held = []
    await main.http.get('/app/user/getInfo')

    const answer = await popup.http.get('/app/user/getInfo')

    expect(answer.data.data.username).toBe('demo')
    expect(await refreshes()).toBe(2) // main's, then the popup's refused one
    expect(SIGN_IN_KEYS.every((key) => shell.has(key))).toBe(true)
    expect(popup.storage.get('refresh_token')).toBe(main.storage.get('refresh_token'))
    expect(shell.get('refresh_token')).toBe(main.storage.get('refresh_token'))
    expect(popup.notices).toEqual([])
  })

  it('a window of an account that is no longer the signed-in one leaves the store alone', async () => {
    const old = windowFor()
    await signIn(old, 'demo')
    const other = windowFor()
    await signIn(other, 'demo2')
    await env.admin.expireAccessTokens()

    await expect(old.http.get('/app/user/getInfo')).rejects.toThrow('Unauthorized')

    expect(await refreshes()).toBe(0)
    expect(shell.get('active_user_id')).toBe('1930000000000000002')
    expect(SIGN_IN_KEYS.every((key) => shell.has(key))).toBe(true)
    expect(old.notices).toEqual(['zq:unauthorized'])
  })
})

describe('sign-out', () => {
  it('tells the server, ends the refresh token there and removes the keys', async () => {
    const win = windowFor()
    await signIn(win)
    const refresh = shell.get('refresh_token')

    await expect(win.client.logout()).resolves.toBe(true)

    expect(SIGN_IN_KEYS.some((key) => shell.has(key))).toBe(false)
    const logout = win.wire.find((entry) => entry.config.url === '/auth/logout').config
    expect(JSON.parse(logout.data)).toEqual({ refresh_token: refresh })
    expect(logout.headers.get('Authorization')).toMatch(/^Bearer /)
    // The revoked refresh token no longer renews anything.
    win.storage.set('refresh_token', refresh)
    win.storage.set('access_token', 'expired')
    await expect(win.client.refreshToken()).resolves.toBe(false)
  })

  it('removes the keys even when the server cannot be reached', async () => {
    const win = openWindow(shell, { baseUrls: ['http://127.0.0.1:9'] })
    win.storage.set('access_token', 'a')
    win.storage.set('refresh_token', 'r')
    await expect(win.client.logout()).resolves.toBe(false)
    expect(shell.size).toBe(0)
  })
})

describe('uploads', () => {
  it('reports progress and answers the url of the stored file', async () => {
    const win = windowFor()
    await signIn(win)
    const bytes = new Uint8Array(512 * 1024).map((_, i) => i % 251)
    const progress = []

    const result = await win.uploads.uploadFile(new File([bytes], '头像 1.png', { type: 'image/png' }), { onProgress: (f) => progress.push(f) })

    expect(result.fileName).toBe('头像 1.png')
    expect(result.ossId).toMatch(/^\d+$/)
    expect(result.url.startsWith(`${env.standin.origin}/files/${result.ossId}/`)).toBe(true)
    expect(progress.length).toBeGreaterThan(0)
    expect(progress.every((f, i) => f >= 0 && f <= 1 && (i === 0 || f >= progress[i - 1]))).toBe(true)
    expect(progress.at(-1)).toBe(1)
    const stored = await fetch(result.url)
    expect(stored.headers.get('content-type')).toBe('image/png')
    expect(Buffer.from(await stored.arrayBuffer()).equals(Buffer.from(bytes))).toBe(true)
    const sent = win.wire.find((entry) => entry.config.url === '/app/resource/oss/upload').config
    expect(String(sent.headers.get('Content-Type'))).toMatch(/^multipart\/form-data; boundary=/)
  })
})
