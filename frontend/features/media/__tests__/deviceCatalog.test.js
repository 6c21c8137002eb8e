import { describe, expect, it } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { createDeviceCatalog, normalizeMicrophones } from '../deviceCatalog.js'

const CATALOG_KEY = 'audio_message_recording_device_catalog'
const PREFERRED_KEY = 'audio_message_recording_preferred_microphone_id'

function setup(entries = {}, devices = []) {
  const store = memoryStorage(entries)
  const nav = { mediaDevices: { enumerateDevices: async () => devices } }
  return { store, catalog: createDeviceCatalog({ store, navigator: () => nav, now: () => 1700 }) }
}

describe('the microphone catalog', () => {
  it('drops blank ids and later duplicates and names unnamed entries', () => {
    expect(
      normalizeMicrophones([
        { deviceId: 'a', label: 'USB' },
        { deviceId: '  ', label: 'ghost' },
        { deviceId: 'a', label: 'USB again' },
        { deviceId: 'b', label: '  ' },
        null,
      ]),
    ).toEqual([
      { deviceId: 'a', label: 'USB' },
      { deviceId: 'b', label: '未命名设备' },
    ])
  })

  it('enumerates audio inputs only, preferring "default" as the default', async () => {
    const { catalog } = setup({}, [
      { kind: 'videoinput', deviceId: 'cam', label: 'Cam' },
      { kind: 'audioinput', deviceId: 'usb', label: 'USB' },
      { kind: 'audioinput', deviceId: 'default', label: 'Default' },
      { kind: 'audiooutput', deviceId: 'spk', label: 'Speaker' },
    ])
    expect(await catalog.enumerateMicrophones()).toEqual({
      microphones: [
        { deviceId: 'usb', label: 'USB' },
        { deviceId: 'default', label: 'Default' },
      ],
      defaultMicrophoneId: 'default',
      refreshedAt: 1700,
    })
    const first = setup({}, [{ kind: 'audioinput', deviceId: 'usb', label: '' }])
    expect((await first.catalog.enumerateMicrophones()).defaultMicrophoneId).toBe('usb')
    const none = createDeviceCatalog({ store: memoryStorage(), navigator: () => ({}), now: () => 5 })
    expect(await none.enumerateMicrophones()).toEqual({ microphones: [], defaultMicrophoneId: '', refreshedAt: 5 })
  })

  it('saves with a listed default kept, an unlisted one replaced, and reads it back', () => {
    const { store, catalog } = setup()
    const mics = [
      { deviceId: 'usb', label: 'USB' },
      { deviceId: 'hdmi', label: 'HDMI' },
    ]
    expect(catalog.saveDeviceCatalog({ microphones: mics, defaultMicrophoneId: 'hdmi', refreshedAt: 42 })).toMatchObject({
      defaultMicrophoneId: 'hdmi',
      refreshedAt: 42,
    })
    expect(catalog.saveDeviceCatalog({ microphones: mics, defaultMicrophoneId: 'gone', refreshedAt: -3 })).toMatchObject({
      defaultMicrophoneId: 'usb',
      refreshedAt: 0,
    })
    expect(catalog.saveDeviceCatalog({ microphones: mics })).toMatchObject({ refreshedAt: 1700 })
    expect(catalog.readDeviceCatalog()).toEqual(JSON.parse(store.get(CATALOG_KEY)))
  })

  it.each([
    ['missing', undefined],
    ['unreadable', '{not json'],
    ['not an object', '"text"'],
  ])('reads the empty catalog when the stored one is %s', (_, stored) => {
    const { catalog } = setup(stored === undefined ? {} : { [CATALOG_KEY]: stored })
    expect(catalog.readDeviceCatalog()).toEqual({ microphones: [], defaultMicrophoneId: '', refreshedAt: 0 })
  })

  it('reads a stored default that is not listed as ""', () => {
    const { catalog } = setup({
      [CATALOG_KEY]: JSON.stringify({ microphones: [{ deviceId: 'usb', label: 'USB' }], defaultMicrophoneId: 'gone', refreshedAt: 9 }),
    })
    expect(catalog.readDeviceCatalog()).toEqual({ microphones: [{ deviceId: 'usb', label: 'USB' }], defaultMicrophoneId: '', refreshedAt: 9 })
  })
})

describe('the preferred microphone', () => {
  it('writes only an update with microphoneId; blank removes the key', () => {
    const { store, catalog } = setup({ [PREFERRED_KEY]: ' usb ' })
    expect(catalog.readPreferredMicrophone()).toEqual({ microphoneId: 'usb' })
    expect(catalog.savePreferredMicrophone({ other: 1 })).toEqual({ microphoneId: 'usb' })
    expect(catalog.savePreferredMicrophone({ microphoneId: 'hdmi' })).toEqual({ microphoneId: 'hdmi' })
    expect(catalog.savePreferredMicrophone({ microphoneId: '  ' })).toEqual({ microphoneId: '' })
    expect(store.map.has(PREFERRED_KEY)).toBe(false)
  })

  it('records with the preferred id only while the catalog lists it', () => {
    const listed = { microphones: [{ deviceId: 'usb', label: 'USB' }], defaultMicrophoneId: 'usb', refreshedAt: 1 }
    const { catalog } = setup({ [PREFERRED_KEY]: 'hdmi' })
    expect(catalog.effectiveRecordingMicrophone(listed)).toBe('usb')
    catalog.savePreferredMicrophone({ microphoneId: 'usb' })
    expect(catalog.effectiveRecordingMicrophone({ ...listed, defaultMicrophoneId: '' })).toBe('usb')
  })
})
