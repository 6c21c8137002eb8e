// @vitest-environment node
// The badge rules: colours, times, the merge of catalogue, owned records and applications
// with the service eligibility, the derived states and labels, the wall and the
// certified photos.
import { describe, expect, it } from 'vitest'
import {
  applicationFrom,
  badgeColor,
  badgeFrom,
  badgeLabel,
  badgeTime,
  badgeWallItems,
  canApply,
  certifiedAvatarImages,
  isOwned,
  isWearable,
  isWorn,
  mergeCenter,
  ownedBadgeFrom,
  serviceEligibility,
  validityText,
} from '../badgeRules.js'

const NOW = Date.UTC(2026, 5, 1)
const HOUR = 3_600_000
const provider = (authorizations = [], status = 'ACTIVE') => ({ record: { status, authorizations }, reason: '' })
const auth = (serviceType, status) => ({ gameId: '1', serviceType, status })
const entry = (fields) => badgeFrom({ id: '1', badgeCode: 'gold', acquisitionMode: 'APPLY', applicationEnabled: true, ...fields })
const merged = ({ catalogue, owned = [], applications = [], who = provider([auth('COACHING', 'ACTIVE')]) }) =>
  mergeCenter({
    catalogue: catalogue.map(badgeFrom),
    owned: owned.map(ownedBadgeFrom),
    applications: applications.map(applicationFrom),
    provider: who,
    now: NOW,
  })

describe('badge colours', () => {
  it.each([
    ['80FF0000', '#FF000080'],
    ['#80ff0000', '#ff000080'],
    ['7C3AED', '#7C3AED'],
    ['#7C3AED', '#7C3AED'],
    ['red', '#FF6B35'],
    ['#FFF', '#FF6B35'],
    [null, '#FF6B35'],
  ])('%s is drawn with %s', (raw, color) => expect(badgeColor(raw)).toBe(color))
})

describe('badge times', () => {
  it.each([
    [1_780_000_000, 1_780_000_000_000],
    ['1780000000', 1_780_000_000_000],
    [1_780_000_000_123, 1_780_000_000_123],
    ['1780000000123', 1_780_000_000_123],
    ['2026-06-01 08:00:00', Date.UTC(2026, 5, 1)],
    ['', null],
    ['soon', null],
  ])('%s is %s ms', (raw, ms) => expect(badgeTime(raw)).toBe(ms))
})

describe('the merge', () => {
  it('reads an ACTIVE record past its expiry as EXPIRED: neither owned nor worn nor wearable', () => {
    const [item] = merged({
      catalogue: [{ id: '7', badgeCode: 'night', acquisitionMode: 'AUTO' }],
      owned: [{ user_badge_id: '70', badge_id: '7', status: 'active', worn: true, expire_time: NOW - 1 }],
    })
    expect(item.myStatus).toBe('EXPIRED')
    expect([isOwned(item), isWorn(item), isWearable(item), item.worn]).toEqual([false, false, false, false])
  })

  it.each([
    ['active now', { status: 'ACTIVE' }, 'EARNED', true],
    ['not yet effective', { status: 'ACTIVE', effectiveTime: NOW + HOUR }, 'EXPIRED', false],
    ['revoked', { status: 'REVOKED' }, 'REVOKED', false],
    ['in review', { status: 'REVIEWING' }, 'REVIEWING', false],
    ['an id of "0"', { userBadgeId: '0', id: '0', status: 'ACTIVE' }, 'EARNED', false],
  ])('an owned record %s is %s', (_, record, status, owned) => {
    const [item] = merged({ catalogue: [{ id: '7', badgeCode: 'night' }], owned: [{ userBadgeId: '70', badgeId: '7', ...record }] })
    expect([item.myStatus, isOwned(item)]).toEqual([status, owned])
  })

  it('takes the latest application in review, the first approved one, records nesting their badge, and orders by group then sort', () => {
    const items = merged({
      catalogue: [
        { id: '3', badgeCode: 'c', groupType: 'OTHER', sort: 1 },
        { id: '2', badgeCode: 'b', groupType: 'SKILL', sort: 2 },
        { id: '1', badgeCode: 'avatar', groupType: 'IDENTITY', sort: 9 },
        { id: '4', badgeCode: 'd', groupType: 'SKILL', sort: 1 },
      ],
      owned: [{ userBadgeId: '40', badge: { id: '4', badgeCode: 'd' }, status: 'ACTIVE', worn: true }],
      applications: [
        { applicationId: '11', badgeId: '2', status: 'PENDING', version: 1 },
        { applicationId: '12', badgeId: '2', status: 'SUBMITTED', version: 3 },
        {
          id: '13',
          badge: { id: '1', badgeCode: 'avatar' },
          status: 'APPROVED',
          evidenceOssIds: ['501', 'x', '502'],
          evidenceUrls: ['https://a/1.png', 'https://a/x.png', 'https://a/2.png'],
        },
        { id: '14', badgeId: '1', status: 'APPROVED', evidenceOssIds: ['601'], evidenceUrls: ['https://a/3.png'] },
      ],
    })
    expect(items.map((item) => item.id)).toEqual(['1', '4', '2', '3'])
    const [avatar, worn, pending] = items
    expect(avatar.currentEvidenceOssIds).toEqual(['501', '502'])
    expect(worn).toMatchObject({ myStatus: 'EARNED', userBadgeId: '40', worn: true })
    expect(pending).toMatchObject({ myStatus: 'PENDING', pendingApplicationId: '12', pendingApplicationVersion: 3 })
    expect(badgeLabel(pending)).toEqual({ text: '审核中', tone: 'warning' })
  })
})

