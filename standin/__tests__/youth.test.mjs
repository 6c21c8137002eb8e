// Youth mode: the account's own clock decides the daily limit and the curfew, the guardian
// password lifts a lock, a reset needs the bound phone's code and waits out its cooldown,
// and a restricted account cannot send gifts whatever its client shows.
import assert from 'node:assert/strict'
import { describe, it, mock } from 'node:test'
import { bearer, encryptedPost, signIn, startStandin, useStandin } from './support.mjs'

const DEMO_PHONE = '13800000001'
const HOUR = 3600 * 1000
const served = useStandin()

async function call(method, path, token, body) {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: {
      ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      ...bearer(token),
    },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  return response.json()
}
const secret = async (path, token, body) => (await encryptedPost(served.origin, path, body, bearer(token))).body
const tokenOf = async (username = 'demo') => (await signIn(served.origin, username)).access_token
const status = async (token) => (await call('GET', '/app/minor/status', token)).data

// Moves the account's clock to the next local (UTC+08:00) "HH:mm".
async function moveTo(username, hhmm) {
  const { clock } = await served.admin.youth.state(username)
  const [h, m] = hhmm.split(':').map(Number)
  const local = new Date(`${clock.replace(' ', 'T')}Z`)
  let shift = (h * 60 + m - (local.getUTCHours() * 60 + local.getUTCMinutes())) * 60000 - local.getUTCSeconds() * 1000
  if (shift <= 0) shift += 24 * HOUR
  return served.admin.youth.shiftClock(username, shift)
}

async function enabled(token, password = '2468') {
  const answer = await secret('/app/minor/enable', token, {
    password,
    confirmPassword: password,
  })
  assert.equal(answer.code, 200, answer.msg)
  return answer.data
}

