// The profile card's link to the community: the signed-in user's own view, another user's
// view by the server's id once the card knows it, and the card closing after it.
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

describe('the profile card community link', () => {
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
})
