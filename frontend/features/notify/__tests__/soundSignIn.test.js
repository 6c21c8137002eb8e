// @vitest-environment node
// The server's sound settings are loaded once per signed-in chat account and announced
// to the other windows.
import { describe, expect, it, vi } from 'vitest'
import { createEmitter } from '../../../session/emitter.js'

vi.mock('../messageNotificationSoundService.js', () => ({ messageNotificationSoundService: null }))
const { followChatSignIn } = await import('../soundSignIn.js')

function setup({ account = 'alice', loggedIn = true } = {}) {
  const events = createEmitter({ name: 'chat' })
  const chat = { on: events.on, account, isLoggedIn: loggedIn, getLoginUserId: () => chat.account }
  const service = { onLoginCompleted: vi.fn(async () => {}), currentSettingsSnapshot: () => ({ soundKey: `key of ${chat.account}` }) }
  const announce = vi.fn()
  const stop = followChatSignIn({ chat, service, announce })
  const synced = async () => {
    events.emit('conversationSyncCompleted')
    await Promise.resolve()
    await Promise.resolve()
  }
  return { chat, service, announce, stop, synced }
}

describe('sound settings after the chat sign-in', () => {
  it('loads once per account, at start and after a later sign-in, and tells the other windows', async () => {
    const { chat, service, announce, synced } = setup()
    await synced()
    await synced()
    chat.account = 'bob'
    await synced()
    expect(service.onLoginCompleted).toHaveBeenCalledTimes(2)
    expect(announce.mock.calls).toEqual([[{ soundKey: 'key of alice' }], [{ soundKey: 'key of bob' }]])
  })

  it('waits for the chat to sign in, and stops with the workspace', async () => {
    const { chat, service, stop, synced } = setup({ loggedIn: false })
    await synced()
    expect(service.onLoginCompleted).not.toHaveBeenCalled()
    stop()
    chat.isLoggedIn = true
    await synced()
    expect(service.onLoginCompleted).not.toHaveBeenCalled()
  })
})
