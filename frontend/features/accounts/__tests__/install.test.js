// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ACCOUNT_DIRECTORY_KEY } from '../../../session/accountDirectory.js'

const entry = (id) => ({
  id,
  accessToken: `at-${id}`,
  refreshToken: `rt-${id}`,
  userSig: `sig-${id}`,
  imUserId: `im-${id}`,
  grantType: '',
  profile: { nickname: '', username: '', phone: '', avatar: '' },
})

describe('the area', () => {
  it("joins the request layer's sign-out to the directory", async () => {
    const { storage } = await import('../../../app/storage.js')
    const { discardActiveAccountRecord } = await import('../../../api/deps.js')
    const { install } = await import('../index.js')
    storage.set('active_user_id', '42')
    storage.set(ACCOUNT_DIRECTORY_KEY, JSON.stringify([entry('42'), entry('5')]))
    install()
    discardActiveAccountRecord()
    expect(JSON.parse(storage.get(ACCOUNT_DIRECTORY_KEY))).toEqual([entry('5')])
    storage.remove('active_user_id')
    storage.remove(ACCOUNT_DIRECTORY_KEY)
  })
})
