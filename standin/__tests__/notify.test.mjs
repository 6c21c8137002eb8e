// Notification sounds and settings: the sound list, each account's own setting in the
// server's inverted flag form, the token's account only, and the admin read.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()

const setting = (changes = {}) => ({
  soundKey: 'sound_3',
  callSoundKey: 'sound_5',
  systemPushEnabled: '1',
  inAppBannerEnabled: '0',
  inAppSoundEnabled: '1',
  inAppVibrateEnabled: '0',
  ...changes,
})

const put = async (token, body) => {
  const response = await fetch(`${served.origin}/app/user/notification/setting`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json', ...bearer(token) },
    body: JSON.stringify(body),
  })
  return { status: response.status, body: await response.json() }
}

describe('notification sounds and settings', () => {
  it('lists the eight sounds and one switched off, to signed-in callers only', async () => {
    const refused = await getJson(served.origin, '/app/user/notification/sounds')
    assert.equal(refused.body.code, 401)
    const { access_token: token } = await signIn(served.origin, 'demo')
    const { body } = await getJson(served.origin, '/app/user/notification/sounds', bearer(token))
    assert.deepEqual(
      body.data.map((sound) => [sound.soundKey, sound.status]),
      [...Array.from({ length: 8 }, (_, i) => [`sound_${i + 1}`, '0']), ['sound_9', '1']],
    )
    assert.equal(body.data[0].name, '提示音 1')
  })

  it('keeps each account its own setting, read back whole, and a reset forgets it', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const demo2 = (await signIn(served.origin, 'demo2')).access_token
    const defaults = {
      soundKey: 'sound_8',
      callSoundKey: 'sound_8',
      systemPushEnabled: '0',
      inAppBannerEnabled: '0',
      inAppSoundEnabled: '0',
      inAppVibrateEnabled: '0',
    }
    assert.deepEqual((await getJson(served.origin, '/app/user/notification/setting', bearer(demo))).body.data, defaults)

    assert.deepEqual((await put(demo, setting())).body, { code: 200, msg: '设置已保存', data: null })
    assert.deepEqual((await getJson(served.origin, '/app/user/notification/setting', bearer(demo))).body.data, setting())
    assert.deepEqual((await getJson(served.origin, '/app/user/notification/setting', bearer(demo2))).body.data, defaults)
    assert.deepEqual(await served.admin.notificationSettings('demo'), { stored: true, setting: setting() })
    assert.deepEqual(await served.admin.notificationSettings('demo2'), { stored: false, setting: defaults })

    // A refused body changes nothing.
    assert.equal((await put(demo, setting({ soundKey: 'sound_12' }))).status, 400)
    assert.equal((await put(demo, { ...setting(), inAppSoundEnabled: false })).status, 400)
    assert.deepEqual((await served.admin.notificationSettings('demo')).setting, setting())

    await served.admin.reset()
    assert.deepEqual(await served.admin.notificationSettings('demo'), { stored: false, setting: defaults })
  })

  it('refuses a change without a valid token, and an admin read of an unknown account', async () => {
    assert.equal((await put('not-a-token', setting())).body.code, 401)
    assert.equal((await served.admin.notificationSettings('demo')).stored, false)
    await assert.rejects(served.admin.notificationSettings('nobody'), /404 账号不存在 nobody/)
  })

  it('fails the routes on a fault switch by their names', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    await served.admin.setFault('notify.setting', { code: 500, msg: '服务繁忙' })
    assert.deepEqual((await getJson(served.origin, '/app/user/notification/setting', bearer(token))).body, { code: 500, msg: '服务繁忙', data: null })
    await served.admin.setFault('notify.setting', null)
    assert.equal((await getJson(served.origin, '/app/user/notification/setting', bearer(token))).body.code, 200)
  })
})
