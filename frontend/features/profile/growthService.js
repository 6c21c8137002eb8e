// Growth: the daily check-in's summary, the status of one growth rule (the profile
// editor's reward), and the check-in itself. Whether the user checked in today is one
// page-wide flag (null until known) that the workspace shares.
import { ref } from 'vue'
import { ApiPath } from '../../api/apiPath.js'
import { asObject, envelopeBody, field, int, nullableInt, strings, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'

export const GrowthFallback = Object.freeze({ load: '获取等级进度失败', ruleStatus: '获取成长规则失败', checkIn: '签到失败' })
export const DAILY_LOGIN_RULE = 'daily_login'
export const COMPLETE_PROFILE_RULE = 'complete_profile'
export const MEMBER_CONFIG_PLATFORM = 'pc'

const list = (source, name) => {
  const value = field(source, name)
  return Array.isArray(value) ? value.map(asObject).filter(Boolean) : []
}
const byCode = (entries, code) => entries.find((entry) => text(field(entry, 'ruleCode')) === code) ?? null

const flagOf = (value) =>
  value === true || value === 1 || ['true', '1'].includes(text(value).toLowerCase()) ? true : value === undefined || value === null ? null : false

export function ruleValue(config, code) {
  const rule = byCode(list(config, 'growthRules'), code)
  return rule ? nullableInt(field(rule, 'growthValue')) : null
}

function progressEntry(me, code) {
  return byCode(list(me, 'growthProgress'), code)
}

// Whether the progress entry counts as done: its `completed` flag, or a count above 0.
function entryDone(entry) {
  const completed = flagOf(entry.completed)
  return completed === true || int(field(entry, 'todayCount')) > 0
}

export function growthSummaryFrom(config, me) {
  const entry = progressEntry(me, DAILY_LOGIN_RULE)
  const maxGiven = ['maxLevelReached', 'max_level_reached', 'isMaxLevel', 'is_max_level']
    .map((name) => me?.[name])
    .find((value) => value !== undefined && value !== null)
  const level = nullableInt(field(me, 'userLevel')) ?? 1
  const maxLevel = nullableInt(field(me, 'maxLevel')) ?? 100
  return {
    award: ruleValue(config, DAILY_LOGIN_RULE),
    checkedIn: entry ? entryDone(entry) : null,
    streakDays: entry ? int(field(entry, 'streakDays')) : 0,
    weekCheckedDates: entry ? strings(field(entry, 'weekCheckedDates')) : [],
    maxLevelReached: maxGiven !== undefined ? flagOf(maxGiven) === true : level >= maxLevel,
  }
}

export function createGrowthService(api, { checkedInToday = ref(null) } = {}) {
  async function data(fallback, send) {
    try {
      return envelopeBody((await send()).data, fallback).data
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const both = (fallback) =>
    Promise.all([
      data(fallback, () => api.get(ApiPath.memberConfig, { params: { platform: MEMBER_CONFIG_PLATFORM } })).then((config) => asObject(config) ?? {}),
      data(fallback, () => api.get(ApiPath.memberMe)).then((me) => asObject(me) ?? {}),
    ])

  return Object.freeze({
    checkedInToday,

    async load() {
      const summary = growthSummaryFrom(...(await both(GrowthFallback.load)))
      if (summary.checkedIn !== null) checkedInToday.value = summary.checkedIn
      return summary
    },

    // {amount, earned} of one rule, or null when the configuration has no such rule.
    async loadRuleStatus(code) {
      const [config, me] = await both(GrowthFallback.ruleStatus)
      const amount = ruleValue(config, code)
      if (amount === null) return null
      const entry = progressEntry(me, code)
      return { amount, earned: entry ? flagOf(entry.completed) === true : null }
    },

    async checkIn() {
      const awarded = int(await data(GrowthFallback.checkIn, () => api.post(ApiPath.memberGrowthCheckIn)))
      checkedInToday.value = true
      return awarded
    },
  })
}

// The page-wide check-in flag and the service over this window's client.
export const dailyCheckIn = ref(null)
export const growthService = createGrowthService(http, { checkedInToday: dailyCheckIn })
