// @vitest-environment node
// The desk's derived states: operating, the chip, the contract line with calendar days,
// the subtitle and notices, page completeness with its next step, tag colours, the
// opening readiness and the grace period's kept directions.
import { describe, expect, it } from 'vitest'
import {
  calendarDaysUntil,
  contractLine,
  deskSubtitle,
  gracePreselection,
  graceRefusal,
  isOperating,
  listedCount,
  packageState,
  pageCompleteness,
  readOnlyNotice,
  readiness,
  statusChip,
  tagColour,
  verificationTarget,
} from '../deskRules.js'

// 2026-12-15 22:30 local time.
const NOW = new Date(2026, 11, 15, 22, 30).getTime()
const active = { contractNo: 'C1', status: 'ACTIVE', startTime: '2026-01-01 00:00:00', endTime: '2027-12-31 23:59:59', depositStatus: 'SUFFICIENT' }
const expired = { ...active, status: 'EXPIRED', endTime: '2026-12-01 00:00:00' }
const profile = (values = {}) => ({ status: 'ACTIVE', acceptStatus: 'INSTANT', orderFull: false, skillText: '', ...values })

describe('the status chip and operating', () => {
  it.each([
    ['disabled', profile({ status: 'DISABLED' }), [active], false, '已停用', 'danger'],
    ['operating and full', profile({ orderFull: true }), [active], true, '已接满', 'warning'],
    ['instant', profile(), [active], true, '秒接单', 'success'],
    ['busy', profile({ acceptStatus: 'BUSY' }), [active], true, '忙碌中', 'warning'],
    ['bookable (any other word)', profile({ acceptStatus: 'ONLINE' }), [active], true, '可预约', 'accent'],
    ['not operating: expired contract', profile(), [expired], false, '合同到期', 'warning'],
    ['not operating: no contract', profile(), [], false, '合同到期', 'warning'],
    ['not operating: contract not started', profile(), [{ ...active, startTime: '2026-12-16 00:00:00' }], false, '合同到期', 'warning'],
  ])('%s', (_, p, contracts, operating, label, tone) => {
    const desk = { profile: p, contracts }
    expect(isOperating(desk, NOW)).toBe(operating)
    expect(statusChip(desk, NOW)).toEqual({ label, tone })
  })
})

describe('the contract line', () => {
  it.each([
    ['renewal pending wins', { ...active, endTime: '2026-12-20 00:00:00', renewalPending: true }, '合同续约处理中'],
    ['expired', expired, '合同已到期，经营功能暂停'],
    ['not effective', { ...active, status: 'TERMINATED' }, '合同已到期，经营功能暂停'],
    // 22:30 on the 15th to the 17th early morning is two calendar days, not one.
    ['expiring counts calendar days', { ...active, endTime: '2026-12-17 01:00:00' }, '合同临期，剩余 2 天'],
    ['expiring on the last day', { ...active, endTime: '2026-12-15 23:59:59' }, '合同临期，剩余 0 天'],
    ['server flag without a readable end', { ...active, endTime: '', expiring: true }, '合同即将到期'],
    ['valid', active, '合同有效'],
  ])('%s', (_, contract, line) => expect(contractLine(contract, NOW)).toBe(line))

  it('counts calendar days across a month end', () => {
    expect(calendarDaysUntil('2027-01-02 00:00:01', NOW)).toBe(18)
  })
})

describe('subtitle and read-only notices', () => {
  it.each([
    [profile({ status: 'DISABLED' }), [active], '大神档案已被运营停用', /已被运营停用。现有档案/],
    [profile({ status: 'DISABLED', disableReason: 'QUALITY_VIOLATION' }), [active], '大神档案已被运营停用', /服务质量考核未达标/],
    [profile({ status: 'DISABLED', disableReason: 'CONTRACT_EXPIRED' }), [expired], '大神档案已被运营停用', /^服务合同已到期，大神档案已暂停/],
    [profile(), [expired], '合同到期，经营功能暂停', /^合同到期，经营功能暂停。现有档案/],
    [profile(), [], '暂无有效合同，经营功能暂停', /续约生效后恢复写操作/],
    [profile(), [active], '合同有效', /^$/],
  ])('%#', (p, contracts, subtitle, notice) => {
    expect(deskSubtitle({ profile: p, contracts }, NOW)).toBe(subtitle)
    expect(readOnlyNotice({ profile: p, contracts }, NOW)).toMatch(notice)
  })
})

describe('page completeness', () => {
  const shop = { status: 'UNPUBLISHED', coverAssetId: 'default', coverOssId: '', media: [], tags: [] }
  it.each([
    [{}, {}, 0, 0, '下一步：发布大神主页，发布后才会出现在大神列表'],
    [{ status: 'PUBLISHED' }, {}, 1, 20, '下一步：换一张专属封面 · 主页完整度 20%'],
    [{ status: 'PUBLISHED', coverAssetId: 'neon' }, {}, 2, 40, '下一步：上传主页图片 · 主页完整度 40%'],
    [{ status: 'PUBLISHED', coverOssId: '77', media: [{ ossId: '1' }] }, {}, 3, 60, '下一步：写游戏技能 · 主页完整度 60%'],
    [{ status: 'PUBLISHED', coverOssId: '77', media: [{ ossId: '1' }] }, { skillText: '打野' }, 4, 80, '下一步：添加主页标签 · 主页完整度 80%'],
    [{ status: 'PUBLISHED', coverOssId: '77', media: [{ ossId: '1' }], tags: ['稳'] }, { skillText: '打野' }, 5, 100, ''],
    // Publishing missing comes first even when the rest is done.
    [{ coverAssetId: 'neon', media: [{ ossId: '1' }], tags: ['稳'] }, { skillText: '打野' }, 4, 80, '下一步：发布大神主页，发布后才会出现在大神列表'],
  ])('%#: %j', (shopValues, profileValues, done, percent, nextText) => {
    const result = pageCompleteness({ profile: profile(profileValues), shop: { ...shop, ...shopValues } })
    expect([result.done, result.percent, result.nextText]).toEqual([done, percent, nextText])
    if (done === 5) expect(result.next).toBeNull()
  })

  it('a missing shop counts nothing done', () => expect(pageCompleteness({ profile: null, shop: null }).percent).toBe(0))
})

