// @vitest-environment node
// The moments view's header from the user query, the signed-in user's cached record (mine
// view only) and the name the opener knew; the query seam before and after it is given.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { communityUserProfiles, momentsHeader } from '../momentsProfile.js'

afterEach(() => communityUserProfiles.provide(null))

describe('the moments header', () => {
  const cached = { nickName: '我自己', bio: '缓存签名' }
  it.each([
    [
      'the profile wins',
      { profile: { nickname: '阿狸', bio: '上分', momentsCover: 'https://x.test/c.png', avatar: 'https://x.test/a.png' }, initialDisplayName: '旧名' },
      { displayName: '阿狸', bio: '上分', cover: 'https://x.test/c.png', avatar: 'https://x.test/a.png', initial: '阿' },
    ],
    ['user name when no nickname', { profile: { username: '10086' } }, { displayName: '10086', bio: '', cover: '', avatar: '', initial: '1' }],
    [
      'a cover of digits only is no cover; other schemes are dropped',
      { profile: { nickname: 'a', momentsCover: '3', avatar: 'javascript:x' } },
      { displayName: 'a', bio: '', cover: '', avatar: '', initial: 'a' },
    ],
    ['mine view falls back to the cached user', { mine: true, cached }, { displayName: '我自己', bio: '缓存签名', cover: '', avatar: '', initial: '我' }],
    [
      "another user's view ignores the cached user",
      { cached, initialDisplayName: '路人' },
      { displayName: '路人', bio: '', cover: '', avatar: '', initial: '路' },
    ],
    ['nothing known: the title, else a dot', { title: '他的动态' }, { displayName: '', bio: '', cover: '', avatar: '', initial: '他' }],
    ['nothing at all', {}, { displayName: '', bio: '', cover: '', avatar: '', initial: '·' }],
  ])('%s', (_, input, expected) => {
    expect(momentsHeader(input)).toEqual(expected)
  })

  it('asks the provided query by id, answering null before it is given, for a blank id and on failure', async () => {
    expect(await communityUserProfiles.query('501')).toBeNull()
    const query = vi.fn(async (id) => (id === 'bad' ? Promise.reject(new Error('x')) : { id }))
    communityUserProfiles.provide(query)
    expect(await Promise.all(['501', '', 'bad'].map(communityUserProfiles.query))).toEqual([{ id: '501' }, null, null])
    expect(query.mock.calls).toEqual([['501'], ['bad']])
  })
})
