// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { normalizeOrderNumber, bindFailureNotice } from '../bindOrder.js'
import { DecorKind, decorCoversFrom, decorUpdate, isCurrentItem, itemName } from '../decor.js'
import { checkInButton, growthRulesFrom, levelRangesFrom, levelShare, levelTitleOf, memberRecordFrom, progressLine, taskGroups, weekStrip } from '../growth.js'
import { COVER_TTL_MS, createMeRepository } from '../meRepository.js'
import { inviteeFrom, overviewFrom, referralRules, shareRateText } from '../referral.js'

const RANGES = levelRangesFrom({
  levelRanges: [
    { minLevel: 11, maxLevel: 40, levelTitle: '熟手' },
    { minLevel: 1, maxLevel: 10, levelTitle: '新秀' },
    { minLevel: 50, maxLevel: 20, levelTitle: '倒置' },
    { minLevel: 41, maxLevel: 60 },
  ],
})
const CHECK_IN = { ruleCode: 'daily_login', growthValue: 5 }

describe('level', () => {
  it.each([
    ['an empty record', {}, [], { level: 1, share: 0, headline: '距 Lv.2 Lv.2', detail: '还差 100' }],
    [
      'level 100 of 100',
      { userLevel: 100, maxLevel: 100, growthValue: 9900 },
      RANGES,
      { level: 100, share: 1, headline: '已达到 Lv.100 最高等级', detail: '成长值已封顶' },
    ],
    [
      'snake_case halfway with ranges',
      { user_level: 3, normal_exp: 250, exp_per_level: 100 },
      RANGES,
      { level: 3, share: 0.5, headline: '距 Lv.4 新秀', detail: '还差 50' },
    ],
    // A record whose value runs past the next level's still fills the ring only once.
    ['value past the level clamped', { userLevel: 2, normalExp: 900 }, [], { level: 2, share: 1, detail: '还差 0' }],
    ['value below the level clamped', { userLevel: 5, normalExp: 10 }, [], { level: 5, share: 0 }],
    ['given max flag wins', { userLevel: 30, maxLevelReached: 'true', activityEligible: true }, [], { share: 1, detail: '已解锁活动资格' }],
  ])('%s', (_, me, ranges, expected) => {
    const record = memberRecordFrom(me)
    const line = progressLine(record, ranges)
    const seen = { level: record.userLevel, share: levelShare(record), headline: line.headline, detail: line.detail }
    expect(seen).toMatchObject(expected)
  })

  it('titles a level by its range, a level past every range by the last one, and drops broken ranges', () => {
    expect(RANGES.map((range) => range.levelTitle)).toEqual(['新秀', '熟手'])
    expect([1, 10, 11, 40, 45].map((level) => levelTitleOf(RANGES, level))).toEqual(['新秀', '新秀', '熟手', '熟手', '熟手'])
    expect(levelTitleOf([], 45)).toBe('')
  })

  it('drops membership rules and rules without a code; the button follows the state', () => {
    const rules = growthRulesFrom({
      growthRules: [CHECK_IN, { ruleCode: 'vip', expType: 'Member', growthValue: 9 }, { growthValue: 3 }, { rule_code: 'post_moment', growth_value: 10 }],
    })
    expect(rules.map((rule) => [rule.ruleCode, rule.ruleName, rule.expType])).toEqual([
      ['daily_login', '成长任务', 'normal'],
      ['post_moment', '成长任务', 'normal'],
    ])
    const fresh = memberRecordFrom({ growthProgress: [{ ruleCode: 'daily_login', todayCount: 0 }] })
    const done = memberRecordFrom({ growthProgress: [{ ruleCode: 'daily_login', todayCount: 1 }] })
    const top = memberRecordFrom({ userLevel: 100, maxLevel: 100 })
    expect([
      checkInButton({ record: fresh, rules, running: false }),
      checkInButton({ record: fresh, rules, running: true }),
      checkInButton({ record: done, rules, running: false }),
      checkInButton({ record: top, rules, running: false }),
      checkInButton({ record: fresh, rules: rules.slice(1), running: false }).disabled,
    ]).toEqual([
      { label: '签到 +5', disabled: false },
      { label: '签到中', disabled: true },
      { label: '已签到', disabled: true },
      { label: '已满级', disabled: true },
      true,
    ])
  })

  it('draws the week from Monday with done, missed and today', () => {
    // Wednesday 16 December 2026, local time.
    const days = weekStrip(new Date(2026, 11, 16, 9), ['2026-12-14', '2026-12-16'], 5)
    expect(days.map((day) => `${day.label}${day.done ? '✓' : day.missed ? '✗' : ''}${day.today ? '*' : ''}${day.value}`)).toEqual([
      '一✓',
      '二✗+5',
      '三✓*',
      '四+5',
      '五+5',
      '六+5',
      '日+5',
    ])
    // A Sunday belongs to the week that began the Monday before.
    expect(weekStrip(new Date(2026, 11, 20), [], 5)[0].date).toBe('2026-12-14')
  })

  it('groups daily and once-only tasks with their lines and actions', () => {
    const rules = growthRulesFrom({
      growthRules: [
        CHECK_IN,
        { ruleCode: 'post_moment', ruleName: '发布动态', growthValue: 10, dailyLimit: 3 },
        { ruleCode: 'verify_phone', growthValue: 30, onceOnly: true },
      ],
    })
    const record = memberRecordFrom({
      growthProgress: [
        { ruleCode: 'post_moment', todayCount: 7, dailyLimit: 2 },
        { ruleCode: 'verify_phone', completed: true },
      ],
    })
    expect(taskGroups(rules, record).map((group) => [group.title, group.tasks.map((task) => [task.line, task.action, task.disabled, task.hint])])).toEqual([
      ['每日任务', [['+10 成长值 · 今日 2/2', '去完成', false, '请前往社区发布动态，完成后成长值自动计入']]],
      ['新手任务', [['+30 成长值 · 已完成', '已完成', true, '绑定手机号后，成长值会自动计入']]],
    ])
    const top = memberRecordFrom({ userLevel: 100 })
    expect(taskGroups(rules.slice(0, 2), top).map((group) => group.tasks[0])).toMatchObject([{ line: '成长值已封顶', action: '已满级', disabled: true }])
  })
})

