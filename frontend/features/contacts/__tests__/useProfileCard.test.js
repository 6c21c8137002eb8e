// The profile card's links: the community (the signed-in user's own view, another user's
// view by the server's id once the card knows it) and "@TA" into the opener's composer,
// the card closing after either.
import { describe, expect, it, vi } from 'vitest'
import { useProfileCard } from '../composables/useProfileCard.js'

function setup({ me = 'im_me', user = { id: '501', nickname: '阿狸' } } = {}) {
  const raise = vi.fn()
  const card = useProfileCard({
    relations: { cached: () => null, relationOf: vi.fn(async () => null), reloadRelation: vi.fn(async () => null) },
    repository: {},
    users: { queryUser: vi.fn(async () => user) },
    chat: { getLoginUserId: () => me, getUserProfiles: vi.fn(async () => []) },
    raise,
  })
  return { card, raise }
}

describe('the profile card links', () => {
  it.each([
    ['another user', 'im_2', { kind: 'user', userId: '501', displayName: '阿狸' }],
    ['the signed-in user', 'im_me', { kind: 'mine' }],
  ])("opens %s's community page and closes", async (_, userId, view) => {
    const { card, raise } = setup()
    card.open({ userId })
    await vi.waitFor(() => expect(card.loading.value).toBe(false))
    card.openCommunity()
    expect(raise).toHaveBeenCalledWith('zq:open-community', view)
    expect(card.shown.value).toBeNull()
  })

  it('does nothing for another user whose server id is not known', async () => {
    const { card, raise } = setup({ user: null })
    card.open({ userId: 'im_2' })
    await vi.waitFor(() => expect(card.loading.value).toBe(false))
    card.openCommunity()
    expect(raise).not.toHaveBeenCalled()
    expect(card.shown.value?.userId).toBe('im_2')
  })

  it.each([
    ["the member's name", { id: '501', nickname: '阿狸' }, { userId: 'im_2', label: '阿狸' }],
    ['"群成员" without a name', null, { userId: 'im_2', label: '群成员' }],
  ])('"@TA" inserts the mention labelled with %s and closes', async (_, user, inserted) => {
    const { card } = setup({ user })
    const mention = vi.fn()
    card.open({ userId: 'im_2', mention })
    await vi.waitFor(() => expect(card.loading.value).toBe(false))
    card.mention()
    expect([mention.mock.calls, card.shown.value]).toEqual([[[inserted]], null])
  })

  it('offers no mention unless the opener gave one', async () => {
    const { card } = setup()
    card.open({ userId: 'im_2', mention: 'not a function' })
    expect(card.shown.value.mention).toBeNull()
    card.mention()
    expect(card.shown.value?.userId).toBe('im_2')
  })
})
