// The main window takes the sound settings the settings popup announced on the bus and
// sends them to the server; other windows leave them alone.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell, settle } from '../../../test/fakeShell.js'

// The service itself (and the chat client it imports) is not needed here.
vi.mock('../messageNotificationSoundService.js', () => ({ messageNotificationSoundService: null }))

afterEach(removeFakeShell)

const fakeService = () => {
  const current = { soundEnabled: true, soundKey: 'sound_8', bannerEnabled: true }
  return {
    currentSettingsSnapshot: () => ({ ...current }),
    applyExternalSettingsUpdate: vi.fn((update) => Object.assign(current, update)),
    syncCurrentSettingsToServer: vi.fn(async () => {}),
  }
}
const busEvent = (event, payload) => window.__QUILLO_IPC__.deliver({ kind: 'event', event, payload })

describe('sound settings receiver', () => {
  it('applies and uploads an update in the main window, ignoring malformed payloads', async () => {
    installFakeShell({ label: 'main' })
    const { installSoundSettingsReceiver } = await import('../soundSettingsSync.js')
    const service = fakeService()
    const remove = installSoundSettingsReceiver(service)
    await settle()
    busEvent('zq:notification-sound-settings-updated', { soundEnabled: false, soundKey: 'sound_2', bannerEnabled: true })
    busEvent('zq:notification-sound-settings-updated', 'sound_3')
    await settle()
    expect(service.applyExternalSettingsUpdate.mock.calls).toEqual([[{ soundEnabled: false, soundKey: 'sound_2', bannerEnabled: true }]])
    expect(service.syncCurrentSettingsToServer).toHaveBeenCalledTimes(1)
    // The main window's own announcement after sign-in comes back unchanged: not sent again.
    busEvent('zq:notification-sound-settings-updated', { soundEnabled: false, soundKey: 'sound_2', bannerEnabled: true })
    await settle()
    expect(service.syncCurrentSettingsToServer).toHaveBeenCalledTimes(1)
    remove()
  })

  it('does nothing in a popup window', async () => {
    vi.resetModules()
    window.history.replaceState(null, '', '/?settingsPopup=1')
    try {
      installFakeShell({ label: 'modal-settings' })
      const { installSoundSettingsReceiver } = await import('../soundSettingsSync.js')
      expect(installSoundSettingsReceiver(fakeService())).toBeNull()
    } finally {
      window.history.replaceState(null, '', '/')
    }
  })
})