describe('referral', () => {
  it.each([
    [0.125, '12.5%'],
    [0.2, '20%'],
    [0.07, '7%'],
    [0.3, '30%'],
    [0.035, '3.5%'],
    [0, ''],
    [null, ''],
  ])('share rate %s reads "%s"', (rate, text) => {
    expect(shareRateText(rate)).toBe(text)
  })

  it('names the rate in the second rule only when there is one', () => {
    expect(referralRules(0.07)[1]).toContain('（永久抽成销售额 7%）')
    expect(referralRules(null)[1]).toContain('一定比例分成')
    expect(overviewFrom({ inviteCode: 'QL1', inviteLink: 'javascript:alert(1)', totalEarnings: '12.34', maxShareRate: null })).toMatchObject({
      inviteLink: '',
      totalEarnings: 1234,
      monthEarnings: 0,
      maxShareRate: null,
    })
    expect(inviteeFrom({ username: 'u', userLevel: 5000, contributedAmount: '0.10' })).toMatchObject({ nickname: '新用户', userLevel: 999, contributed: 10 })
    expect(inviteeFrom({ username: 'u', userLevel: -3 }).userLevel).toBe(1)
  })
})

describe('binding an outside order', () => {
  it.each([
    [' AB-12 34 ', { value: 'AB-1234' }],
    ['a\tb_c\n9', { value: 'ab_c9' }],
    ['abc', { error: '订单号格式不正确，请从订单详情中复制完整单号' }],
    ['AB 12&x=1', { error: '订单号格式不正确，请从订单详情中复制完整单号' }],
    ['x'.repeat(65), { error: '订单号格式不正确，请从订单详情中复制完整单号' }],
    ['   ', { error: '请填写订单号' }],
  ])('%j', (input, expected) => {
    expect(normalizeOrderNumber(input)).toEqual(expected)
  })

  it('turns the two known refusals into notices and leaves others to a toast', () => {
    expect(bindFailureNotice('该第三方订单已被其他账号认领')?.title).toBe('该订单已被认领')
    expect(bindFailureNotice('第三方订单已取消')?.title).toBe('该订单已取消')
    expect(bindFailureNotice('网络不稳定')).toBeNull()
  })
})

