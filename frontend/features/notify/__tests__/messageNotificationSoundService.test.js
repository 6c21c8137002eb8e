// The notification sound service over a fake store, server and players: the sound-key
// table, the merge with the server's list, the server's inverted flags, what is stored,
// when sounds play and stop, and when settings go to the server.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  FALLBACK_SOUND_OPTIONS,
  MessageNotificationSoundService,
  SOUND_URL_MAP,
  mergeSoundOptions,
  soundUrlOf,
  validSoundKey,
} from '../messageNotificationSoundService.js'
import { serverFlag, settingsFromServer, settingsToServer } from '../notificationSettingsRepository.js'

function fakePlayer(src) {
  const listeners = {}
  return {
    src,
    currentTime: 5,
    paused: true,
    play: vi.fn(function () {
      this.paused = false
      return Promise.resolve()
    }),
    pause: vi.fn(function () {
      this.paused = true
    }),
    addEventListener: (name, handler) => (listeners[name] = handler),
    fire: (name) => listeners[name]?.(),
  }
}

function setup({ store = {}, chatSignedIn = false, visible = true, repository = {} } = {}) {
  const values = new Map(Object.entries(store))
  const players = []
  const repo = {
    listSounds: vi.fn(async () => []),
    getSetting: vi.fn(async () => settingsFromServer({})),
    updateSetting: vi.fn(async () => {}),
    ...repository,
  }
  const page = { visible }
  const service = new MessageNotificationSoundService({
    storage: { get: (key) => (values.has(key) ? values.get(key) : null), set: (key, value) => values.set(key, String(value)) },
    repository: repo,
    isChatSignedIn: () => chatSignedIn,
    createAudio: (src) => {
      const player = fakePlayer(src)
      players.push(player)
      return player
    },
    isPageVisible: () => page.visible,
    now: () => 1_700_000_000_000,
  })
  return { service, values, players, repo, page }
}

beforeEach(() => vi.spyOn(console, 'warn').mockImplementation(() => {}))
afterEach(() => vi.restoreAllMocks())

describe('sound keys', () => {
  it.each([
    ['sound_1', '/audio/msg_sound_1.wav'],
    ['sound_2', '/audio/msg_sound_2.mp3'],
    ['sound_3', '/audio/msg_sound_3.mp3'],
    ['sound_4', '/audio/msg_sound_4.wav'],
    ['sound_5', '/audio/msg_sound_5.wav'],
    ['sound_6', '/audio/msg_sound_6.wav'],
    ['sound_7', '/audio/msg_sound_7.wav'],
    ['sound_8', '/audio/msg_sound_8.wav'],
    [' sound_2 ', '/audio/msg_sound_2.mp3'],
    ['sound_12', '/audio/msg_sound_8.wav'],
    ['sound_0', '/audio/msg_sound_8.wav'],
    ['', '/audio/msg_sound_8.wav'],
    [null, '/audio/msg_sound_8.wav'],
    [8, '/audio/msg_sound_8.wav'],
  ])('%j plays %s', (key, file) => {
    expect(soundUrlOf(key)).toBe(file)
  })

  it('names the eight fixed sounds and keeps a key only while it is one of them', () => {
    expect(FALLBACK_SOUND_OPTIONS.map((option) => [option.soundKey, option.name, option.status])).toEqual(
      Object.keys(SOUND_URL_MAP).map((key, i) => [key, `提示音 ${i + 1}`, '0']),
    )
    expect([validSoundKey('sound_12'), validSoundKey('SOUND_1'), validSoundKey('sound_4')]).toEqual(['sound_8', 'sound_8', 'sound_4'])
  })

  it('merges a server list into exactly the eight fixed entries', () => {
    const merged = mergeSoundOptions([
      { soundKey: 'sound_9', name: 'Nine' },
      { soundKey: ' sound_3 ', name: ' ', callName: ' Ring ', status: '0' },
    ])
    expect(merged.map((option) => option.soundKey)).toEqual(Object.keys(SOUND_URL_MAP))
    expect(merged[2]).toEqual({ ...FALLBACK_SOUND_OPTIONS[2], callName: 'Ring' })
  })
})

