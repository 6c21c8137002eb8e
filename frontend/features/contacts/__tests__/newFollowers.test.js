// @vitest-environment node
// The new-follower bookkeeping per chat account.
import { describe, expect, it } from 'vitest'
import { createNewFollowers } from '../stores/newFollowers.js'

const memoryStore = () => {
  const held = new Map()
  return { held, get: (key) => held.get(key) ?? null, set: (key, value) => held.set(key, value), remove: (key) => held.delete(key) }
}

describe('new followers', () => {
  it.each([
    ['the first load only remembers', [[['a', 'b']]], [], ['a', 'b']],
    ['a later load adds newcomers', [[['a']], [['a', 'c']]], ['c'], ['a', 'c']],
    ['a follower gone leaves the unseen list', [[['a']], [['a', 'c']], [['a']]], [], ['a']],
    [
      'an added change counts once, an old follower not at all',
      [[['a']], { isAdd: true, userIDs: ['c', 'a'] }, { isAdd: true, userIDs: ['c'] }],
      ['c'],
      ['a', 'c'],
    ],
    ['a removal takes it off both lists', [[['a']], { isAdd: true, userIDs: ['c'] }, { isAdd: false, userIDs: ['c'] }], [], ['a']],
  ])('%s', (_, steps, unseen, known) => {
    const followers = createNewFollowers({ store: memoryStore() })
    followers.bind('me')
    for (const step of steps) Array.isArray(step) ? followers.applyFollowers(step[0]) : followers.applyChange(step)
    expect([followers.state.unseen, followers.state.known]).toEqual([unseen, known])
  })

  it('saves per account at once, and seeing them answers who was new and clears the badge', () => {
    const store = memoryStore()
    const followers = createNewFollowers({ store })
    followers.bind('me')
    followers.applyFollowers(['a'])
    followers.applyChange({ isAdd: true, userIDs: ['c'] })
    expect(JSON.parse(store.held.get('social_unseen_followers_v1::me'))).toEqual(['c'])
    const again = createNewFollowers({ store })
    again.bind('me')
    expect(again.count()).toBe(1)
    expect(again.markSeen()).toEqual(['c'])
    expect(again.count()).toBe(0)
    again.bind('someone')
    expect([again.count(), again.state.known]).toEqual([0, null])
  })
})
