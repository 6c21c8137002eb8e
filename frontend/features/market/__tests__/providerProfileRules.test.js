// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  badgeDetailText,
  galleryItems,
  groupPackages,
  initialTab,
  packagesOfTab,
  profileStats,
  profileTabs,
  profileTags,
  purchaseNotes,
  responseTimeText,
  zoneChoices,
} from '../providerProfileRules.js'
import { starFill, starLabel } from '../starRating.js'

const pkg = (id, fields = {}) => ({ packageTemplateId: id, serviceType: 'COMPANION', gameId: 'g1', zoneIds: [], groupId: '', ...fields })

describe('response times', () => {
  it.each([
    [null, '--'],
    [-1, '--'],
    [0, '0秒'],
    [59, '59秒'],
    [60, '1分钟'],
    [3599, '59分钟'],
    [3600, '1.0小时'],
    [5400, '1.5小时'],
    [35999, '10.0小时'],
    [36000, '10小时'],
    [90000, '25小时'],
  ])('%j seconds read %j', (seconds, shown) => expect(responseTimeText(seconds)).toBe(shown))
})

describe('the counted figures', () => {
  const provider = { completedOrderCount: 240, averageResponseSeconds: 120, averageRating: 4.86, positiveRate: 97.6 }

  it('show the record at the end and scaled on the way', () => {
    expect(profileStats(provider).map((stat) => stat.text)).toEqual(['240', '2分钟', '4.9', '98%'])
    expect(profileStats(provider, 0.5).map((stat) => stat.text)).toEqual(['120', '1分钟', '2.4', '49%'])
  })

  it('show "--" for figures the record lacks', () => {
    expect(profileStats({ completedOrderCount: 0, averageResponseSeconds: null, averageRating: null, positiveRate: null }).map((stat) => stat.text)).toEqual([
      '0',
      '--',
      '--',
      '--',
    ])
  })
})

describe('the profile tabs', () => {
  it.each([
    ['coaching only', [pkg('a', { serviceType: 'COACHING' })], ['练', '评价', '社区'], 'coaching'],
    ['companion only', [pkg('a')], ['陪', '评价', '社区'], 'companion'],
    ['both', [pkg('a', { serviceType: 'COACHING' }), pkg('b', { serviceType: 'OTHER' })], ['陪', '练', '评价', '社区'], 'companion'],
    ['no packages', [], ['评价', '社区'], 'reviews'],
  ])('%s', (_, packages, labels, first) => {
    expect(profileTabs(packages).map((tab) => tab.label)).toEqual(labels)
    expect(initialTab(packages)).toBe(first)
  })

  it('puts any service other than coaching under "陪"', () => {
    const packages = [pkg('a', { serviceType: 'COACHING' }), pkg('b', { serviceType: 'OTHER' }), pkg('c')]
    expect(packagesOfTab(packages, 'companion').map((p) => p.packageTemplateId)).toEqual(['b', 'c'])
    expect(packagesOfTab(packages, 'coaching').map((p) => p.packageTemplateId)).toEqual(['a'])
  })
})

describe('packages by zone and group', () => {
  const game = {
    id: 'g1',
    zones: [
      { id: 'z1', zoneName: '微信区' },
      { id: 'z2', zoneName: 'QQ区' },
      { id: 'z3', zoneName: '空区' },
    ],
  }

  it('counts the packages of each catalogue zone, leaving out zones nobody serves', () => {
    const packages = [pkg('a', { zoneIds: ['z2', 'z1'] }), pkg('b', { zoneIds: ['z2'] }), pkg('c')]
    expect(zoneChoices(packages, game)).toEqual([
      { id: '', label: '全部区服', count: 3 },
      { id: 'z1', label: '微信区', count: 1 },
      { id: 'z2', label: 'QQ区', count: 2 },
    ])
  })

  it('groups in first-seen order with ungrouped ones last under "其他"', () => {
    const packages = [
      pkg('a'),
      pkg('b', { groupId: '7', groupName: '上分' }),
      pkg('c', { groupId: '3', groupName: '娱乐' }),
      pkg('d', { groupId: '7', groupName: '上分' }),
    ]
    expect(groupPackages(packages).map((group) => [group.name, group.packages.map((p) => p.packageTemplateId)])).toEqual([
      ['上分', ['b', 'd']],
      ['娱乐', ['c']],
      ['其他', ['a']],
    ])
  })
})

describe('badge detail and notes', () => {
  it.each([
    [{ userDescription: '国服前百', rankCredentials: [{ rankLabel: '王者' }] }, '国服前百'],
    [{ rankCredentials: [{ rankLabel: '峡谷 · 王者' }, { rankLabel: '' }, { rankLabel: '星耀' }] }, '峡谷 · 王者 / 星耀'],
    [{ rankCredentials: [] }, '该勋章已通过平台审核点亮。'],
  ])('badge %#', (badge, shown) => expect(badgeDetailText(badge)).toBe(shown))

  it('tells the accept timeout of the policy', () => {
    expect(purchaseNotes({ acceptTimeoutHours: 12 })[0]).toBe('订单支付后 12 小时内大神未接单，订单将自动取消并全额退款。')
  })
})

describe('the hero gallery', () => {
  it('keeps the cover and http(s) media only', () => {
    const provider = {
      coverUrl: '/provider_covers/neon.svg',
      mediaUrls: ['https://cdn.example/a.jpg', 'javascript:alert(1)', 'file:///etc/passwd', 'http://cdn.example/b.png', 'https://cdn.example/a.jpg'],
    }
    expect(galleryItems(provider)).toEqual(['/provider_covers/neon.svg', 'https://cdn.example/a.jpg', 'http://cdn.example/b.png'])
    expect(galleryItems({ coverUrl: '/provider_covers/../../secret.svg', mediaUrls: [] })).toEqual([])
    // padded addresses are drawn trimmed; one with a blank inside is no address
    expect(galleryItems({ coverUrl: ' https://cdn.example/c.jpg ', mediaUrls: ['https://cdn.example/a b.jpg', 'https://cdn.example/c.jpg'] })).toEqual([
      'https://cdn.example/c.jpg',
    ])
  })
})

describe('page tags', () => {
  it('take the shop colour of their position, else the palette in turn', () => {
    const provider = { shopTags: ['上分', '稳', '夜猫', '话多'], shopTagColors: ['#0891B2', 'red', '#12345', '#DB2777AA'] }
    expect(profileTags(provider)).toEqual([
      { text: '上分', color: '#0891B2' },
      { text: '稳', color: '#2563EB' },
      { text: '夜猫', color: '#DB2777' },
      { text: '话多', color: '#D97706' },
    ])
    expect(profileTags({ shopTags: ['a'], shopTagColors: [] })).toEqual([{ text: 'a', color: '#7C3AED' }])
    expect(profileTags({ shopTags: [], shopTagColors: ['#000000'] })).toEqual([])
  })
})

describe('the star rating', () => {
  it.each([
    [null, 0, '暂无评分'],
    [0, 0, '评分 0.0'],
    [2.5, 0.5, '评分 2.5'],
    [4.86, 0.972, '评分 4.9'],
    [7, 1, '评分 7.0'],
  ])('%j fills %f', (rating, fill, label) => {
    expect(starFill(rating)).toBeCloseTo(fill)
    expect(starLabel(rating)).toBe(label)
  })
})
