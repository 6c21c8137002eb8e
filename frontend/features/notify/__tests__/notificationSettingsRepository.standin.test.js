// @vitest-environment node
// The notification settings repository and the sound service against the in-process
// stand-in: the server's list filtered and merged, the inverted flags both ways, each
// account its own settings, and the server's refusals as the repository's errors.
import { describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { MessageNotificationSoundService } from '../messageNotificationSoundService.js'
import { DEFAULT_REMOTE_SETTINGS, createNotificationSettingsRepository } from '../notificationSettingsRepository.js'

const env = useStandin()

async function signedInWindow(username = 'demo') {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  return { win, repository: createNotificationSettingsRepository(win.http) }
}

describe('notification settings against the stand-in', () => {
  it('lists the sounds the server has on, and reads the defaults of an account that stored none', async () => {
    const { repository } = await signedInWindow()
    const sounds = await repository.listSounds()
    expect(sounds.map((sound) => sound.soundKey)).toEqual(['sound_1', 'sound_2', 'sound_3', 'sound_4', 'sound_5', 'sound_6', 'sound_7', 'sound_8'])
    expect(sounds[1]).toMatchObject({ name: '提示音 2', status: '0' })
    expect(await repository.getSetting()).toEqual(DEFAULT_REMOTE_SETTINGS)
  })

  it('writes the flags inverted and reads them back as booleans, per account', async () => {
    const demo = await signedInWindow('demo')
    const demo2 = await signedInWindow('demo2')
    const settings = { ...DEFAULT_REMOTE_SETTINGS, soundKey: 'sound_2', inAppSoundEnabled: false, inAppVibrateEnabled: false }
    await demo.repository.updateSetting(settings)
    expect(await env.admin.notificationSettings('demo')).toEqual({
      stored: true,
      setting: {
        soundKey: 'sound_2',
        callSoundKey: 'sound_8',
        systemPushEnabled: '0',
        inAppBannerEnabled: '0',
        inAppSoundEnabled: '1',
        inAppVibrateEnabled: '1',
      },
    })
    expect(await demo.repository.getSetting()).toEqual(settings)
    expect(await demo2.repository.getSetting()).toEqual(DEFAULT_REMOTE_SETTINGS)
  })

  it('fails with the server message, or the fixed text when the server gives none', async () => {
    const { repository } = await signedInWindow()
    await expect(repository.updateSetting({ ...DEFAULT_REMOTE_SETTINGS, soundKey: 'sound_12' })).rejects.toThrow('参数 soundKey 无效')
    await env.admin.setFault('notify.sounds', { code: 500, msg: '提示音维护中' })
    await expect(repository.listSounds()).rejects.toThrow('提示音维护中')
    await env.admin.setFault('notify.setting', { code: 500, msg: '' })
    await expect(repository.getSetting()).rejects.toThrow('获取通知设置失败')
    await env.admin.setFault('notify.settingUpdate', { status: 502 })
    await expect(repository.updateSetting(DEFAULT_REMOTE_SETTINGS)).rejects.toThrow('服务繁忙，请稍后再试')
  })

  it('carries a choice made in one window to the server and into a later sign-in elsewhere', async () => {
    const first = await signedInWindow()
    const chosen = new MessageNotificationSoundService({
      storage: first.win.storage,
      repository: first.repository,
      isChatSignedIn: () => false,
      createAudio: () => ({}),
    })
    await chosen.setSoundKey('sound_5')
    await chosen.setEnabled(false)
    expect((await env.admin.notificationSettings('demo')).setting).toMatchObject({ soundKey: 'sound_5', inAppSoundEnabled: '1' })

    const second = await signedInWindow()
    const later = new MessageNotificationSoundService({
      storage: second.win.storage,
      repository: second.repository,
      isChatSignedIn: () => true,
      createAudio: () => ({}),
    })
    expect(later.currentSettingsSnapshot()).toEqual({ soundEnabled: true, soundKey: 'sound_8', bannerEnabled: true })
    await later.onLoginCompleted()
    expect(later.currentSettingsSnapshot()).toEqual({ soundEnabled: false, soundKey: 'sound_5', bannerEnabled: true })
    expect(second.win.storage.get('notification_sound_key')).toBe('sound_5')
  })
})