describe('what a badge allows', () => {
  it('an owned "avatar" is never wearable and may be applied for again; an owned other badge is wearable and may not', () => {
    const [avatar, gold] = merged({
      catalogue: [
        { id: '1', badgeCode: 'avatar', groupType: 'IDENTITY', acquisitionMode: 'APPLY', applicationEnabled: true },
        { id: '2', badgeCode: 'gold', groupType: 'SKILL', acquisitionMode: 'HYBRID', applicationEnabled: true },
      ],
      owned: [
        { userBadgeId: '10', badgeId: '1', status: 'ACTIVE', worn: true },
        { userBadgeId: '20', badgeId: '2', status: 'ACTIVE' },
      ],
    })
    expect([isOwned(avatar), isWearable(avatar), isWorn(avatar), canApply(avatar)]).toEqual([true, false, false, true])
    expect([isWearable(gold), canApply(gold)]).toEqual([true, false])
    expect(badgeLabel(avatar)).toEqual({ text: '已获得', tone: 'success' })
  })

  it.each([
    ['apply, enabled', { acquisitionMode: 'APPLY', applicationEnabled: true }, '可申请'],
    ['apply, disabled', { acquisitionMode: 'APPLY', applicationEnabled: false }, '暂不可得'],
    ['auto', { acquisitionMode: 'AUTO' }, '自动点亮'],
    ['manual', { acquisitionMode: 'MANUAL' }, '平台授予'],
    ['unknown mode', { acquisitionMode: 'RAFFLE', applicationEnabled: true }, '暂不可得'],
    ['bound to a service the provider lacks', { acquisitionMode: 'APPLY', applicationEnabled: true, requiresServiceType: 'COMPANION' }, '暂不可得'],
  ])('%s is labelled %s', (_, fields, label) => {
    const [item] = merged({ catalogue: [{ id: '5', badgeCode: 'x', ...fields }] })
    expect(badgeLabel(item).text).toBe(label)
  })
})