describe('tag colours and readiness', () => {
  it.each([
    [['#FF0000'], 0, '#FF0000'],
    [['#FF0000'], 1, '#2563EB'],
    [['red', ''], 0, '#7C3AED'],
    [[], 9, '#2563EB'],
  ])('%j at %i', (colours, index, colour) => expect(tagColour(colours, index)).toBe(colour))

  it('counts the four opening items', () => {
    const shop = { coverUrl: 'http://127.0.0.1/c.png', status: 'PUBLISHED' }
    expect(readiness({ profile: profile(), shop, contracts: [active] }, NOW)).toBe(4)
    expect(readiness({ profile: profile(), shop: { ...shop, status: 'DRAFT' }, contracts: [{ ...active, depositStatus: 'INSUFFICIENT' }] }, NOW)).toBe(2)
    // No effective contract: not operating, deposits trivially fine.
    expect(readiness({ profile: profile(), shop: null, contracts: [] }, NOW)).toBe(1)
  })
})

describe('packages under their directions', () => {
  const auths = [
    { id: 'A', status: 'ACTIVE' },
    { id: 'S', status: 'SUSPENDED' },
  ]
  const pkg = (authorizationId, values = {}) => ({ authorizationId, listed: true, closed: false, vipLocked: false, ...values })
  it.each([
    ['listed under an active direction', [pkg('A')], 1],
    ['level-locked', [pkg('A', { listed: false, vipLocked: true })], 0],
    ['closed', [pkg('A', { listed: false, closed: true })], 0],
    // A server that still says listed for a suspended direction's package is not believed.
    ['listed under a suspended direction', [pkg('S')], 0],
    ['under a direction the record does not name', [pkg('X')], 0],
    ['a mix', [pkg('A'), pkg('A'), pkg('S'), pkg('S', { closed: true })], 2],
  ])('counts %s', (_, packages, count) => expect(listedCount(packages, auths)).toBe(count))

  it.each([
    [pkg('A'), auths[0], '已上架', 'success'],
    [pkg('A', { closed: true }), auths[0], '已关闭', 'muted'],
    [pkg('S'), auths[1], '已暂停', 'warning'],
    [pkg('S', { closed: true }), auths[1], '已关闭', 'muted'],
    [pkg('P'), { id: 'P', status: 'PENDING' }, '审核中', 'warning'],
  ])('%j under %j reads %s', (item, auth, label, tone) => expect(packageState(item, auth)).toEqual({ label, tone }))
})

describe('grace: kept directions', () => {
  const d = (gameId, serviceType) => ({ gameId, serviceType })
  const list = [d('1', 'COMPANION'), d('1', 'COACHING'), d('2', 'COMPANION'), d('3', 'COACHING'), d('2', 'COACHING')]
  it.each([
    [{ targetMaxGames: 1, targetMaxServicesPerGame: 1 }, ['1:COMPANION']],
    [{ targetMaxGames: 2, targetMaxServicesPerGame: 1 }, ['1:COMPANION', '2:COMPANION']],
    [{ targetMaxGames: 2, targetMaxServicesPerGame: 2 }, ['1:COMPANION', '1:COACHING', '2:COMPANION', '2:COACHING']],
    [{ targetMaxGames: 5, targetMaxServicesPerGame: 5 }, list.map((item) => `${item.gameId}:${item.serviceType}`)],
  ])('preselects within %j', (limits, kept) => {
    expect(gracePreselection(list, limits)).toEqual(kept)
    expect(graceRefusal(kept, list, limits)).toBe('')
  })

  it.each([
    [[], '至少保留一个服务方向'],
    [['1:COMPANION', '2:COMPANION'], '最多保留 1 个游戏'],
    [['1:COMPANION', '1:COACHING'], '每个游戏最多保留 1 个服务'],
  ])('refuses %j', (kept, refusal) => expect(graceRefusal(kept, list, { targetMaxGames: 1, targetMaxServicesPerGame: 1 })).toBe(refusal))
})

describe('verification asked from the add-directions view', () => {
  const needsSetup = (status) => status.state === 'notOpened'
  it.each([
    ['the status could not be read', null, 'failed'],
    ['the wallet is not offered', { enabled: false, state: 'active' }, 'wallet'],
    ['the wallet must be set up first', { enabled: true, state: 'notOpened' }, 'wallet'],
    ['a wallet that is set up', { enabled: true, state: 'active' }, 'kyc'],
  ])('%s', (_, status, target) => expect(verificationTarget(status, needsSetup)).toBe(target))
})
