import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { useProviderProfile } from '../composables/useProviderProfile.js'

afterEach(unmountAll)

const pkg = (id, fields) => ({ packageTemplateId: id, packageName: id, serviceType: 'COACHING', gameId: 'g1', zoneIds: [], groupId: '', ...fields })
const provider = (fields = {}) => ({ publicUserId: '10002', imUserId: 'im_10002', displayName: '阿杰', favorited: false, packages: [], ...fields })
const games = [
  {
    id: 'g1',
    label: '峡谷',
    zones: [
      { id: 'z1', zoneName: '微信区' },
      { id: 'z2', zoneName: 'QQ区' },
    ],
  },
  { id: 'g2', label: '吃鸡', zones: [] },
]

// The composable inside a component, with fakes for its services.
async function profileOf(record, { self = false, repository = {} } = {}) {
  const notify = { success: vi.fn(), warning: vi.fn(), error: vi.fn() }
  const repo = {
    publicProvider: vi.fn(async () => record),
    publicReviews: vi.fn(async () => ({ rows: [], total: 0 })),
    orderPolicy: vi.fn(async () => ({ acceptTimeoutHours: 24 })),
    setFavorite: vi.fn(async () => undefined),
    ...repository,
  }
  let profile
  mount({
    setup() {
      profile = useProviderProfile({
        publicUserId: () => '10002',
        repository: repo,
        catalog: { fetchEnabled: async () => games },
        community: { searchByPublicUserId: async () => ({ rows: [], total: 0 }) },
        isSelf: () => self,
        notify,
        reducedMotion: () => true,
      })
      return () => null
    },
  })
  await profile.load()
  await nextTick()
  return { profile, repo, notify }
}

describe('the provider profile', () => {
  it('opens a coaching-only provider on "练" with its first game chosen', async () => {
    const { profile } = await profileOf(provider({ packages: [pkg('a', { gameId: 'g2' }), pkg('b')] }))
    expect(profile.tab.value).toBe('coaching')
    expect(profile.gameId.value).toBe('g2')
  })

  it('filters by zone, clears the zone on a game change and orders with the zone of the chosen game', async () => {
    const packages = [pkg('a', { zoneIds: ['z1'] }), pkg('b', { zoneIds: ['z2'], groupId: '5', groupName: '上分' }), pkg('c', { gameId: 'g2' })]
    const { profile } = await profileOf(provider({ packages }))
    expect(profile.zones.value.map((zone) => [zone.label, zone.count])).toEqual([
      ['全部区服', 2],
      ['微信区', 1],
      ['QQ区', 1],
    ])
    profile.zoneId.value = 'z2'
    await nextTick()
    expect(profile.groups.value.map((group) => group.name)).toEqual(['上分'])
    expect(profile.orderTarget(packages[1])).toMatchObject({ kind: 'providerOrder', publicUserId: '10002', packageTemplateId: 'b', zoneId: 'z2' })
    expect(profile.orderTarget(packages[2]).zoneId).toBeUndefined()
    profile.gameId.value = 'g2'
    await nextTick()
    expect(profile.zoneId.value).toBe('')
  })

  it('favourites at once and puts it back when the server refuses', async () => {
    const setFavorite = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('取消收藏大神失败'))
    const { profile, notify } = await profileOf(provider(), { repository: { setFavorite } })
    const pending = profile.toggleFavorite()
    expect(profile.provider.value.favorited).toBe(true)
    await pending
    expect(setFavorite).toHaveBeenLastCalledWith('10002', true)
    expect(notify.success).toHaveBeenCalledWith('已收藏')
    await profile.toggleFavorite()
    expect(profile.provider.value.favorited).toBe(true)
    expect(notify.error).toHaveBeenCalledWith('取消收藏大神失败')
  })

  it.each([
    ['oneself', provider(), true, '不能与自己发起会话'],
    ['a provider without chat id', provider({ imUserId: '' }), false, '暂时无法发起会话'],
  ])('refuses to chat with %s', async (_, record, self, refusal) => {
    const { profile, notify } = await profileOf(record, { self })
    expect(profile.chatTarget()).toBeNull()
    expect(notify.warning).toHaveBeenCalledWith(refusal)
  })

  it('opens the profile card by the chat id, and says why not without one', async () => {
    const { profile, notify } = await profileOf(provider({ imUserId: 'im_9' }))
    expect(profile.profileTarget()).toBe('im_9')
    const without = await profileOf(provider({ imUserId: '' }))
    expect(without.profile.profileTarget()).toBeNull()
    expect([notify.warning.mock.calls, without.notify.warning.mock.calls]).toEqual([[], [['暂时无法查看资料']]])
  })

  it('refuses to favourite oneself before any request', async () => {
    const { profile, repo, notify } = await profileOf(provider(), { self: true })
    await profile.toggleFavorite()
    expect(repo.setFavorite).not.toHaveBeenCalled()
    expect(notify.warning).toHaveBeenCalledWith('不能收藏自己')
  })

  it('shows three reviews, then pages of twelve once all are asked for', async () => {
    const rows = Array.from({ length: 30 }, (_, i) => ({ id: `r${i}`, content: `${i}` }))
    const publicReviews = vi.fn(async (id, pageNum, pageSize) => ({ rows: rows.slice((pageNum - 1) * pageSize, pageNum * pageSize), total: 30 }))
    const { profile } = await profileOf(provider(), { repository: { publicReviews } })
    await vi.waitFor(() => expect(profile.reviews.rows.value).toHaveLength(3))
    expect(profile.reviews.total.value).toBe(30)
    await profile.reviews.expand()
    await profile.reviews.more()
    expect(profile.reviews.rows.value).toHaveLength(24)
    expect(publicReviews.mock.calls.map(([, pageNum, pageSize]) => [pageNum, pageSize])).toEqual([
      [1, 3],
      [1, 12],
      [2, 12],
    ])
  })

  it('keeps the failure text when the provider cannot be loaded', async () => {
    const { profile } = await profileOf(null, { repository: { publicProvider: vi.fn().mockRejectedValue(new Error('大神资料暂时不可用')) } })
    expect(profile.provider.value).toBeNull()
    expect(profile.error.value).toBe('大神资料暂时不可用')
  })
})