describe('server settings', () => {
  it.each([
    ['"1" off', '1', false],
    ['0 on', 0, true],
    ['1 off', 1, false],
    ['"true" on', 'true', true],
    ['"false" off', 'false', false],
    ['a boolean as is', false, false],
    ['"yes" the default', 'yes', true],
    ['missing the default', undefined, true],
  ])('reads %s', (_, value, on) => {
    expect(serverFlag(value)).toBe(on)
    expect(settingsFromServer({ inAppSoundEnabled: value }).inAppSoundEnabled).toBe(on)
  })

  it('reads the call sound from its snake-case twin and blanks as the default, and writes the flags inverted', () => {
    expect(settingsFromServer({ soundKey: ' ', call_sound_key: 'sound_2' })).toMatchObject({ soundKey: 'sound_8', callSoundKey: 'sound_2' })
    expect(
      settingsToServer({
        soundKey: 'sound_1',
        callSoundKey: '',
        systemPushEnabled: true,
        inAppBannerEnabled: false,
        inAppSoundEnabled: true,
        inAppVibrateEnabled: false,
      }),
    ).toEqual({
      soundKey: 'sound_1',
      callSoundKey: 'sound_8',
      systemPushEnabled: '0',
      inAppBannerEnabled: '1',
      inAppSoundEnabled: '0',
      inAppVibrateEnabled: '1',
    })
  })
})

describe('start and sync', () => {
  it('starts from the stored choice, a bad stored key becoming the default, and the cached settings otherwise', () => {
    const { service } = setup({
      store: {
        notification_sound_key: 'sound_12',
        notification_sound_settings_cache: JSON.stringify({ inAppSoundEnabled: false, inAppBannerEnabled: 'no', soundKey: 'sound_2' }),
        notification_sound_options_cache: JSON.stringify([{ soundKey: 'sound_5', name: '清脆' }]),
      },
    })
    expect(service.currentSettingsSnapshot()).toEqual({ soundEnabled: false, soundKey: 'sound_8', bannerEnabled: true })
    expect(service.soundOptions()[4].name).toBe('清脆')
    expect(setup({ store: { notification_sound_enabled: '1', notification_sound_settings_cache: '{"inAppSoundEnabled":false}' } }).service.isEnabled()).toBe(
      true,
    )
    expect(setup({ store: { notification_sound_settings_cache: '{"soundKey":"sound_6"}' } }).service.currentSoundKey()).toBe('sound_6')
  })

  it('takes the server list and settings after the chat sign-in, and stores them with the sync time', async () => {
    const { service, values, repo } = setup({
      chatSignedIn: true,
      repository: {
        listSounds: vi.fn(async () => [
          { soundKey: 'sound_3', name: '' },
          { soundKey: 'sound_9', name: 'x' },
        ]),
        getSetting: vi.fn(async () => settingsFromServer({ soundKey: 'sound_3', inAppSoundEnabled: '1', inAppBannerEnabled: '1' })),
      },
    })
    await service.onLoginCompleted()
    expect(repo.listSounds).toHaveBeenCalledTimes(1)
    expect(service.currentSettingsSnapshot()).toEqual({ soundEnabled: false, soundKey: 'sound_3', bannerEnabled: false })
    expect(service.currentSoundName()).toBe('提示音 3')
    expect(Object.fromEntries([...values].filter(([key]) => key !== 'notification_sound_options_cache'))).toEqual({
      notification_sound_enabled: '0',
      notification_sound_key: 'sound_3',
      notification_sound_settings_cache: JSON.stringify({
        soundKey: 'sound_3',
        callSoundKey: 'sound_8',
        systemPushEnabled: true,
        inAppBannerEnabled: false,
        inAppSoundEnabled: false,
        inAppVibrateEnabled: true,
      }),
      notification_sound_cache_synced_at: '1700000000000',
    })
    expect(JSON.parse(values.get('notification_sound_options_cache'))).toHaveLength(8)
  })

  it('keeps the local state when the server fails, and asks nothing before the chat sign-in', async () => {
    const failing = vi.fn(async () => Promise.reject(new Error('获取通知设置失败')))
    const signedOut = setup({ repository: { getSetting: failing } })
    await signedOut.service.onLoginCompleted()
    expect(signedOut.repo.listSounds).not.toHaveBeenCalled()

    const { service, values } = setup({ chatSignedIn: true, store: { notification_sound_key: 'sound_4' }, repository: { getSetting: failing } })
    await service.onLoginCompleted()
    expect(service.currentSoundKey()).toBe('sound_4')
    expect(values.get('notification_sound_key')).toBe('sound_4')
  })
})

