// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { createGrowthService, growthSummaryFrom } from '../growthService.js'

// A client answering each path with its envelope's data.
const client = (answers) => ({
  get: async (path) => ({ data: { code: 200, msg: '', data: answers[path] } }),
  post: async (path) => ({ data: { code: 200, msg: '', data: answers[path] } }),
})

describe('growth', () => {
  it.each([
    [
      { growth_progress: [{ rule_code: 'daily_login', today_count: 1, streak_days: '4', week_checked_dates: ['2026-12-14', ''] }], user_level: 100 },
      { checkedIn: true, streakDays: 4, weekCheckedDates: ['2026-12-14'], maxLevelReached: true },
    ],
    [
      { growthProgress: [{ ruleCode: 'daily_login', completed: false, todayCount: 0 }], userLevel: 3, maxLevel: 5, isMaxLevel: true },
      { checkedIn: false, streakDays: 0, maxLevelReached: true },
    ],
    [
      { growthProgress: [{ ruleCode: 'complete_profile', completed: true }], userLevel: 3, maxLevel: 5 },
      { checkedIn: null, weekCheckedDates: [], maxLevelReached: false },
    ],
  ])('reads the member record %j', (me, summary) => {
    expect(growthSummaryFrom({ growth_rules: [{ rule_code: 'daily_login', growth_value: '5' }] }, me)).toMatchObject({ award: 5, ...summary })
  })

  it('leaves the page-wide flag as it was without a daily entry, and sets it on a check-in', async () => {
    const flag = ref(true)
    const growth = createGrowthService(
      client({ '/app/member/config': { growthRules: [] }, '/app/member/me': { growthProgress: [] }, '/app/member/growth/check-in': '7' }),
      { checkedInToday: flag },
    )
    expect(await growth.load()).toMatchObject({ award: null, checkedIn: null })
    expect(flag.value).toBe(true)
    flag.value = false
    expect(await growth.checkIn()).toBe(7)
    expect(flag.value).toBe(true)
  })
})
