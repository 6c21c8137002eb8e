import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { hideOtherWindows, showWindows } from '../../../app/windows/index.js'
import { createLockPasswordRecord, verifyLockPassword } from '../lockPassword.js'
import { createLockScreen, lockIdentity } from '../lockScreen.js'

// A shell with windows that can be closed meanwhile; hide and show are recorded.
function shellWith(labels, { failHide = [], hiddenAlready = [] } = {}) {
  const open = new Set(labels)
  const shell = installFakeShell({
    label: 'main',
    handlers: {
      'plugin:window|get_all_windows': () => [...open],
      'plugin:window|is_visible': ({ label }) => (hiddenAlready.includes(label) ? false : true),
      'plugin:window|hide': ({ label }) => {
        if (failHide.includes(label)) throw new Error('window is gone')
      },
    },
  })
  const done = (cmd) => shell.of(`plugin:window|${cmd}`).map((r) => r.args.label)
  return { shell, open, hidden: () => done('hide'), shown: () => done('show') }
}

function lockScreen(storage = memoryStorage()) {
  const announce = vi.fn()
  const lock = createLockScreen({
    storage,
    createRecord: (password) => createLockPasswordRecord(password, { iterations: 1000 }),
    hideOtherWindows,
    showWindows,
    announce,
  })
  return { lock, storage, announce }
}

afterEach(removeFakeShell)

describe('locking and unlocking', () => {
  it('stores the lock, hides every other window, and on unlock shows those still open', async () => {
    const windows = shellWith(['main', 'modal-settings', 'modal-about'])
    const { lock, storage, announce } = lockScreen()
    await lock.lock({ password: '  1234 ', hint: ' 生日 ' })
    expect(lock.state.locked).toBe(true)
    expect(storage.get('lock_screen_enabled')).toBe('1')
    expect(storage.get('lock_screen_hint')).toBe('生日')
    expect(await verifyLockPassword('1234', storage.get('lock_screen_password'))).toBe(true)
    expect(windows.hidden()).toEqual(['modal-settings', 'modal-about'])
    expect(announce).toHaveBeenLastCalledWith(true)

    windows.open.delete('modal-about')
    await lock.unlock()
    expect(windows.shown()).toEqual(['modal-settings'])
    expect(announce).toHaveBeenLastCalledWith(false)
    // The record and the hint stay for the next lock.
    expect([storage.get('lock_screen_enabled'), storage.get('lock_screen_hint')]).toEqual(['0', '生日'])
    expect(storage.get('lock_screen_password')).not.toBeNull()
    expect(lock.hiddenWindowLabels()).toEqual([])
  })

  it('shows a window again that failed to hide, and survives a shell that cannot list windows', async () => {
    const windows = shellWith(['main', 'modal-settings'], { failHide: ['modal-settings'] })
    const { lock } = lockScreen()
    await lock.lock({ password: 'x' })
    await lock.unlock()
    expect(windows.shown()).toEqual(['modal-settings'])

    installFakeShell({ label: 'main', handlers: { 'plugin:window|get_all_windows': () => Promise.reject(new Error('no')) } })
    const other = lockScreen()
    await other.lock.lock({ password: 'x' })
    expect(other.lock.state.locked).toBe(true)
    await other.lock.unlock()
    expect(other.lock.state.locked).toBe(false)
  })

  it('leaves a window that was hidden before the lock (the tray popup) hidden after it', async () => {
    const windows = shellWith(['main', 'modal-settings', 'message-attention-popup'], { hiddenAlready: ['message-attention-popup'] })
    const { lock } = lockScreen()
    await lock.lock({ password: 'x' })
    expect(windows.hidden()).toEqual(['modal-settings'])
    await lock.unlock()
    expect(windows.shown()).toEqual(['modal-settings'])
  })

  it('sets no lock with an empty password and drops the stored record and a blank hint', async () => {
    shellWith(['main', 'modal-settings'])
    const storage = memoryStorage({ lock_screen_password: 'old', lock_screen_hint: 'old hint', lock_screen_enabled: '0' })
    const { lock, announce } = lockScreen(storage)
    await lock.lock({ password: '   ', hint: '  ' })
    expect(lock.state.locked).toBe(false)
    expect([...storage.map]).toEqual([['lock_screen_enabled', '0']])
    expect(announce).not.toHaveBeenCalled()
  })

  it.each([
    ['enabled with a record', { lock_screen_enabled: ' 1 ', lock_screen_password: 'rec' }, true],
    ['enabled without a record', { lock_screen_enabled: '1' }, false],
    ['a record, not enabled', { lock_screen_password: 'rec' }, false],
  ])('loads %s', async (_, entries, locked) => {
    const windows = shellWith(['main', 'modal-settings'])
    const { lock } = lockScreen(memoryStorage(entries))
    lock.load()
    expect(lock.state.locked).toBe(locked)
    await vi.waitFor(() => expect(windows.hidden()).toEqual(locked ? ['modal-settings'] : []))
  })
})

describe('the name and avatar on the lock screen', () => {
  it.each([
    [JSON.stringify({ name: ' ', nickname: '小七', username: 'u7', avatarUrl: 'https://a/7.png' }), '小七', 'https://a/7.png'],
    [JSON.stringify({ email: 'a@b.c', avatar_url: ' ' }), 'a@b.c', ''],
    [JSON.stringify({ nickname: 7 }), '奎洛用户', ''],
    ['not json', '奎洛用户', ''],
    [null, '奎洛用户', ''],
  ])('%s', (cache, displayName, avatarUrl) => {
    expect(lockIdentity(cache)).toEqual({ displayName, avatarUrl })
  })
})