describe('service eligibility', () => {
  it.each([
    ['no requirement', '', null, true, ''],
    ['an active authorization', 'COACHING', provider([auth('COACHING', 'REVOKED'), auth('COACHING', 'ACTIVE')]), true, ''],
    ['only a revoked coaching authorization', 'COACHING', provider([auth('COACHING', 'REVOKED'), auth('COMPANION', 'ACTIVE')]), false, '练服务授权已撤销'],
    ['a suspended one before a revoked one', 'COMPANION', provider([auth('COMPANION', 'REVOKED'), auth('COMPANION', 'SUSPENDED')]), false, '陪服务授权已暂停'],
    ['one in review', 'COACHING', provider([auth('COACHING', 'PENDING_REVIEW')]), false, '练服务授权尚在审核中'],
    ['none of that type', 'COACHING', provider([auth('COMPANION', 'ACTIVE')]), false, '尚未获得练服务授权'],
    ['a disabled profile', 'COACHING', provider([auth('COACHING', 'ACTIVE')], 'DISABLED'), false, '大神档案已被运营停用'],
    ['a profile in review', 'COACHING', provider([], 'SUBMITTED'), false, '大神档案尚在审核中'],
    ['a profile without status', 'COACHING', provider([], ''), false, '尚未入驻大神服务'],
    ['an unknown profile status', 'COACHING', provider([], 'FROZEN'), false, '大神档案尚未启用'],
    [
      'no record, with the reason it failed',
      'COACHING',
      { record: null, reason: '暂时无法核验服务资格，请稍后重试' },
      false,
      '暂时无法核验服务资格，请稍后重试',
    ],
    ['no record', 'COACHING', null, false, '尚未入驻大神服务'],
  ])('%s', (_, type, who, eligible, reason) => expect(serviceEligibility(type, who)).toEqual({ eligible, reason }))

  it('a coaching badge for a provider whose coaching authorization is revoked cannot be applied for', () => {
    const [item] = merged({
      catalogue: [{ id: '9', badgeCode: 'rank', acquisitionMode: 'APPLY', applicationEnabled: true, requiresServiceType: 'COACHING' }],
      who: provider([auth('COACHING', 'REVOKED')]),
    })
    expect([canApply(item), item.ineligibilityReason]).toEqual([false, '练服务授权已撤销'])
  })
})

describe('texts', () => {
  const date = (ms) => new Date(ms).toISOString().slice(0, 10)
  it.each([
    [{ validityType: '' }, '永久有效'],
    [{ validityType: 'FOREVER' }, '永久有效'],
    [{ validityType: 'DAYS', validityDays: 30 }, '获得后 30 天'],
    [{ validityType: 'FIXED_TIME', fixedExpireTime: '1780000000' }, '至 2026-05-28'],
    [{ validityType: 'FIXED' }, '以平台规则为准'],
    [{ validityType: 'ROLLING', validityDays: 7 }, '7 天'],
  ])('validity %o reads %s', (fields, expected) => expect(validityText(entry(fields), date)).toBe(expected))
})

describe('the wall and the certified photos', () => {
  it('shows service-bound badges only for that active service, earned first, then by sort', () => {
    const catalogue = [
      { id: '1', badgeCode: 'A', badgeName: '甲', sort: 1 },
      { id: '2', badgeCode: 'b', shortName: '乙', sort: 2 },
      { id: '3', badgeCode: 'c', sort: 3, requiresServiceType: 'COMPANION' },
      { id: '4', badgeCode: 'd', sort: 4, userDescription: '说明' },
    ].map(badgeFrom)
    const owned = [
      ownedBadgeFrom({ userBadgeId: '40', badgeId: '4', status: 'ACTIVE' }),
      ownedBadgeFrom({ userBadgeId: '10', badgeId: '1', status: 'ACTIVE', expireTime: NOW - 1 }),
    ]
    const applications = [applicationFrom({ id: '8', badgeId: '2', status: 'UNDER_REVIEW' })]
    const wall = badgeWallItems({ catalogue, owned, applications, provider: { status: 'ACTIVE', authorizations: [auth('COMPANION', 'SUSPENDED')] }, now: NOW })
    expect(wall.map(({ id, badgeCode, name, earned, pending, summary }) => [id, badgeCode, name, earned, pending, summary])).toEqual([
      ['4', 'd', '未命名勋章', true, false, '说明'],
      ['1', 'a', '甲', false, false, ''],
      ['2', 'b', '乙', false, true, ''],
    ])
  })

  it('pairs approved "avatar" evidence by position, skipping empty, "0", non-digit ids and missing addresses', () => {
    const applications = [
      {
        id: '1',
        badgeCode: 'avatar',
        status: 'APPROVED',
        evidenceOssIds: ['11', '', '0', '../12', '13', '14'],
        evidenceUrls: ['https://x/11', 'https://x/e', 'https://x/0', 'https://x/12', 'https://x/13'],
      },
      { id: '2', badgeCode: 'avatar', status: 'REJECTED', evidenceOssIds: ['21'], evidenceUrls: ['https://x/21'] },
      { id: '3', badgeCode: 'rank', status: 'APPROVED', evidenceOssIds: ['31'], evidenceUrls: ['https://x/31'] },
    ].map(applicationFrom)
    expect(certifiedAvatarImages(applications)).toEqual([
      { ossId: '11', url: 'https://x/11' },
      { ossId: '13', url: 'https://x/13' },
    ])
  })
})
