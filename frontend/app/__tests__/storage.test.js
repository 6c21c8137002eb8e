import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell, settle } from '../../test/fakeShell.js'

async function loadStorage() {
  vi.resetModules()
  return import('../storage.js')
}

afterEach(() => {
  removeFakeShell()
  vi.restoreAllMocks()
})

describe('initStorage', () => {
  it('loads the listing with trimmed keys, drops blank keys and reads absent values as empty', async () => {
    installFakeShell({
      handlers: {
        list_auth_storage_entries: () => [
          { key: '  access_token ', value: 'tok' },
          { key: '   ', value: 'dropped' },
          { key: 'ui_theme_mode' },
          { key: 'count', value: 3 },
        ],
      },
    })
    const { initStorage, storage } = await loadStorage()
    await initStorage()
    expect(storage.get('access_token')).toBe('tok')
    expect(storage.get('ui_theme_mode')).toBe('')
    expect(storage.get('count')).toBe('3')
    expect(storage.get('missing')).toBeNull()
    expect(storage.keys().sort()).toEqual(['access_token', 'count', 'ui_theme_mode'])
  })

  it('shares one listing between concurrent callers and never lists again', async () => {
    let answer
    const shell = installFakeShell({
      handlers: { list_auth_storage_entries: () => new Promise((resolve) => (answer = resolve)) },
    })
    const { initStorage, isStorageReady } = await loadStorage()
    const first = initStorage()
    const second = initStorage()
    await settle()
    expect(isStorageReady()).toBe(false)
    answer([{ key: 'a', value: '1' }])
    await Promise.all([first, second])
    await initStorage()
    expect(shell.of('list_auth_storage_entries')).toHaveLength(1)
    expect(isStorageReady()).toBe(true)
  })

  it('starts empty and ready when the shell cannot list the store', async () => {
    installFakeShell({ handlers: { list_auth_storage_entries: () => Promise.reject(new Error('open storage sqlite failed: x')) } })
    const { initStorage, isStorageReady, storage } = await loadStorage()
    await initStorage()
    expect(isStorageReady()).toBe(true)
    expect(storage.keys()).toEqual([])
  })

  it('keeps what the page wrote or removed while the listing ran', async () => {
    let answer
    installFakeShell({ handlers: { list_auth_storage_entries: () => new Promise((resolve) => (answer = resolve)) } })
    const { initStorage, storage } = await loadStorage()
    const loading = initStorage()
    await settle()
    storage.set('written', 'new')
    storage.remove('removed')
    answer([
      { key: 'written', value: 'old' },
      { key: 'removed', value: 'old' },
      { key: 'kept', value: 'k' },
    ])
    await loading
    expect(storage.get('written')).toBe('new')
    expect(storage.get('removed')).toBeNull()
    expect(storage.get('kept')).toBe('k')
  })
})

describe('reloadStorage', () => {
  it('reads the store again: what other windows wrote or removed arrives, what this page writes meanwhile wins', async () => {
    let listing = [
      { key: 'user_sig', value: 'old-sig' },
      { key: 'im_user_id', value: 'u1' },
    ]
    let answer
    const shell = installFakeShell({
      handlers: {
        list_auth_storage_entries: () => (answer ? new Promise((resolve) => (answer = resolve)) : listing),
      },
    })
    const { initStorage, reloadStorage, storage } = await loadStorage()
    await initStorage()
    await initStorage()
    expect(storage.get('user_sig')).toBe('old-sig')

    // Another window renewed the signature and signed the chat user out of its cache.
    listing = [
      { key: 'user_sig', value: 'new-sig' },
      { key: 'user_info_cache', value: '{}' },
    ]
    answer = true
    const reloading = reloadStorage()
    expect(reloadStorage()).toBe(reloading)
    await settle()
    storage.set('access_token', 'written-meanwhile')
    answer(listing)
    await reloading
    expect(storage.get('user_sig')).toBe('new-sig')
    expect(storage.get('im_user_id')).toBeNull()
    expect(storage.get('user_info_cache')).toBe('{}')
    expect(storage.get('access_token')).toBe('written-meanwhile')
    expect(shell.of('list_auth_storage_entries')).toHaveLength(2)
  })

  it('keeps the copy when the shell cannot list the store', async () => {
    let fail = false
    installFakeShell({
      handlers: { list_auth_storage_entries: () => (fail ? Promise.reject(new Error('busy')) : [{ key: 'access_token', value: 'tok' }]) },
    })
    const { initStorage, reloadStorage, storage } = await loadStorage()
    await initStorage()
    fail = true
    await reloadStorage()
    expect(storage.get('access_token')).toBe('tok')
  })
})