describe('decoration', () => {
  const record = {
    avatar: '',
    avatarUrl: 'https://cdn.example/a/1.png?x=1',
    profile_card_cover: 'https://cdn.example/c/2.png#top',
    momentsCover: 'ftp://x/3.png',
  }

  it('finds the current item ignoring query and fragment, web addresses only', () => {
    expect(isCurrentItem({ url: 'https://cdn.example/c/2.png?v=9' }, record, DecorKind.profileCard)).toBe(true)
    expect(isCurrentItem({ url: 'https://cdn.example/c/2.png.bak' }, record, DecorKind.profileCard)).toBe(false)
    // The first name present wins, even when empty names follow: "avatar" is blank, so "avatarUrl".
    expect(isCurrentItem({ url: 'https://cdn.example/a/1.png' }, record, DecorKind.avatar)).toBe(true)
    expect(isCurrentItem({ url: 'ftp://x/3.png' }, record, DecorKind.moments)).toBe(false)
    expect([itemName(DecorKind.avatar, 0), itemName(DecorKind.moments, 11)]).toEqual(['头像 01', '封面 12'])
  })

  it('sends a cover only by an all-digit upload id, an avatar by its id or address', () => {
    expect(decorUpdate(DecorKind.profileCard, { ossId: 'img_1', url: 'https://x/1.png' })).toEqual({ error: '该封面资源无效' })
    expect(decorUpdate(DecorKind.moments, { ossId: '', url: 'https://x/1.png' })).toEqual({ error: '该封面资源无效' })
    expect(decorUpdate(DecorKind.moments, { ossId: '8200000001' })).toEqual({ fields: { momentsCoverOssId: '8200000001' } })
    expect(decorUpdate(DecorKind.avatar, { ossId: '', url: 'https://x/a.png' })).toEqual({ fields: { avatarOssId: 'https://x/a.png' } })
    expect(
      decorCoversFrom([
        { id: 1, url: 'https://x/2.png', oss_id: 7, sort: 2 },
        { id: 2, url: 'data:image/png;base64,AA' },
        { id: 3, url: 'http://x/1.png', sort: 1 },
      ]),
    ).toEqual([
      { id: '3', url: 'http://x/1.png', ossId: '', sort: 1 },
      { id: '1', url: 'https://x/2.png', ossId: '7', sort: 2 },
    ])
  })
})

describe('the repository', () => {
  const envelope = (data) => ({ data: { code: 200, msg: 'ok', data } })

  it('keeps covers a day per scene, and level ranges only after a success, one request at a time', async () => {
    let clock = 0
    const asked = []
    let configFails = true
    const http = {
      get: vi.fn(async (path, options) => {
        asked.push([path, options?.params])
        if (path === '/app/member/config') {
          if (configFails) throw new Error('Network Error')
          return envelope({ levelRanges: [{ minLevel: 1, maxLevel: 9, levelTitle: '新秀' }] })
        }
        return envelope([{ id: 1, url: 'https://x/1.png', ossId: '1' }])
      }),
    }
    const repository = createMeRepository(http, { now: () => clock, checkIn: ref(null) })
    await repository.loadProfileCards()
    await repository.loadMoments()
    clock = COVER_TTL_MS - 1
    await repository.loadProfileCards()
    expect(asked.filter(([path]) => path === '/app/decorCover/list').map(([, params]) => params.sceneType)).toEqual(['profile_card', 'moments'])
    clock = COVER_TTL_MS
    await repository.loadProfileCards()
    await repository.loadMoments(true)
    expect(asked.filter(([path]) => path === '/app/decorCover/list')).toHaveLength(4)

    expect(await repository.levelRanges()).toEqual([])
    configFails = false
    const [first, second] = await Promise.all([repository.levelRanges(), repository.levelRanges()])
    expect(first).toBe(second)
    await repository.levelRanges()
    expect(asked.filter(([path]) => path === '/app/member/config')).toHaveLength(2)
  })

  it('sets the check-in flag from a growth load and names which half was malformed', async () => {
    const flag = ref(null)
    let me = { growthProgress: [{ ruleCode: 'daily_login', todayCount: 1 }] }
    const http = { get: async (path) => envelope(path === '/app/member/me' ? me : { growthRules: [CHECK_IN] }) }
    const repository = createMeRepository(http, { checkIn: flag })
    const loaded = await repository.loadGrowth()
    expect([flag.value, loaded.rules.length, loaded.me.userLevel]).toEqual([true, 1, 1])
    me = 'nope'
    await expect(repository.loadGrowth()).rejects.toThrow('获取等级进度失败')
  })

  it('binds with the number as a query value and an empty body, and needs the order id back', async () => {
    const post = vi.fn(async () => envelope({ id: '1960000000000000001' }))
    const repository = createMeRepository({ post }, { checkIn: ref(null) })
    expect(await repository.bindExternalOrder('AB-1234')).toBe('1960000000000000001')
    expect(post).toHaveBeenCalledWith('/app/service-orders/external/bind', null, { params: { externalOrderNo: 'AB-1234' } })
    post.mockResolvedValueOnce(envelope({}))
    await expect(repository.bindExternalOrder('AB-1234')).rejects.toThrow('服务订单 格式异常')
    post.mockRejectedValueOnce({ response: { status: 200, data: { code: 500, msg: '该第三方订单已被其他账号认领' } } })
    await expect(repository.bindExternalOrder('AB-1234')).rejects.toThrow('已被其他账号认领')
  })
})
