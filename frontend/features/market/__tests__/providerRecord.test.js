// @vitest-environment node
// The provider record's shared rules: cover, accept label, shown badges, service types
// and the rank credential, and what reaches a picture.
import { describe, expect, it } from 'vitest'
import { acceptStatusOf, isPublicUserId, providerFrom, rankCredential, resolveCover, serviceTypesOf, shownBadges } from '../providerRecord.js'

const badge = (code, extra = {}) => ({ code, worn: false, rankCredentials: [], ...extra })

describe('the provider record', () => {
  it.each([
    ['a theme id', { coverAssetId: 'neon', coverUrl: 'https://x.example/c.png' }, '/provider_covers/neon.svg'],
    ['"default" yields to the URL', { coverAssetId: 'default', coverUrl: 'https://x.example/c.png' }, 'https://x.example/c.png'],
    ['an unknown theme yields to the URL', { coverAssetId: 'lava', coverUrl: 'http://x.example/c.png' }, 'http://x.example/c.png'],
    ['a resource id', { coverOssId: '2004' }, '/provider_covers/starrail.svg'],
    ['a URL that is not http(s)', { coverUrl: 'javascript:alert(1)', coverOssId: '2010' }, '/provider_covers/gold.svg'],
    ['an unknown resource id', { coverOssId: '77' }, '/provider_covers/default.svg'],
    ['nothing', {}, '/provider_covers/default.svg'],
  ])('resolves the cover from %s', (_, shop, expected) => {
    expect(resolveCover(shop)).toBe(expected)
  })

  it.each([
    [{ acceptStatus: 'INSTANT', orderFull: true }, '忙碌', '#F59E0B'],
    [{ acceptStatus: 'BUSY', orderFull: false }, '忙碌', '#F59E0B'],
    [{ acceptStatus: 'INSTANT', orderFull: false }, '秒接单', '#22C55E'],
    [{ acceptStatus: 'ONLINE', orderFull: false }, '可预约', '#38BDF8'],
  ])('labels the accept status of %o', (provider, label, color) => {
    expect(acceptStatusOf(provider)).toEqual({ label, color })
  })

  it.each([
    ['worn first, alone', [badge('gold'), badge('fun', { worn: true }), badge('rank')], ['fun']],
    ['by code rank, then record order', [badge('platform'), badge('x1'), badge('rank'), badge('gold'), badge('x2')], ['gold', 'rank', 'x1']],
    ['never "avatar"', [badge('avatar', { worn: true }), badge('platform'), badge('fun')], ['fun', 'platform']],
    ['at most three worn', ['a', 'b', 'c', 'd'].map((code) => badge(code, { worn: true })), ['a', 'b', 'c']],
  ])('shows badges: %s', (_, badges, codes) => {
    expect(shownBadges(badges).map((entry) => entry.code)).toEqual(codes)
  })

  it('orders service types companion, coaching, then others', () => {
    const packages = ['OTHER', 'COACHING', 'COMPANION', 'COACHING'].map((serviceType) => ({ serviceType }))
    expect(serviceTypesOf({ packages })).toEqual(['COMPANION', 'COACHING', 'OTHER'])
  })

  it.each([
    ['the primary game, named', '1', '王者荣耀', '王者荣耀 · 荣耀王者'],
    ['any game without a primary one, unnamed', '', '', '宗师'],
    ['no credential of the primary game', '9', '', null],
  ])('labels the rank credential: %s', (_, primaryGameId, name, expected) => {
    const badges = [
      badge('rank', { rankCredentials: [{ gameId: '3', rankLabel: '英雄联盟 · 巅峰 · 宗师' }] }),
      badge('gold', { rankCredentials: [{ gameId: '1', rankLabel: '王者荣耀 · 巅峰赛 · 荣耀王者' }] }),
    ]
    const credential = rankCredential({ primaryGameId, badges }, () => name)
    expect(credential?.text ?? null).toBe(expected)
  })

  it('reads the wire record: shop, cents, lower-case codes, only http(s) pictures', () => {
    const provider = providerFrom({
      publicUserId: ' 42 ',
      gender: 'female',
      averageRating: '',
      positiveRate: 'n/a',
      avatarUrl: 'file:///etc/passwd',
      shop: { shopName: '店', tags: ['a'], media: [{ url: 'https://x.example/1.jpg' }, { url: 'data:x' }], coverAssetId: 'snow' },
      packages: [{ price: '12.05', serviceType: 'coaching', zoneIds: ['11', 12] }],
      badges: [{ badgeCode: 'GOLD', iconUrl: 'ftp://x', worn: 'true' }],
    })
    expect(provider).toMatchObject({
      publicUserId: '42',
      gender: 'FEMALE',
      averageRating: null,
      positiveRate: null,
      avatarUrl: '',
      shopName: '店',
      shopTags: ['a'],
      mediaUrls: ['https://x.example/1.jpg'],
      coverUrl: '/provider_covers/snow.svg',
    })
    expect(provider.packages[0]).toMatchObject({ priceCents: 1205, serviceType: 'COACHING', zoneIds: ['11', '12'] })
    expect(provider.badges[0]).toMatchObject({ code: 'gold', iconUrl: '', worn: true })
  })

  it.each([
    ['1930000000000000203', true],
    ['a_b-9', true],
    ['', false],
    ['1/2', false],
    ['..', false],
    ['1 2', false],
    ['x'.repeat(65), false],
  ])('checks public id %j', (value, ok) => {
    expect(isPublicUserId(value)).toBe(ok)
  })
})
