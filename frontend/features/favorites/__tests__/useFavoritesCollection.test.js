// @vitest-environment node
// What a kept provider's and post's card shows: the state chip, the lowest price above 0,
// the labels from the provider's badges, the cover rules of posts.
import { describe, expect, it } from 'vitest'
import { acceptStatusOf, rankCredential, shownBadges } from '../../market/index.js'
import { postCard, providerCard } from '../composables/useFavoritesCollection.js'

const rules = {
  statusOf: acceptStatusOf,
  typeLabel: (type) => type,
  credentialOf: (provider) => rankCredential(provider),
  badgesOf: (provider) => shownBadges(provider.badges),
}
const provider = (fields = {}) => ({
  displayName: '夜雨',
  coverUrl: '',
  avatarUrl: 'https://cdn.example/a.png',
  acceptStatus: 'INSTANT',
  orderFull: false,
  primaryGameId: '',
  packages: [
    { serviceType: 'COACHING', priceCents: 0 },
    { serviceType: 'COMPANION', priceCents: 1200 },
    { serviceType: 'COACHING', priceCents: 800 },
  ],
  badges: [{ code: 'gold', badgeName: '金牌', worn: false, rankCredentials: [] }],
  ...fields,
})

describe('kept provider cards', () => {
  it('shows the state, the distinct service types, the lowest price above 0 and the badge labels', () => {
    expect(providerCard({ id: '1', publicUserId: '9', available: true, provider: provider() }, rules)).toMatchObject({
      name: '夜雨',
      cover: 'https://cdn.example/a.png',
      state: '秒接单',
      gone: false,
      types: ['COACHING', 'COMPANION'],
      lowestCents: 800,
      labels: ['金牌'],
    })
  })

  it.each([
    ['unavailable', { available: false, provider: provider(), unavailableReason: '大神已下线' }, '大神已下线'],
    ['gone', { available: true, provider: null, displayName: '旧名' }, ''],
  ])('a provider %s reads "已下架" with its reason and no labels', (_, fields, reason) => {
    const card = providerCard({ id: '1', publicUserId: '9', ...fields }, rules)
    expect([card.state, card.gone, card.reason, card.labels]).toEqual(['已下架', true, reason, []])
  })
})

describe('kept post cards', () => {
  const moment = (fields) => ({ id: '5', userName: '阿杰', content: '', media: [], likeCount: 2, commentCount: 1, createTime: null, ...fields })
  it.each([
    [
      'a picture set',
      {
        media: [
          { kind: 'image', url: 'https://p/1.png', coverUrl: '' },
          { kind: 'image', url: 'https://p/2.png', coverUrl: '' },
        ],
      },
      { cover: 'https://p/1.png', imageCount: 2, title: '分享了动态', byline: '阿杰' },
    ],
    [
      'a video without its own cover',
      { content: '看我', media: [{ kind: 'video', url: 'https://v/1.mp4', coverUrl: '' }] },
      { cover: '', video: true, coverText: '看我', title: '阿杰' },
    ],
    ['text only', { content: '今晚开黑' }, { cover: '', coverText: '今晚开黑', imageCount: 0, title: '阿杰' }],
  ])('%s', (_, fields, expected) => {
    expect(postCard(moment(fields))).toMatchObject(expected)
  })
})
