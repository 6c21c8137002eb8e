// The admin API: who may call it, and what it does to the stand-in.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { isLoopbackAddress, isLoopbackSocket } from '../loopback.mjs'
import { DEMO_PASSWORD, bearer, encryptedPost, getJson, signIn, startStandin, useStandin } from './support.mjs'

// The accounts the seed file gives every fresh stand-in.
const SEEDED = ['demo', 'demo2', 'staff', 'hr', 'provider']

describe('loopback check', () => {
  it('takes 127.0.0.0/8 and ::1 in any spelling, and nothing else', () => {
    const table = [
      ['127.0.0.1', true],
      ['127.255.255.254', true],
      ['::1', true],
      ['0:0:0:0:0:0:0:1', true],
      ['::ffff:127.0.0.1', true],
      ['::FFFF:127.1.2.3', true],
      ['::ffff:7f00:1', true],
      ['128.0.0.1', false],
      ['126.255.255.255', false],
      ['10.0.0.1', false],
      ['192.168.1.10', false],
      ['0.0.0.0', false],
      ['::', false],
      ['::2', false],
      ['1::1', false],
      ['fe80::1', false],
      ['::1%lo', false],
      ['::ffff:10.0.0.1', false],
      ['::ffff:0:127.0.0.1', false],
      ['::127.0.0.1', false],
      ['0127.0.0.1', false],
      ['127.0.0.1.example', false],
      ['localhost', false],
      ['', false],
      [undefined, false],
    ]
    for (const [address, loopback] of table) assert.equal(isLoopbackAddress(address), loopback, String(address))
  })

  it('needs both ends of the socket on loopback', () => {
    for (const [socket, loopback] of [
      [{ localAddress: '127.0.0.1', remoteAddress: '127.0.0.1' }, true],
      [{ localAddress: '::ffff:127.0.0.1', remoteAddress: '::1' }, true],
      [{ localAddress: '127.0.0.1', remoteAddress: '192.168.1.10' }, false],
      [{ localAddress: '192.168.1.2', remoteAddress: '127.0.0.1' }, false],
      [{ remoteAddress: '127.0.0.1' }, false],
      [undefined, false],
    ]) {
      assert.equal(isLoopbackSocket(socket), loopback, JSON.stringify(socket))
    }
  })
})