describe('storage inside the shell', () => {
  async function readyStorage(handlers = {}) {
    const shell = installFakeShell({ handlers: { list_auth_storage_entries: () => [], ...handlers } })
    const module = await loadStorage()
    await module.initStorage()
    return { shell, ...module }
  }

  it('answers a read at once after a write whose command is still in flight', async () => {
    const never = new Promise(() => {})
    const { shell, storage } = await readyStorage({ set_auth_storage_value: () => never })
    storage.set('access_token', 'fresh')
    expect(storage.get('access_token')).toBe('fresh')
    await settle()
    expect(shell.of('set_auth_storage_value').map((r) => r.args)).toEqual([{ key: 'access_token', value: 'fresh' }])
  })

  it('sends writes and removals in call order and keeps the copy when a command fails', async () => {
    const { shell, storage } = await readyStorage({
      set_auth_storage_value: () => Promise.reject(new Error('set kv failed: disk full')),
    })
    storage.set('k', 'v1')
    storage.remove('k')
    storage.set('k', 'v2')
    await settle()
    expect(shell.of((cmd) => cmd !== 'list_auth_storage_entries')).toEqual([
      { cmd: 'set_auth_storage_value', args: { key: 'k', value: 'v1' } },
      { cmd: 'remove_auth_storage_key', args: { key: 'k' } },
      { cmd: 'set_auth_storage_value', args: { key: 'k', value: 'v2' } },
    ])
    expect(storage.get('k')).toBe('v2')
  })

  it('never falls back to the web view local storage, not even before the load', async () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem')
    const getItem = vi.spyOn(Storage.prototype, 'getItem')
    installFakeShell({ handlers: { list_auth_storage_entries: () => [] } })
    const { initStorage, storage } = await loadStorage()
    storage.set('refresh_token', 'secret-before-load')
    storage.get('refresh_token')
    await initStorage()
    storage.set('access_token', 'secret')
    expect(setItem).not.toHaveBeenCalled()
    expect(getItem).not.toHaveBeenCalled()
    expect(localStorage.length).toBe(0)
    expect(storage.get('refresh_token')).toBe('secret-before-load')
  })

  it('removeByPrefix removes every key that starts with the prefix, one command each', async () => {
    const { shell, storage } = await readyStorage({
      list_auth_storage_entries: () => ['emoji_pack_cache_7_u1', 'emoji_pack_cache_at_7_u1', 'emoji_tabs_cache_u1'].map((key) => ({ key, value: 'x' })),
    })
    storage.removeByPrefix('')
    expect(storage.keys()).toHaveLength(3)
    storage.removeByPrefix('emoji_pack_cache_')
    await settle()
    expect(storage.keys()).toEqual(['emoji_tabs_cache_u1'])
    expect(
      shell
        .of('remove_auth_storage_key')
        .map((r) => r.args.key)
        .sort(),
    ).toEqual(['emoji_pack_cache_7_u1', 'emoji_pack_cache_at_7_u1'])
  })
})

describe('per-user keys', () => {
  it.each([
    ['the active user', { active_user_id: ' 42 ', im_user_id: 'im_9' }, '42'],
    ['the chat user without an active user', { active_user_id: '  ', im_user_id: 'im_9' }, 'im_9'],
    ['guest without either', {}, 'guest'],
  ])('are scoped to %s', async (_, stored, scope) => {
    installFakeShell({
      handlers: { list_auth_storage_entries: () => Object.entries(stored).map(([key, value]) => ({ key, value })) },
    })
    const { initStorage, storageUserScope, userPrefixedKey, userScopedKey, chatUserKey, StorageKeys } = await loadStorage()
    await initStorage()
    expect(storageUserScope()).toBe(scope)
    expect(userPrefixedKey(StorageKeys.recentDefaultEmojiPrefix)).toBe(`recent_default_emoji_${scope}`)
    expect(userScopedKey(StorageKeys.emojiTabsCache)).toBe(`emoji_tabs_cache_${scope}`)
    expect(chatUserKey('message_filter_order_v1', ' im_9 ')).toBe('message_filter_order_v1::im_9')
  })

  it('switching accounts leaves the other account values in place', async () => {
    installFakeShell({ handlers: { list_auth_storage_entries: () => [{ key: 'active_user_id', value: 'a' }] } })
    const { initStorage, storage, userScopedKey } = await loadStorage()
    await initStorage()
    storage.set(userScopedKey('emoji_tabs_cache'), 'tabs of a')
    storage.set('active_user_id', 'b')
    expect(storage.get(userScopedKey('emoji_tabs_cache'))).toBeNull()
    storage.set('active_user_id', 'a')
    expect(storage.get(userScopedKey('emoji_tabs_cache'))).toBe('tabs of a')
  })

  it('names every key in snake case, the window size key used exactly with its underscore', async () => {
    const { StorageKeys } = await loadStorage()
    for (const key of Object.values(StorageKeys)) expect(key).toMatch(/^[a-z0-9]+(_[a-z0-9]+)*_?$/)
    expect(StorageKeys.uiMainWindowSizePrefix).toBe('ui_main_window_size_')
    expect(new Set(Object.values(StorageKeys)).size).toBe(Object.keys(StorageKeys).length)
  })
})
