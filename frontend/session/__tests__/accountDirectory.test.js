// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { memoryStorage } from '../../test/memoryStorage.js'
import { ACCOUNT_DIRECTORY_KEY, createAccountDirectory, parseAccountDirectory, storedAccountDisplayName, storedAccountSubtitle } from '../accountDirectory.js'

const signedIn = (id, suffix = '1', extra = {}) => ({
  access_token: `at-${id}-${suffix}`,
  refresh_token: `rt-${id}-${suffix}`,
  user_sig: `sig-${id}-${suffix}`,
  im_user_id: `im-${id}`,
  last_grant_type: 'frontendPassword',
  active_user_id: id,
  ...extra,
})

const entry = (id, extra = {}) => ({
  id,
  accessToken: `at-${id}`,
  refreshToken: `rt-${id}`,
  userSig: `sig-${id}`,
  imUserId: `im-${id}`,
  grantType: '',
  profile: { nickname: '', username: '', phone: '', avatar: '' },
  ...extra,
})

const stored = (storage) => JSON.parse(storage.get(ACCOUNT_DIRECTORY_KEY))

describe('reading the directory', () => {
  it.each([
    ['absent', null, []],
    ['unreadable', '{oops', []],
    ['not a list', '{"id":"1"}', []],
  ])('%s reads as empty', (_, raw, expected) => {
    expect(parseAccountDirectory(raw)).toEqual(expected)
  })

  it('drops non-objects and entries missing a credential, trims, keeps the first of one id', () => {
    const raw = JSON.stringify([
      'text',
      null,
      { ...entry('7'), id: 7, accessToken: '  at-7 ', profile: { nickname: ' 小七 ', phone: 13800000000 } },
      { ...entry('8'), userSig: '   ' },
      { ...entry('7'), accessToken: 'older' },
      { ...entry('9'), profile: 'none' },
    ])
    expect(parseAccountDirectory(raw)).toEqual([entry('7', { profile: { nickname: '小七', username: '', phone: '13800000000', avatar: '' } }), entry('9')])
  })
})

describe('recordCurrentAccount', () => {
  const record = { userId: 42, nickName: '四二', userName: 'user42', phoneNumber: '13900000042', avatar_url: 'https://a/42.png' }

  it('adds the active account first, from the stored credentials and the record', () => {
    const storage = memoryStorage({
      ...signedIn('42'),
      [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('5'), entry('42', { accessToken: 'old' })]),
    })
    createAccountDirectory(storage).recordCurrentAccount(record)
    expect(stored(storage)).toEqual([
      {
        id: '42',
        accessToken: 'at-42-1',
        refreshToken: 'rt-42-1',
        userSig: 'sig-42-1',
        imUserId: 'im-42',
        grantType: 'frontendPassword',
        profile: { nickname: '四二', username: 'user42', phone: '13900000042', avatar: 'https://a/42.png' },
      },
      entry('5'),
    ])
  })

  it('takes the chat id from the record when none is stored', () => {
    const storage = memoryStorage(signedIn('42', '1', { im_user_id: ' ' }))
    createAccountDirectory(storage).recordCurrentAccount({ id: '42', imUserID: 'im-from-record' })
    expect(stored(storage)[0].imUserId).toBe('im-from-record')
  })

  it.each([
    ['no user id in the record', signedIn('42'), { nickname: 'x' }],
    ['no signature stored', signedIn('42', '1', { user_sig: '' }), record],
    ['no refresh token stored', signedIn('42', '1', { refresh_token: '' }), record],
    ['not a record', signedIn('42'), 'x'],
  ])('writes nothing with %s', (_, keys, userInfo) => {
    const storage = memoryStorage(keys)
    createAccountDirectory(storage).recordCurrentAccount(userInfo)
    expect(storage.get(ACCOUNT_DIRECTORY_KEY)).toBeNull()
  })
})

describe('keeping the directory current', () => {
  it('copies the stored tokens into the active entry, keeping its values where the store has none', () => {
    const storage = memoryStorage({
      ...signedIn('42', '2', { user_sig: '', last_grant_type: '' }),
      [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('5'), entry('42', { grantType: 'frontendSms' })]),
    })
    createAccountDirectory(storage).syncActiveCredentials()
    expect(stored(storage)).toEqual([entry('5'), entry('42', { accessToken: 'at-42-2', refreshToken: 'rt-42-2', userSig: 'sig-42', grantType: 'frontendSms' })])
  })

  it('leaves the directory alone without an active entry or without tokens', () => {
    const before = JSON.stringify([entry('5')])
    for (const keys of [signedIn('42'), signedIn('5', '2', { access_token: '' })]) {
      const storage = memoryStorage({ ...keys, [ACCOUNT_DIRECTORY_KEY]: before })
      createAccountDirectory(storage).syncActiveCredentials()
      expect(storage.get(ACCOUNT_DIRECTORY_KEY)).toBe(before)
    }
  })

  it('drops only the active entry on sign-out, and the key with the last entry', () => {
    const storage = memoryStorage({ active_user_id: '42', [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('42'), entry('5')]) })
    const directory = createAccountDirectory(storage)
    directory.discardActiveAccountRecord()
    expect(stored(storage)).toEqual([entry('5')])
    storage.set('active_user_id', '5')
    directory.discardActiveAccountRecord()
    expect(storage.map.has(ACCOUNT_DIRECTORY_KEY)).toBe(false)
  })

  it('clears the whole directory', () => {
    const storage = memoryStorage({ [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('42')]) })
    createAccountDirectory(storage).clearAccountDirectory()
    expect(storage.map.has(ACCOUNT_DIRECTORY_KEY)).toBe(false)
  })
})