describe('youth mode', () => {
  it('starts off with the defaults and refuses a mismatched or malformed password', async () => {
    const token = await tokenOf()
    assert.deepEqual(await status(token), {
      enabled: false,
      forced: false,
      passwordSet: false,
      promptEnabled: false,
      dailyMinutes: 40,
      usedSeconds: 0,
      remainingSeconds: 2400,
      curfewStart: '22:00',
      curfewEnd: '06:00',
      lockReason: 'NONE',
      resetCooldownHours: 24,
      unlockUntil: null,
      resetEffectiveTime: null,
      passwordLockedUntil: null,
    })
    for (const [password, confirmPassword, msg] of [
      ['2468', '2469', '两次输入不一致，请重新设置'],
      ['24a8', '24a8', '监护密码需为 4 位数字'],
      ['24680', '24680', '监护密码需为 4 位数字'],
    ]) {
      assert.equal(
        (
          await secret('/app/minor/enable', token, {
            password,
            confirmPassword,
          })
        ).msg,
        msg,
      )
    }
    // Secrets come only in encrypted bodies.
    const plain = await call('POST', '/app/minor/enable', token, {
      password: '2468',
      confirmPassword: '2468',
    })
    assert.notEqual(plain.code, 200)
    assert.equal((await status(token)).enabled, false)
  })

  it('takes a guardian password from the operator as from the user, and never shows it', async () => {
    const token = await tokenOf()
    // Midday, so the curfew cannot be the lock the limit is checked against.
    await moveTo('demo', '12:00')
    const view = await served.admin.youth.setup('demo', { enabled: true, password: '1357', dailyMinutes: 1, usedSeconds: 60 })
    assert.equal(JSON.stringify(view).includes('1357'), false)
    assert.deepEqual([view.passwordSet, view.lockReason], [true, 'DAILY_LIMIT'])
    assert.equal((await secret('/app/minor/unlock', token, { password: '2468' })).msg, '监护密码错误')
    assert.equal((await secret('/app/minor/unlock', token, { password: '1357' })).data.lockReason, 'NONE')
  })

  it('counts heartbeats until the daily limit locks, and the password unlocks for an hour', async () => {
    const token = await tokenOf()
    await moveTo('demo', '12:00')
    await enabled(token)
    await served.admin.youth.setup('demo', { dailyMinutes: 2 })
    const beat = (seconds) => call('POST', '/app/minor/heartbeat', token, { seconds })
    assert.equal((await beat(91)).code, 400, 'more than 90 s per beat is refused')
    assert.equal((await beat(90)).data.remainingSeconds, 30)
    const locked = (await beat(30)).data
    assert.deepEqual([locked.usedSeconds, locked.remainingSeconds, locked.lockReason], [120, 0, 'DAILY_LIMIT'])
    // A locked account counts nothing more.
    assert.equal((await beat(60)).data.usedSeconds, 120)

    assert.equal((await secret('/app/minor/unlock', token, { password: '1357' })).msg, '监护密码错误')
    const unlocked = await secret('/app/minor/unlock', token, {
      password: '2468',
    })
    assert.equal(unlocked.data.lockReason, 'NONE')
    assert.match(unlocked.data.unlockUntil, /^\d{4}-\d{2}-\d{2} 13:00:\d{2}$/)
    await served.admin.youth.shiftClock('demo', HOUR)
    assert.equal((await status(token)).lockReason, 'DAILY_LIMIT')
    // The next day starts a fresh budget.
    await moveTo('demo', '09:00')
    assert.deepEqual([(await status(token)).lockReason, (await status(token)).usedSeconds], ['NONE', 0])
  })

  it('locks during the curfew, only for an account in youth mode', async () => {
    const token = await tokenOf()
    const other = await tokenOf('demo2')
    await moveTo('demo', '22:30')
    await moveTo('demo2', '22:30')
    await enabled(token)
    assert.equal((await status(token)).lockReason, 'CURFEW')
    assert.equal((await status(other)).lockReason, 'NONE')
    await moveTo('demo', '06:00')
    assert.equal((await status(token)).lockReason, 'NONE')
  })

  it('refuses gifts while youth mode is on, locked or not', async () => {
    const token = await tokenOf()
    await moveTo('demo', '12:00')
    await enabled(token)
    const send = {
      giftId: '1',
      receiverImUserId: 'u_demo2',
      scene: 'c2c',
      requestId: 'r-youth-1',
      fundPassword: '246810',
    }
    assert.equal((await secret('/app/gift/send', token, send)).msg, '青少年模式下暂不支持送礼')
    await served.admin.youth.setup('demo', { usedSeconds: 2400 })
    assert.equal((await status(token)).lockReason, 'DAILY_LIMIT')
    assert.equal(
      (
        await secret('/app/gift/send', token, {
          ...send,
          requestId: 'r-youth-2',
        })
      ).msg,
      '青少年模式下暂不支持送礼',
    )
  })

  it('disables with the password, except when forced', async () => {
    const token = await tokenOf()
    await enabled(token)
    assert.equal((await secret('/app/minor/disable', token, { password: '0000' })).msg, '监护密码错误')
    assert.equal((await secret('/app/minor/disable', token, { password: '2468' })).data.enabled, false)

    await served.admin.youth.setup('demo', { forced: true })
    const forced = await status(token)
    assert.deepEqual([forced.enabled, forced.forced, forced.passwordSet], [true, true, false])
    await enabled(token, '1111')
    assert.match((await secret('/app/minor/disable', token, { password: '1111' })).msg, /不能关闭青少年模式/)
  })

  it('locks the password after five wrong tries', async () => {
    const token = await tokenOf()
    await enabled(token)
    for (let i = 0; i < 4; i++) assert.equal((await secret('/app/minor/unlock', token, { password: '0000' })).msg, '监护密码错误')
    assert.equal((await secret('/app/minor/unlock', token, { password: '0000' })).msg, '监护密码错误次数过多，请稍后再试')
    assert.equal((await secret('/app/minor/unlock', token, { password: '2468' })).msg, '监护密码错误次数过多，请稍后再试')
    assert.notEqual((await status(token)).passwordLockedUntil, null)
    await served.admin.youth.shiftClock('demo', 16 * 60000)
    assert.equal((await secret('/app/minor/unlock', token, { password: '2468' })).code, 200)
  })

  it('resets the password with the phone code after the cooldown; a right password withdraws it', async () => {
    const token = await tokenOf()
    await enabled(token)
    const codeOf = async () => {
      assert.equal((await call('GET', '/app/minor/reset/smsCode', token)).code, 200)
      return (await served.admin.sms.code(DEMO_PHONE, 'minor_reset')).code
    }
    const first = await codeOf()
    assert.equal(
      (
        await secret('/app/minor/reset/request', token, {
          smsCode: first === '000000' ? '000001' : '000000',
        })
      ).msg,
      '验证码错误',
    )
    const requested = await secret('/app/minor/reset/request', token, {
      smsCode: first,
    })
    assert.equal(requested.code, 200, requested.msg)
    assert.notEqual(requested.data.resetEffectiveTime, null)
    assert.equal((await call('GET', '/app/minor/reset/smsCode', token)).msg, '监护密码重置申请中')

    // One right password entry during the cooldown withdraws the reset.
    await secret('/app/minor/unlock', token, { password: '2468' })
    assert.equal((await status(token)).resetEffectiveTime, null)

    // The resend interval runs on the service clock.
    await served.admin.shiftClock(61000)
    await secret('/app/minor/reset/request', token, {
      smsCode: await codeOf(),
    })
    await served.admin.youth.shiftClock('demo', 24 * HOUR)
    const after = await status(token)
    assert.deepEqual([after.enabled, after.passwordSet, after.resetEffectiveTime], [false, false, null])
  })

  it('writes neither the guardian password nor the reset code to its request log', async () => {
    const logged = []
    const spy = mock.method(console, 'log', (...args) => logged.push(args.join(' ')))
    const own = await startStandin({ log: true })
    try {
      const token = (await signIn(own.origin, 'demo')).access_token
      const post = async (path, body) => (await encryptedPost(own.origin, path, body, bearer(token))).body
      assert.equal((await post('/app/minor/enable', { password: '8642', confirmPassword: '8642' })).code, 200)
      await post('/app/minor/unlock', { password: '8642' })
      await fetch(`${own.origin}/app/minor/reset/smsCode`, { headers: bearer(token) })
      const { code } = await own.admin.sms.code(DEMO_PHONE, 'minor_reset')
      assert.equal((await post('/app/minor/reset/request', { smsCode: code })).code, 200)
      assert.ok(logged.some((line) => line.includes('/app/minor/reset/request')))
      assert.deepEqual(
        logged.filter((line) => line.includes('8642') || line.includes(code)),
        [],
      )
    } finally {
      spy.mock.restore()
      await own.standin.close()
    }
  })
})
