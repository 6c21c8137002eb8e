// The level page's rules: growth rules and the member record as the page reads them,
// level titles from the configured ranges, the ring, the progress line, the check-in
// button, the week strip and the task groups. Pure: the page hands in what it loaded.
import { asObject, bool, field, int, nullableInt, strings, text } from '../../api/envelope.js'
import { DAILY_LOGIN_RULE } from '../profile/index.js'

export const DEFAULT_RULE_NAME = '成长任务'
export const DEFAULT_PERK = '每日签到和完成任务可积累成长值'
const RING_COLOURS = [
  [20, '#22c55e'],
  [40, '#14b8a6'],
  [60, '#a78bfa'],
  [80, '#f97316'],
]
const TOP_COLOUR = '#fbbf24'
export const WEEK_LABELS = Object.freeze(['一', '二', '三', '四', '五', '六', '日'])

const TASK_HINTS = Object.freeze({
  post_moment: '请前往社区发布动态，完成后成长值自动计入',
  comment_moment: '请前往社区评论动态，完成后成长值自动计入',
  like_moment: '请前往社区点赞动态，完成后成长值自动计入',
  complete_profile: '完善个人资料后，成长值会自动计入',
  verify_phone: '绑定手机号后，成长值会自动计入',
})
export const taskHint = (code) => TASK_HINTS[code] ?? '完成对应操作后，成长值会自动计入'

const given = (value) => value !== undefined && value !== null && value !== ''
const flag = (value) => (given(value) ? bool(value) : null)
const list = (value) => (Array.isArray(value) ? value.map(asObject).filter(Boolean) : [])

export function growthRulesFrom(config) {
  return list(field(config, 'growthRules'))
    .map((rule) => ({
      ruleCode: text(field(rule, 'ruleCode')),
      ruleName: text(field(rule, 'ruleName')) || DEFAULT_RULE_NAME,
      growthValue: int(field(rule, 'growthValue')),
      expType: text(field(rule, 'expType')) || 'normal',
      dailyLimit: int(field(rule, 'dailyLimit')),
      onceOnly: bool(field(rule, 'onceOnly')),
    }))
    .filter((rule) => rule.ruleCode && rule.expType.toLowerCase() !== 'member')
}

// Ranges with a title and max not below min, by their lowest level.
export function levelRangesFrom(config) {
  return list(field(config, 'levelRanges'))
    .map((range) => ({
      minLevel: nullableInt(field(range, 'minLevel')) ?? 1,
      maxLevel: nullableInt(field(range, 'maxLevel')) ?? 1,
      levelTitle: text(field(range, 'levelTitle')),
    }))
    .filter((range) => range.levelTitle && range.maxLevel >= range.minLevel)
    .sort((a, b) => a.minLevel - b.minLevel)
}

// The range containing the level, else the last one; '' without ranges.
export function levelTitleOf(ranges, level) {
  if (!ranges.length) return ''
  return (ranges.find((range) => level >= range.minLevel && level <= range.maxLevel) ?? ranges.at(-1)).levelTitle
}

export function memberRecordFrom(me) {
  const userLevel = nullableInt(field(me, 'userLevel')) ?? 1
  const expPerLevel = nullableInt(field(me, 'expPerLevel')) ?? 100
  const maxLevel = nullableInt(field(me, 'maxLevel')) ?? 100
  const maxGrowthValue = nullableInt(field(me, 'maxGrowthValue')) ?? (maxLevel - 1) * expPerLevel
  const reached = flag(field(me, 'maxLevelReached')) ?? flag(field(me, 'isMaxLevel'))
  const atMax = reached ?? userLevel >= maxLevel
  const progress = {}
  for (const entry of list(field(me, 'growthProgress'))) {
    const code = text(field(entry, 'ruleCode'))
    if (!code) continue
    progress[code] = {
      ruleCode: code,
      todayCount: int(field(entry, 'todayCount')),
      dailyLimit: nullableInt(field(entry, 'dailyLimit')),
      onceOnly: bool(field(entry, 'onceOnly')),
      completed: bool(entry.completed),
      streakDays: int(field(entry, 'streakDays')),
      weekCheckedDates: strings(field(entry, 'weekCheckedDates')),
    }
  }
  return {
    growthProgress: progress,
    userLevel,
    expPerLevel,
    maxLevel,
    maxGrowthValue,
    maxLevelReached: atMax,
    normalExp: nullableInt(field(me, 'normalExp')) ?? int(field(me, 'growthValue')),
    levelTitle: text(field(me, 'levelTitle')) || `Lv.${userLevel}`,
    nextLevelTitle: text(field(me, 'nextLevelTitle')) || `Lv.${Math.min(userLevel + 1, maxLevel)}`,
    levelPerk: text(field(me, 'levelPerk')) || DEFAULT_PERK,
    currentLevelGrowth: nullableInt(field(me, 'currentLevelGrowth')) ?? (atMax ? maxGrowthValue : (userLevel - 1) * expPerLevel),
    nextLevelGrowth: nullableInt(field(me, 'nextLevelGrowth')) ?? (atMax ? maxGrowthValue : userLevel * expPerLevel),
    activityEligible: bool(field(me, 'activityEligible')),
    vipLevel: int(field(me, 'vipLevel')),
    vipActive: bool(field(me, 'vipActive')),
  }
}