describe('activating, removing and detaching', () => {
  const ACTIVE_KEYS = ['access_token', 'refresh_token', 'user_sig', 'im_user_id', 'user_info_cache', 'last_grant_type', 'active_user_id']

  it('copies an entry into the seven active keys after bringing the active one up to date', () => {
    const storage = memoryStorage({
      ...signedIn('42', '2', { user_info_cache: '{"id":"42"}' }),
      [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('42'), entry('5')]),
    })
    const directory = createAccountDirectory(storage)
    directory.activateStoredAccount(' 5 ')
    expect(Object.fromEntries(ACTIVE_KEYS.map((key) => [key, storage.get(key)]))).toEqual({
      access_token: 'at-5',
      refresh_token: 'rt-5',
      user_sig: 'sig-5',
      im_user_id: 'im-5',
      user_info_cache: null,
      last_grant_type: null,
      active_user_id: '5',
    })
    // The account left keeps the tokens it had last.
    expect(stored(storage)[0]).toMatchObject({ id: '42', accessToken: 'at-42-2', refreshToken: 'rt-42-2' })
    storage.set(ACCOUNT_DIRECTORY_KEY, JSON.stringify([entry('7', { grantType: 'frontendSms' })]))
    directory.activateStoredAccount('7')
    expect(storage.get('last_grant_type')).toBe('frontendSms')
  })

  it.each([
    ['an unknown id', '9'],
    ['a blank id', '  '],
    ['an incomplete entry', '8'],
  ])('refuses %s and changes nothing', (_, id) => {
    const raw = JSON.stringify([entry('5'), { ...entry('8'), refreshToken: '' }])
    const storage = memoryStorage({ ...signedIn('5'), [ACCOUNT_DIRECTORY_KEY]: raw })
    expect(() => createAccountDirectory(storage).activateStoredAccount(id)).toThrow('账号不存在或凭据不完整')
    expect(storage.get('access_token')).toBe('at-5-1')
  })

  it('removes another account but never the active one, nor the key of a kept directory', () => {
    const storage = memoryStorage({ active_user_id: '42', [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('42'), entry('5')]) })
    const directory = createAccountDirectory(storage)
    directory.removeStoredAccount('42')
    expect(stored(storage).map((e) => e.id)).toEqual(['42', '5'])
    directory.removeStoredAccount(5)
    expect(stored(storage).map((e) => e.id)).toEqual(['42'])
  })

  it('lists the directory with the active tokens, newest first', () => {
    const storage = memoryStorage({ ...signedIn('5', '3'), [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('42'), entry('5')]) })
    const listed = createAccountDirectory(storage).listStoredAccounts()
    expect(listed.map((e) => [e.id, e.accessToken])).toEqual([
      ['42', 'at-42'],
      ['5', 'at-5-3'],
    ])
  })

  it('detaches the active account: its entry keeps the newest tokens, the active keys go, automatic sign-in stays', () => {
    const storage = memoryStorage({
      ...signedIn('42', '4', { user_info_cache: '{}', auto_login_enabled: '1', auto_login_user_id: '42' }),
      [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('42')]),
    })
    createAccountDirectory(storage).detachActiveForAdditionalLogin()
    expect(ACTIVE_KEYS.filter((key) => storage.map.has(key))).toEqual([])
    expect(storage.get('auto_login_enabled')).toBe('1')
    expect(storage.get('auto_login_user_id')).toBe('42')
    expect(stored(storage)[0]).toMatchObject({ accessToken: 'at-42-4', refreshToken: 'rt-42-4', userSig: 'sig-42-4' })
  })

  it('renames only the active account, whose id changed', () => {
    const profile = { nickname: '', username: 'demo', phone: '', avatar: '' }
    const storage = memoryStorage({ ...signedIn('5'), [ACCOUNT_DIRECTORY_KEY]: JSON.stringify([entry('42', { profile }), entry('5', { profile })]) })
    createAccountDirectory(storage).renameActiveAccount('8008008')
    expect(stored(storage).map((e) => [e.id, e.profile.username])).toEqual([
      ['42', 'demo'],
      ['5', '8008008'],
    ])
  })
})

describe('display texts', () => {
  it.each([
    [{ nickname: '小七', username: 'u7', phone: '138' }, '小七', '138'],
    [{ nickname: ' ', username: 'u7', phone: '' }, 'u7', 'u7'],
    [{ nickname: '', username: '', phone: '' }, '账号 7', 'ID 7'],
  ])('%o', (profile, name, subtitle) => {
    const account = entry('7', { profile })
    expect([storedAccountDisplayName(account), storedAccountSubtitle(account)]).toEqual([name, subtitle])
  })
})