describe('changes', () => {
  it('stores a change locally only without the chat sign-in or a stored token', async () => {
    const { service, values, repo } = setup()
    await service.setSoundKey('sound_2')
    expect(values.get('notification_sound_key')).toBe('sound_2')
    expect(repo.updateSetting).not.toHaveBeenCalled()
  })

  it('sends a change with a stored token, once per real change, and not when asked not to', async () => {
    const { service, repo, values } = setup({ store: { refresh_token: 'r1' } })
    await service.setSoundKey('sound_2')
    await service.setSoundKey(' sound_2 ')
    await service.setEnabled(false, { syncRemote: false })
    await service.setBannerEnabled(false)
    expect(repo.updateSetting.mock.calls.map(([settings]) => [settings.soundKey, settings.inAppSoundEnabled, settings.inAppBannerEnabled])).toEqual([
      ['sound_2', true, true],
      ['sound_2', false, false],
    ])
    expect(values.get('notification_sound_cache_synced_at')).toBe('1700000000000')
  })

  it('ignores a failed upload, keeping the change', async () => {
    const { service } = setup({ chatSignedIn: true, repository: { updateSetting: vi.fn(async () => Promise.reject(new Error('更新通知设置失败'))) } })
    await service.setSoundKey('sound_5')
    expect([service.currentSoundKey(), service.cacheSyncedAt()]).toEqual(['sound_5', 0])
  })

  it('applies another window change: booleans only, the key made valid', () => {
    const { service, values } = setup()
    service.applyExternalSettingsUpdate({ soundEnabled: 'false', soundKey: 'sound_99', bannerEnabled: false })
    expect(service.currentSettingsSnapshot()).toEqual({ soundEnabled: true, soundKey: 'sound_8', bannerEnabled: false })
    service.applyExternalSettingsUpdate({ soundEnabled: false, soundKey: 'sound_6' })
    expect(service.currentSettingsSnapshot()).toEqual({ soundEnabled: false, soundKey: 'sound_6', bannerEnabled: false })
    expect(values.get('notification_sound_enabled')).toBe('0')
  })
})

describe('playing', () => {
  it('plays in-app sounds on one player only while the page is visible, replacing it when the sound changes', async () => {
    const { service, players, page } = setup()
    page.visible = false
    service.play()
    expect(players).toHaveLength(0)
    page.visible = true
    service.play()
    service.play()
    expect(players).toHaveLength(1)
    expect([players[0].src, players[0].play.mock.calls.length, players[0].currentTime]).toEqual(['/audio/msg_sound_8.wav', 2, 0])
    await service.setSoundKey('sound_2')
    service.play()
    expect(players.map((player) => player.src)).toEqual(['/audio/msg_sound_8.wav', '/audio/msg_sound_2.mp3'])
    expect(players[0].pause).toHaveBeenCalled()
  })

  it('plays desktop sounds while hidden, overlapping, and stops them when sounds are turned off', async () => {
    const { service, players, page } = setup()
    page.visible = false
    service.playForDesktopNotification()
    service.playForDesktopNotification()
    expect(players.map((player) => player.paused)).toEqual([false, false])
    players[0].fire('ended')
    expect(service.desktopPlayers.size).toBe(1)
    await service.setEnabled(false)
    expect(players[1].paused).toBe(true)
    expect(service.desktopPlayers.size).toBe(0)
    service.playForDesktopNotification()
    service.play()
    expect(players).toHaveLength(2)
  })

  it('previews any key whatever the switch, and skips a sound the page refuses to play', async () => {
    const { service, players, page } = setup({ store: { notification_sound_enabled: '0' } })
    page.visible = false
    service.playPreviewForKey('sound_7')
    expect(players[0].src).toBe('/audio/msg_sound_7.wav')
    players[0].play.mockImplementation(() => Promise.reject(new Error('NotAllowedError')))
    expect(() => service.playPreviewForKey('sound_7')).not.toThrow()
  })
})
