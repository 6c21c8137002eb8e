// The page's request layer in Chromium against the stand-in marketplace: CORS, the
// body encryption done by crypto-js/JSEncrypt on one side and node:crypto on the
// other, token refresh shared across waiting requests and across windows, uploads.
import assert from 'node:assert/strict'
import { existsSync, readFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { publicKeyBase64 } from '../../standin/crypto.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { Harness, scaled } from './harness.mjs'
import { apiPage, signIn, standinOnLine } from './marketplace.mjs'

const SIGN_IN_KEYS = [
  'access_token',
  'refresh_token',
  'user_sig',
  'im_user_id',
  'user_info_cache',
  'last_grant_type',
  'auto_login_enabled',
  'auto_login_user_id',
  'active_user_id',
]

async function sharedStore(shell) {
  const reply = await shell.invoke('main', 'list_auth_storage_entries')
  assert.equal(reply.ok, true, reply.error)
  return new Map(reply.value.map((entry) => [entry.key, entry.value]))
}

describe('server access in Chromium against the stand-in', { timeout: scaled(120_000) }, () => {
  const shell = new Harness()
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const line = new URL(runtime.baseUrls[0])
  let standin
  let main

  before(async () => {
    assert.ok(existsSync(settings.privateKeyPath), `no stand-in key at ${settings.privateKeyPath}: run scripts/standin --prepare, then scripts/build`)
    const privateKeyPem = readFileSync(settings.privateKeyPath, 'utf8')
    standin = await standinOnLine(line, { privateKeyPem, runtime, demoPassword: settings.demoPassword })
    await shell.start()
    await shell.ready
    main = await apiPage(shell, 'main')
    const baked = await main.evaluate(() => window.__quilloSpine.runtimeConfig().rsaPublicKeyBase64)
    assert.equal(baked, publicKeyBase64(privateKeyPem), 'the shell carries another public key than the stand-in holds: rebuild after scripts/standin --prepare')
  })
  afterEach((t) => shell.afterEach(t))
  after(async () => {
    await shell.stop()
    await standin?.close()
  })
  beforeEach(() => standin.resetStats())

  // Main signed in, once for the suite and again after a test ended it, with the
  // stand-in's counts starting from nothing.
  async function signedIn() {
    if (!(await sharedStore(shell)).has('access_token')) await signIn(main, { password: settings.demoPassword, clientId: runtime.windowsClientId })
    await standin.resetStats()
  }

  it('chooses the live line of a live and a dead one within the probe bound', async () => {
    const sockets = []
    const dead = createServer((socket) => sockets.push(socket)) // accepts, never answers
    await new Promise((resolve) => dead.listen(0, '127.0.0.1', resolve))
    try {
      const deadUrl = `http://127.0.0.1:${dead.address().port}`
      assert.deepEqual(await main.evaluate(([urls]) => window.__quilloApi.selectLine(urls, 3000), [[deadUrl, line.origin]]), {
        available: true,
        baseUrl: line.origin,
      })
      assert.deepEqual(await main.evaluate(([urls]) => window.__quilloApi.selectLine(urls, 300), [[deadUrl]]), { available: false, baseUrl: deadUrl })
    } finally {
      sockets.forEach((socket) => socket.destroy())
      await new Promise((resolve) => dead.close(resolve))
    }
    assert.equal(await main.evaluate(() => window.__quilloApi.baseUrlManager.initForStartup()), true)
    assert.equal((await sharedStore(shell)).get('best_base_url'), line.origin)
  })

  it('round-trips an encrypted request and its encrypted answer', async () => {
    const { login, userId } = await signIn(main, { password: settings.demoPassword, clientId: runtime.windowsClientId })
    assert.equal(login.code, 200)
    assert.equal(login.msg, '登录成功')
    assert.match(login.data.access_token, /^[\w-]{20,}$/)
    assert.equal(userId, '1930000000000000001')
    const store = await sharedStore(shell)
    assert.ok(SIGN_IN_KEYS.every((key) => store.has(key)))
  })

  it('gives three requests waiting on an expired token one refresh and three retries', async () => {
    await signedIn()
    const before = (await sharedStore(shell)).get('refresh_token')
    await standin.expireAccessTokens()
    const ids = await main.evaluate(() => Promise.all([1, 2, 3].map(() => window.__quilloApi.http.get('/app/user/getInfo').then((r) => r.data.data.id))))
    assert.deepEqual(ids, Array(3).fill('1930000000000000001'))
    const stats = await standin.stats()
    assert.equal(stats.refreshes, 1)
    assert.equal(stats.requests['GET /app/user/getInfo'], 6)
    assert.notEqual((await sharedStore(shell)).get('refresh_token'), before)
  })

  it('lets a popup holding an older refresh token go on with the one main renewed', async () => {
    await signedIn()
    await main.evaluate(() => window.__quilloSpine.openDesktopPopup('settings'))
    const popup = await apiPage(shell, 'modal-settings') // loads the store now
    // The popup's own first requests go out with the live token, before it expires.
    await popup.waitForLoadState('networkidle')
    await standin.expireAccessTokens()
    await main.evaluate(() => window.__quilloApi.http.get('/app/user/getInfo'))
    assert.equal((await standin.stats()).refreshes, 1)

    const name = await popup.evaluate(() => window.__quilloApi.http.get('/app/user/getInfo').then((r) => r.data.data.username))

    assert.equal(name, 'demo')
    assert.equal((await standin.stats()).refreshes, 1)
    const store = await sharedStore(shell)
    assert.ok(
      SIGN_IN_KEYS.every((key) => store.has(key)),
      'the popup ended the shared sign-in',
    )
    assert.equal(await popup.evaluate(() => window.__quilloApi.storage.get('refresh_token')), store.get('refresh_token'))
  })

  it('uploads a file with progress and answers its url', async () => {
    await signedIn()
    const result = await main.evaluate(async () => {
      const bytes = new Uint8Array(300 * 1024).map((_, i) => i % 199)
      const progress = []
      const file = new File([bytes], 'e2e.png', { type: 'image/png' })
      const uploaded = await window.__quilloApi.uploadRepository.uploadFile(file, { onProgress: (f) => progress.push(f) })
      const stored = new Uint8Array(await (await fetch(uploaded.url)).arrayBuffer())
      return { uploaded, progress, same: stored.length === bytes.length && stored.every((b, i) => b === bytes[i]) }
    })
    assert.equal(result.uploaded.fileName, 'e2e.png')
    assert.ok(result.uploaded.url.startsWith(`${line.origin}/files/${result.uploaded.ossId}/`))
    assert.ok(result.progress.length > 0 && result.progress.at(-1) === 1, JSON.stringify(result.progress))
    assert.ok(result.same)
  })

  it('ends the sign-in everywhere it is stored when the refresh is refused, and says so once', async () => {
    await signedIn()
    // A line chosen and stored, which the end of the sign-in leaves alone.
    assert.equal(await main.evaluate(() => window.__quilloApi.baseUrlManager.initForStartup()), true)
    await main.evaluate(() => {
      window.__unauthorized = 0
      window.addEventListener('zq:unauthorized', () => window.__unauthorized++)
    })
    await standin.expireAccessTokens()
    await standin.revokeRefreshTokens()
    const failures = await main.evaluate(() =>
      Promise.allSettled([1, 2, 3].map(() => window.__quilloApi.http.get('/app/user/getInfo'))).then((all) => all.map((r) => r.reason?.message)),
    )
    assert.deepEqual(failures, Array(3).fill('Unauthorized'))
    assert.equal(await main.evaluate(() => window.__unauthorized), 1)
    const store = await sharedStore(shell)
    assert.deepEqual(
      SIGN_IN_KEYS.filter((key) => store.has(key)),
      [],
    )
    assert.equal(store.get('best_base_url'), line.origin)
    assert.deepEqual(await main.evaluate((keys) => keys.filter((key) => window.__quilloApi.storage.get(key) !== null), SIGN_IN_KEYS), [])
  })
})
