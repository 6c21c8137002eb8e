// A remembered account whose id changed keeps its password under the new id.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'

afterEach(removeFakeShell)

async function shellWith(remembered, stored = {}) {
  let accounts = [...remembered]
  const store = new Map(Object.entries(stored))
  installFakeShell({
    handlers: {
      list_auth_storage_entries: () => [...store].map(([key, value]) => ({ key, value })),
      list_remembered_accounts: () => accounts,
      upsert_remembered_account: ({ record }) => void (accounts = [record, ...accounts.filter((a) => a.account !== record.account)]),
      delete_remembered_account: ({ account }) => void (accounts = accounts.filter((a) => a.account !== account)),
    },
  })
  vi.resetModules()
  const storageModule = await import('../../../app/storage.js')
  await storageModule.initStorage()
  const { renameRememberedAccount } = await import('../rememberedAccounts.js')
  return { rename: renameRememberedAccount, accounts: () => accounts, storage: storageModule.storage }
}

const record = (account, extra = {}) => ({ account, password: 'pw', uid: '7', avatar: null, name: '阿杰', ...extra })

describe('renaming a remembered account', () => {
  it('moves the entry and its password to the new id and follows the sign-in choice; other accounts stay', async () => {
    const shell = await shellWith([record('demo'), record('13800000001', { uid: '8' })], { selected_username: 'demo' })
    await shell.rename('demo', '8008008')
    expect(shell.accounts().map((a) => [a.account, a.password, a.uid])).toEqual([
      ['8008008', 'pw', '7'],
      ['13800000001', 'pw', '8'],
    ])
    expect(shell.storage.get('selected_username')).toBe('8008008')
  })

  it('leaves the list alone when the account was remembered by another name', async () => {
    const shell = await shellWith([record('13800000001')])
    await shell.rename('demo', '8008008')
    expect(shell.accounts().map((a) => a.account)).toEqual(['13800000001'])
  })
})
