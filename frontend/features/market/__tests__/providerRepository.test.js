// @vitest-environment node
// The provider repository's own rules: the query of a page, the first-page cache, the
// policy's defaults, the statistics cache and ids refused before any request.
import { describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { createFirstPageCache, listDisplayCache } from '../marketCaches.js'
import { DEFAULT_ORDER_POLICY, createProviderRepository, orderPolicyFrom, pageParams } from '../providerRepository.js'

const answer = (data) => ({ data: { code: 200, msg: 'ok', data } })
const row = (id) => ({ publicUserId: id, displayName: `p${id}` })

function setup(user = { id: 'a' }) {
  const storage = memoryStorage()
  let clock = 1000
  const cache = createFirstPageCache({ storage, keyOf: () => `public_provider_page_v1_${user.id}`, now: () => clock })
  const api = {
    get: vi.fn(async () => answer({ rows: [row('1'), 'junk', row('2')], total: 2 })),
    post: vi.fn(async () => answer(null)),
    delete: vi.fn(async () => answer(null)),
  }
  const statisticsCache = { read: () => listDisplayCache.read(storage), store: (raw) => listDisplayCache.store(raw, storage) }
  const repository = createProviderRepository(api, { firstPageCache: cache, statisticsCache })
  return { storage, cache, api, repository, user, tick: (ms) => (clock += ms) }
}

describe('the provider repository', () => {
  it('sends only the filters that are set, trimmed and lower-cased, the zone only with a game', () => {
    expect(pageParams({})).toEqual({ pageNum: 1, pageSize: 20 })
    expect(pageParams({ pageNum: 2, keyword: '  AbC ', gameId: '1', zoneId: '11', badgeCode: ' GOLD ', gender: '' })).toEqual({
      pageNum: 2,
      pageSize: 20,
      keyword: 'abc',
      gameId: '1',
      zoneId: '11',
      badgeCode: 'gold',
    })
    expect(pageParams({ zoneId: '11', serviceType: 'COACHING' })).toEqual({ pageNum: 1, pageSize: 20, serviceType: 'COACHING' })
  })

  it('keeps only the default view in the first-page cache, per user, and expires it', async () => {
    const env = setup()
    await env.repository.page({ pageNum: 1, gameId: '1' })
    await env.repository.page({ pageNum: 2 })
    expect(env.storage.map.size).toBe(0)
    await env.repository.page({ keyword: ' ' })
    expect(JSON.parse(env.storage.get('public_provider_page_v1_a'))).toEqual({ rows: [row('1'), row('2')], total: 2, savedAt: 1000 })
    expect(env.repository.cachedFirstPage().rows.map((entry) => entry.displayName)).toEqual(['p1', 'p2'])

    env.user.id = 'b'
    expect(env.repository.cachedFirstPage()).toBeNull()
    env.user.id = 'a'
    env.cache.expire()
    expect(env.repository.cachedFirstPage().savedAt).toBe(0)

    // Unreadable: expire removes it; rows that do not map read as nothing.
    env.storage.set('public_provider_page_v1_a', '{oops')
    expect(env.repository.cachedFirstPage()).toBeNull()
    env.cache.expire()
    expect(env.storage.map.has('public_provider_page_v1_a')).toBe(false)
    env.storage.set('public_provider_page_v1_a', JSON.stringify({ rows: [{ displayName: 'no id' }], total: 1, savedAt: 5 }))
    expect(env.repository.cachedFirstPage()).toBeNull()
  })

  it.each([
    ['nothing (self-service off once loaded)', undefined, { ...DEFAULT_ORDER_POLICY, homeSelfService: false }],
    [
      'missing and non-positive values',
      { acceptTimeoutHours: 0, autoConfirmHours: -3, reviewTimeoutDays: 'x', payTimeoutHours: 12 },
      { ...DEFAULT_ORDER_POLICY, payTimeoutHours: 12, homeSelfService: false },
    ],
    [
      'self-service only when true',
      { homeSelfService: 'true', hallTimeoutMinutes: 30 },
      { ...DEFAULT_ORDER_POLICY, homeSelfService: false, hallTimeoutMinutes: 30 },
    ],
    [
      'every value given',
      { acceptTimeoutHours: 6, autoConfirmHours: 48, reviewTimeoutDays: 3, payTimeoutHours: 1, homeSelfService: true, hallTimeoutMinutes: 5 },
      { acceptTimeoutHours: 6, autoConfirmHours: 48, reviewTimeoutDays: 3, payTimeoutHours: 1, homeSelfService: true, hallTimeoutMinutes: 5 },
    ],
  ])('reads the policy from %s', (_, raw, expected) => {
    expect(orderPolicyFrom(raw)).toEqual(expected)
  })

  it('caches the raw statistics and shows "--" for empty ones', async () => {
    const env = setup()
    env.api.get.mockResolvedValueOnce(answer({ certifiedCount: 12, averageRating: '', completedCount: '300' }))
    const shown = { certifiedCount: '12', averageRating: '--', completedCount: '300', completionRate: '--' }
    expect(await env.repository.listDisplay()).toEqual(shown)
    expect(env.repository.cachedListDisplay()).toEqual(shown)
  })

  it('refuses public ids off the pattern before any request, and encodes the others', async () => {
    const env = setup()
    await expect(env.repository.publicProvider('../me')).rejects.toThrow('大神资料暂时不可用')
    await expect(env.repository.publicReviews('1?x=1')).rejects.toThrow('加载评价失败')
    await expect(env.repository.setFavorite('a/b', true)).rejects.toThrow('收藏大神失败')
    await expect(env.repository.setFavorite('', false)).rejects.toThrow('取消收藏大神失败')
    expect(env.api.get).not.toHaveBeenCalled()
    expect(env.api.post).not.toHaveBeenCalled()
    expect(env.api.delete).not.toHaveBeenCalled()

    env.api.get.mockResolvedValueOnce(answer({ rows: [], total: 0 }))
    await env.repository.publicReviews('a_1', 2)
    expect(env.api.get).toHaveBeenLastCalledWith('/app/providers/a_1/reviews', { params: { pageNum: 2, pageSize: 10 } })
    await env.repository.setFavorite('42', false)
    expect(env.api.delete).toHaveBeenCalledWith('/app/provider/favorite/42')
  })

  it('turns a failure into the server text, else the fallback', async () => {
    const env = setup()
    env.api.get.mockResolvedValueOnce({ data: { code: 500, msg: '维护中', data: null } })
    await expect(env.repository.rank({ metric: 'orders', period: 'day', limit: 5 })).rejects.toThrow('维护中')
    env.api.get.mockRejectedValueOnce(new Error('Network Error'))
    await expect(env.repository.filterableBadges()).rejects.toThrow('获取可筛勋章失败')
  })
})