// The filled share of the ring and the bar, 0..1.
export function levelShare(record) {
  if (record.maxLevelReached) return 1
  const share = (record.normalExp - record.currentLevelGrowth) / Math.max(record.nextLevelGrowth - record.currentLevelGrowth, 1)
  return Math.min(1, Math.max(0, Number.isFinite(share) ? share : 0))
}

export const levelColour = (level) => RING_COLOURS.find(([upTo]) => level <= upTo)?.[1] ?? TOP_COLOUR

// { headline, detail, perk } under the ring.
export function progressLine(record, ranges) {
  const perk = record.activityEligible ? '已解锁满级活动资格' : record.levelPerk
  if (record.maxLevelReached) {
    return { headline: `已达到 Lv.${record.maxLevel} 最高等级`, detail: record.activityEligible ? '已解锁活动资格' : '成长值已封顶', perk }
  }
  const next = record.userLevel + 1
  const nextTitle = levelTitleOf(ranges, next) || record.nextLevelTitle
  return { headline: `距 Lv.${next} ${nextTitle}`, detail: `还差 ${Math.max(0, record.nextLevelGrowth - record.normalExp)}`, perk }
}

// Whether today's check-in is done, from the "daily_login" progress; null when unknown.
export function checkedInFrom(record) {
  const entry = record?.growthProgress[DAILY_LOGIN_RULE]
  return entry ? entry.completed || entry.todayCount > 0 : null
}

// { label, disabled } of the check-in button.
export function checkInButton({ record, rules, running }) {
  const rule = rules.find((item) => item.ruleCode === DAILY_LOGIN_RULE) ?? null
  if (running) return { label: '签到中', disabled: true }
  if (record && checkedInFrom(record)) return { label: '已签到', disabled: true }
  if (record?.maxLevelReached) return { label: '已满级', disabled: true }
  if (!rule) return { label: '签到', disabled: true }
  return { label: `签到 +${rule.growthValue}`, disabled: !record }
}

// "YYYY-MM-DD" of a local date.
export const localDate = (date) =>
  `${String(date.getFullYear()).padStart(4, '0')}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`

// The seven days of the week containing `today`, Monday first.
export function weekStrip(today, checkedDates, dailyValue) {
  const done = new Set(checkedDates)
  const todayText = localDate(today)
  const monday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - ((today.getDay() + 6) % 7))
  return WEEK_LABELS.map((label, i) => {
    const day = new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + i)
    const date = localDate(day)
    const checked = done.has(date)
    return { label, date, done: checked, missed: !checked && date < todayText, today: date === todayText, value: checked ? '' : `+${dailyValue}` }
  })
}

function taskOf(rule, record) {
  const progress = record.growthProgress[rule.ruleCode] ?? null
  const completed = progress?.completed === true
  const atMax = record.maxLevelReached
  const limit = progress?.dailyLimit ?? rule.dailyLimit
  let line
  if (atMax) line = '成长值已封顶'
  else if (rule.onceOnly) line = `+${rule.growthValue} 成长值 · ${completed ? '已完成' : '待完成'}`
  else line = `+${rule.growthValue} 成长值 · 今日 ${Math.min(progress?.todayCount ?? 0, limit)}/${limit}`
  const action = atMax ? '已满级' : completed ? '已完成' : '去完成'
  return { code: rule.ruleCode, name: rule.ruleName, line, action, disabled: atMax || completed, hint: taskHint(rule.ruleCode) }
}

// [{ key, title, note, tasks }], empty groups left out.
export function taskGroups(rules, record) {
  const daily = rules.filter((rule) => rule.ruleCode !== DAILY_LOGIN_RULE && !rule.onceOnly)
  const once = rules.filter((rule) => rule.onceOnly)
  return [
    { key: 'daily', title: '每日任务', note: '每日 0 点重置', tasks: daily.map((rule) => taskOf(rule, record)) },
    { key: 'once', title: '新手任务', note: '仅可完成一次', tasks: once.map((rule) => taskOf(rule, record)) },
  ].filter((group) => group.tasks.length > 0)
}

// Membership level names by level (levels above 0); "VIP N" stands for an unnamed one.
export function vipLevelNamesFrom(config) {
  const names = new Map()
  for (const entry of list(field(config, 'vipLevels'))) {
    const level = int(entry.level)
    if (level > 0) names.set(level, text(entry.name) || `VIP ${level}`)
  }
  return names
}
export const vipLevelLabel = (names, level) => names.get(level) ?? `VIP ${level}`
