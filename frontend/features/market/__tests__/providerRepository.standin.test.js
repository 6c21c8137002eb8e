// @vitest-environment node
// The provider repository against the in-process stand-in: a filtered page read into
// records, a favourite kept by the service and refused for oneself, the owner's record.
import { describe, expect, it } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createFirstPageCache } from '../marketCaches.js'
import { createProviderRepository } from '../providerRepository.js'

const env = useStandin()

async function signedIn(username) {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  return createProviderRepository(win.http, { firstPageCache: createFirstPageCache({ storage: memoryStorage(), keyOf: () => 'k' }) })
}

describe('the provider repository against the stand-in', () => {
  it('reads a filtered page, favourites and refuses favouriting oneself', async () => {
    const { publicUserIds } = await env.admin.market.addProviders([
      { displayName: 'Zed', badges: [{ badgeCode: 'gold', worn: true }], packages: [{ gameId: '3', serviceType: 'COACHING', priceCents: 990 }] },
    ])
    const demo = await signedIn('demo')
    const page = await demo.page({ gameId: '3', badgeCode: 'GOLD' })
    expect(page.rows.map((row) => [row.displayName, row.packages[0].priceCents])).toEqual([['Zed', 990]])

    await demo.setFavorite(publicUserIds[0], true)
    expect(await env.admin.market.favorites('demo')).toEqual(publicUserIds)
    expect((await demo.publicProvider(publicUserIds[0])).favorited).toBe(true)
    expect((await demo.favoritePage()).rows.map((row) => [row.publicUserId, row.available])).toEqual([[publicUserIds[0], true]])
    await demo.setFavorite(publicUserIds[0], false)
    expect(await env.admin.market.favorites('demo')).toEqual([])

    const providerId = (await env.admin.state()).accounts.find((account) => account.username === 'provider').id
    const provider = await signedIn('provider')
    await expect(provider.setFavorite(providerId, true)).rejects.toThrow('不能收藏自己')
    expect((await provider.rank({ metric: 'rating', period: 'week', limit: 5 })).length).toBeGreaterThan(0)
    expect(await provider.orderPolicy()).toMatchObject({ acceptTimeoutHours: 24, homeSelfService: true })
  })
})
