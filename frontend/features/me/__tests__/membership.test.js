// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  channelsFrom,
  countdownText,
  durationText,
  entitlementFrom,
  entitlementLines,
  expiryText,
  levelLabel,
  memberStatusFrom,
  planPriceText,
  plansFrom,
  plansOfTier,
  renewalPriceText,
  tierColours,
  vipLevelsFrom,
} from '../membership.js'

const plan = (values) => plansFrom([{ id: '1', priceCents: 3000, ...values }], { firstPurchaseEligible: values.eligible ?? true })[0]

describe('plan display', () => {
  it.each([
    // case, plan, shown price, renewal note shown
    ['first price applies to an eligible buyer', { firstPriceCents: 990 }, '¥9.90', true],
    ['a first price of 0 shows the normal price', { firstPriceCents: 0 }, '¥30', false],
    ['a negative first price is no price', { firstPriceCents: -100 }, '¥30', false],
    ['a buyer past the first purchase pays the normal price', { firstPriceCents: 990, eligible: false }, '¥30', false],
    ['cents as digits in text', { priceCents: '12345', first_price_cents: '0' }, '¥123.45', false],
    ['a decimal float price is no price', { priceCents: 29.9 }, '¥0', false],
  ])('%s', (_, values, price, firstNote) => {
    const shown = plan(values)
    expect(planPriceText(shown)).toBe(price)
    expect(shown.firstPurchase && shown.firstPriceCents > 0).toBe(firstNote)
  })

  it('says the renewal price from the normal price', () => {
    expect(renewalPriceText(plan({ firstPriceCents: 990 }))).toBe('¥30')
  })

  it.each([
    [{ duration: 1, durationUnit: 'year' }, '1 年'],
    [{ duration: 3, duration_unit: 'month' }, '3 个月'],
    [{ duration: 7, durationUnit: 'DAY' }, '7 天'],
    [{}, '1 个月'],
    [{ duration: 0, durationUnit: 'week' }, '1 个月'],
  ])('duration of %o is %s', (values, text) => {
    expect(durationText(plan(values))).toBe(text)
  })

  it.each([
    [-3, '#2A2A32'],
    [0, '#2A2A32'],
    [1, '#2A2A32'],
    [4, '#7A3E08'],
    [7, '#2A0C00'],
    [12, '#2A0C00'],
    ['5', '#0B4A5C'],
    [Number.NaN, '#2A2A32'],
  ])('tier %s starts its gradient at %s', (level, from) => {
    expect(tierColours(level).from).toBe(from)
  })
})

describe('membership readers', () => {
  it('keeps plans with an id, titled, sorted by level and then price', () => {
    const plans = plansFrom([
      { id: '3', vipLevel: 2, priceCents: 100 },
      { id: '', vipLevel: 1, priceCents: 1 },
      { id: '2', vip_level: 1, priceCents: 5000, title: '年卡' },
      { id: '1', vipLevel: 1, priceCents: 3000 },
      'junk',
    ])
    expect(plans.map((item) => [item.id, item.vipLevel, item.title])).toEqual([
      ['1', 1, '权益套餐'],
      ['2', 1, '年卡'],
      ['3', 2, '权益套餐'],
    ])
    expect(plansOfTier(plans, 2).map((item) => item.id)).toEqual(['3'])
    expect(plansOfTier(plans, 5).map((item) => item.id)).toEqual(['1', '2', '3'])
  })

  it('reads tiers above 0 ascending with benefits as JSON text, objects or plain texts, and web icons only', () => {
    const levels = vipLevelsFrom([
      { level: 3, name: '银牌', benefits: ['列表加权', ''], iconUrl: 'javascript:alert(1)' },
      { level: 0, name: '无' },
      { level: 1, name: '', benefits: '[{"code":"a","title":"接单"},{"code":"b","label":"抢单"},{"name":"客服"}]', icon_url: 'https://cdn.example/1.png' },
      { level: 2, benefits: 'not json' },
    ])
    expect(levels.map((item) => [item.level, item.benefits.map((benefit) => benefit.title), item.iconUrl])).toEqual([
      [1, ['接单', '抢单', '客服'], 'https://cdn.example/1.png'],
      [2, [], ''],
      [3, ['列表加权'], ''],
    ])
    expect([levelLabel(levels, 1), levelLabel(levels, 3), levelLabel(levels, 9)]).toEqual(['VIP 1', '银牌', 'VIP 9'])
  })

  it('uses only balance, WeChat and Alipay, Alipay first', () => {
    expect(
      channelsFrom([{ code: 'balance' }, { code: 'unionpay' }, { code: 'wechat' }, { channel: 'ALIPAY' }, { code: 'wechat' }]).map((item) => item.code),
    ).toEqual(['alipay', 'balance', 'wechat'])
    expect(channelsFrom(null)).toEqual([])
  })

  it.each([
    // entitlement, blocked
    [{ provider: true, vipActive: false, memberRequired: true }, true],
    [{ provider: 'true', vip_active: 0, member_required: 1 }, true],
    [{ provider: true, vipActive: true, memberRequired: true }, false],
    [{ provider: true, vipActive: false, memberRequired: false }, false],
    [{ provider: false, vipActive: false, memberRequired: true }, false],
  ])('entitlement %o blocked: %s', (data, blocked) => {
    expect(entitlementFrom(data).blocked).toBe(blocked)
  })

  it('writes the entitlement block', () => {
    const lines = entitlementLines(
      entitlementFrom({ provider: true, maxGames: 3, maxServicesPerGame: 2, usedGames: 2, usedDirections: 3, memberRequired: true, hasGrace: true }),
    )
    expect(lines).toEqual({
      title: '未开通权益 · 大神服务额度',
      lines: ['最多 3 个游戏 · 每个游戏最多 2 个服务', '当前已使用 2 个游戏、3 个服务方向'],
      blocked: '开通权益后才能接单，未开通期间主页不在大神列表展示。',
      grace: '当前方向已超额，请在宽限期内续费或选择保留方向。',
    })
  })

  it('says the expiry in local calendar days, or that there is none', () => {
    const status = memberStatusFrom({ vipLevel: 2, vipActive: true, vipExpireTime: new Date(2027, 0, 5, 23, 59).getTime() })
    expect(expiryText(status)).toBe('有效期至 2027.01.05')
    expect(expiryText(memberStatusFrom({ vipLevel: 2, vipActive: false, vipExpireTime: '2027-01-05 10:00:00' }))).toBe('尚未开通')
    expect(expiryText(memberStatusFrom({ vipActive: true }))).toBe('尚未开通')
  })

  it.each([
    [300000, '5:00'],
    [299001, '5:00'],
    [299000, '4:59'],
    [61000, '1:01'],
    [9000, '0:09'],
    [0, '0:00'],
    [-5000, '0:00'],
  ])('counts %i ms down as %s', (ms, text) => {
    expect(countdownText(ms)).toBe(text)
  })
})
