import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell, settle } from '../../../test/fakeShell.js'

afterEach(removeFakeShell)

async function load(entries) {
  vi.resetModules()
  const shell = installFakeShell({ handlers: { list_auth_storage_entries: () => entries } })
  const storageModule = await import('../../../app/storage.js')
  await storageModule.initStorage()
  const { useStorageValue } = await import('../useStorageValue.js')
  return { shell, ...storageModule, useStorageValue }
}

describe('useStorageValue', () => {
  it('follows every write of the window and writes through to the shell', async () => {
    const { shell, storage, adoptSharedEntries, useStorageValue } = await load([{ key: 'message_send_shortcut', value: 'enter' }])
    const shortcut = useStorageValue('message_send_shortcut')
    expect(shortcut.value).toBe('enter')
    storage.set('message_send_shortcut', 'ctrl-enter')
    expect(shortcut.value).toBe('ctrl-enter')
    adoptSharedEntries({ message_send_shortcut: null })
    expect(shortcut.value).toBeNull()
    shortcut.value = 7
    shortcut.value = undefined
    await settle()
    expect(shell.of((cmd) => cmd !== 'list_auth_storage_entries')).toEqual([
      { cmd: 'set_auth_storage_value', args: { key: 'message_send_shortcut', value: 'ctrl-enter' } },
      { cmd: 'set_auth_storage_value', args: { key: 'message_send_shortcut', value: '7' } },
      { cmd: 'remove_auth_storage_key', args: { key: 'message_send_shortcut' } },
    ])
  })

  it('follows the account when the key is a getter', async () => {
    const { storage, userScopedKey, useStorageValue } = await load([
      { key: 'active_user_id', value: 'a' },
      { key: 'emoji_tabs_cache_a', value: 'tabs of a' },
      { key: 'emoji_tabs_cache_b', value: 'tabs of b' },
    ])
    const tabs = useStorageValue(() => userScopedKey('emoji_tabs_cache'))
    expect(tabs.value).toBe('tabs of a')
    storage.set('active_user_id', 'b')
    expect(tabs.value).toBe('tabs of b')
  })
})