describe('admin API', () => {
  const served = useStandin({ accessTtlMs: 60_000, refreshTtlMs: 120_000 })

  it('serves a loopback caller whatever its headers claim, and refuses one off loopback whatever they claim', async () => {
    const claimed = await getJson(served.origin, '/__admin/stats', { 'X-Forwarded-For': '203.0.113.9', Forwarded: 'for=203.0.113.9' })
    assert.equal(claimed.body.code, 200)
    // In memory, no socket: the request's socket has no loopback address.
    const refused = await served.standin.app.inject({
      method: 'POST',
      url: '/__admin/reset-stats',
      remoteAddress: '203.0.113.9',
      headers: { 'X-Forwarded-For': '127.0.0.1' },
    })
    assert.equal(refused.statusCode, 403)
    assert.deepEqual(refused.json(), { code: 403, msg: '仅限本机访问', data: null })
    // Counted, and the counts were not reset.
    assert.equal((await served.admin.stats()).requests['POST /__admin/reset-stats'], 1)
  })

  it('is not there unless the admin option is on', async () => {
    const plain = await startStandin({ admin: false })
    try {
      assert.deepEqual((await getJson(plain.origin, '/__admin/state')).body, { code: 404, msg: '接口不存在', data: null })
    } finally {
      await plain.standin.close()
    }
  })

  it('shows the state without a secret in it', async () => {
    const credentials = await signIn(served.origin, 'demo')
    const upload = new FormData()
    upload.append('file', new Blob([new Uint8Array(10)], { type: 'image/png' }), 'a.png')
    await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', body: upload, headers: bearer(credentials.access_token) })

    const state = await served.admin.state()

    assert.deepEqual(
      state.accounts.map(({ id, username }) => [id, username]),
      [
        ['1930000000000000001', 'demo'],
        ['1930000000000000002', 'demo2'],
        ['1930000000000000201', 'staff'],
        ['1930000000000000202', 'hr'],
        ['1930000000000000203', 'provider'],
      ],
    )
    assert.deepEqual(state.tokens, { access: 1, refresh: 1 })
    assert.deepEqual([state.uploads.count, state.uploads.bytes, state.uploads.files[0].name], [1, 10, 'a.png'])
    assert.equal(state.stats.requests['POST /auth/login'], 1)
    const text = JSON.stringify(state)
    for (const secret of [credentials.access_token, credentials.refresh_token, credentials.user_sig, DEMO_PASSWORD, 'salt', 'passwordHash']) {
      assert.ok(!text.includes(secret), secret)
    }
  })

  it('resets to the seeded state', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    await served.admin.seed({ accounts: [{ username: 'carol' }], files: [{ name: 'a.txt', contentBase64: 'aGk=' }] })
    await served.admin.shiftClock(1000)
    await served.admin.setFault('user.getInfo', { status: 500 })
    await served.admin.setUnauthorizedStatus(401)

    await served.admin.reset()

    const state = await served.admin.state()
    assert.deepEqual(
      state.accounts.map((account) => account.username),
      SEEDED,
    )
    assert.deepEqual(
      [state.tokens, state.uploads.count, state.clock.offsetMs, state.faults, state.auth],
      [{ access: 0, refresh: 0 }, 0, 0, {}, { unauthorizedStatus: 200 }],
    )
    assert.deepEqual(Object.keys(state.stats.requests), ['GET /__admin/state'])
    assert.equal((await getJson(served.origin, '/app/user/getInfo', bearer(token))).body.code, 401)
  })

  it('seeds accounts that can sign in and files that are served, and refuses a clash whole', async () => {
    const added = await served.admin.seed({
      accounts: [{ username: 'carol', password: 'carol-pw', phonenumber: '13900000003', nickname: '卡罗尔' }, { username: 'dave' }],
      files: [{ name: 'hello.txt', type: 'text/plain', contentBase64: Buffer.from('hello').toString('base64') }],
    })
    assert.deepEqual(added.accounts, [
      { id: '1930000000000000204', username: 'carol' },
      { id: '1930000000000000205', username: 'dave' },
    ])
    const { access_token: token } = await signIn(served.origin, '13900000003', 'carol-pw')
    const info = await fetch(`${served.origin}/app/user/getInfo`, { headers: bearer(token) })
    // Ids above 2^53 go out as bare integers, every digit kept.
    assert.match(await info.text(), /"id":1930000000000000204,/)
    await signIn(served.origin, 'dave', DEMO_PASSWORD)
    const file = await fetch(added.files[0].url)
    assert.equal(await file.text(), 'hello')
    assert.equal(file.headers.get('content-disposition'), "attachment; filename*=UTF-8''hello.txt")

    const clash = await fetch(`${served.origin}/__admin/seed`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ accounts: [{ username: 'erin' }, { username: 'demo' }] }),
    })
    assert.deepEqual([clash.status, await clash.json()], [400, { code: 400, msg: '账号已存在 demo', data: null }])
    assert.deepEqual(
      (await served.admin.state()).accounts.map((account) => account.username),
      [...SEEDED, 'carol', 'dave'],
    )
  })

  it('shifts the service clock, and tokens expire by it', async () => {
    const credentials = await signIn(served.origin, 'demo')
    const info = () => getJson(served.origin, '/app/user/getInfo', bearer(credentials.access_token))
    const refresh = (token) => encryptedPost(served.origin, '/auth/refresh', { refresh_token: token, client_id: 'quillo-standin-test' })

    await served.admin.shiftClock(59_000)
    assert.equal((await info()).body.code, 200)
    const shifted = await served.admin.shiftClock(2_000)
    assert.equal(shifted.offsetMs, 61_000)
    assert.equal((await info()).body.code, 401)

    const renewed = await refresh(credentials.refresh_token)
    assert.equal(renewed.body.code, 200)
    await served.admin.shiftClock(120_000)
    const late = await refresh(renewed.body.data.refresh_token)
    assert.deepEqual([late.status, late.body.code], [401, 401])
  })

  it('refuses an account it does not know in the same words in every area', async () => {
    const calls = [
      ['GET', '/__admin/quick-phrases?username=nobody'],
      ['GET', '/__admin/star-show/favorites?username=nobody'],
      ['GET', '/__admin/wallet?username=nobody'],
      ['GET', '/__admin/youth?username=nobody'],
      ['GET', '/__admin/market/favorites?username=nobody'],
      ['POST', '/__admin/groups/can-create', { username: 'nobody', canCreate: true }],
      ['POST', '/__admin/workspace/roles', { username: 'nobody', role: 'HR_SERVICE', granted: true }],
    ]
    for (const [method, url, payload] of calls) {
      const body = payload && JSON.stringify(payload)
      const answer = await fetch(`${served.origin}${url}`, { method, body, headers: body ? { 'Content-Type': 'application/json' } : {} })
      assert.deepEqual([answer.status, await answer.json()], [200, { code: 404, msg: '账号不存在 nobody', data: null }], url)
    }
  })

  it("switches a route's failure on and off", async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    const info = async () => {
      const { status, body } = await getJson(served.origin, '/app/user/getInfo', bearer(token))
      return { status, body }
    }

    await served.admin.setFault('user.getInfo', { status: 503 })
    assert.deepEqual(await info(), { status: 503, body: { code: 503, msg: '服务繁忙，请稍后再试', data: null } })

    await served.admin.setFault('user.getInfo', { code: 1001, msg: '维护中' })
    assert.deepEqual(await info(), { status: 200, body: { code: 1001, msg: '维护中', data: null } })

    await served.admin.setFault('user.getInfo', { delayMs: 150 })
    const started = Date.now()
    assert.equal((await info()).body.data.username, 'demo')
    assert.ok(Date.now() - started >= 140)

    await served.admin.setFault('user.getInfo', null)
    assert.equal((await info()).body.code, 200)
    // Other routes were never touched.
    assert.equal((await getJson(served.origin, '/health')).body.code, 200)
  })
})

describe('request counts', () => {
  it('stay one entry per route pattern however many distinct paths arrive', async () => {
    const served = await startStandin()
    try {
      await served.admin.resetStats()
      for (let i = 0; i < 300; i++) await fetch(`${served.origin}/nothing/${i}?q=${i}`)
      for (let i = 0; i < 30; i++) await fetch(`${served.origin}/files/${i}/f${i}.png`)
      assert.deepEqual((await served.admin.stats()).requests, {
        'GET (no route)': 300,
        'GET /files/:ossId/:name': 30,
        'GET /__admin/stats': 1,
      })
    } finally {
      await served.standin.close()
    }
  })
})
