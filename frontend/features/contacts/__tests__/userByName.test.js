// @vitest-environment node
// Finding a person by user name: the user query, then the search that names their chat id.
import { describe, expect, it, vi } from 'vitest'
import { createContactsRepository } from '../contactsRepository.js'

const ok = (data) => ({ data: { code: 200, msg: '', data } })

describe('a user by name', () => {
  it.each([
    ['found', [ok({ id: '7', username: 'friend01' }), ok({ userId: '7', imUserId: 'im7', username: 'friend01' })], { imUserId: 'im7' }, 2],
    ['nobody with that name', [ok(null)], null, 1],
  ])('%s', async (_, answers, expected, requests) => {
    const api = { get: vi.fn(async () => answers.shift()) }
    const found = await createContactsRepository(api).userByName(' friend01 ')
    expect(found === null ? null : { imUserId: found.imUserId }).toEqual(expected)
    expect(api.get).toHaveBeenCalledTimes(requests)
    expect(api.get.mock.calls[0][1]).toEqual({ params: { username: 'friend01' } })
  })

  it('reads a failed search as the user query failing', async () => {
    const answers = [ok({ id: '7', username: 'friend01' }), { data: { code: 500, msg: '' } }]
    const api = { get: vi.fn(async () => answers.shift()) }
    await expect(createContactsRepository(api).userByName('friend01')).rejects.toThrow('查询用户资料失败')
  })
})
