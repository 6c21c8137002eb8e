// Public profiles: the default avatars (drawn here and served by the stand-in), the
// profile fields users edit, and growth: daily check-ins and the one-off reward for a
// complete profile. Dates are the server's (UTC+08:00).
import { encodePng } from '../../png.mjs'

const SERVER_ZONE_MS = 8 * 3600 * 1000
const DAY_MS = 24 * 3600 * 1000

// "YYYY-MM-DD" of the server's calendar at `ms`.
export const serverDate = (ms) => new Date(ms + SERVER_ZONE_MS).toISOString().slice(0, 10)

export const GrowthRule = Object.freeze({ dailyLogin: 'daily_login', completeProfile: 'complete_profile' })

export const GROWTH_RULES = Object.freeze([
  Object.freeze({ ruleCode: GrowthRule.dailyLogin, ruleName: '每日签到', growthValue: 5, dailyLimit: 1 }),
  Object.freeze({ ruleCode: GrowthRule.completeProfile, ruleName: '完善资料', growthValue: 50, dailyLimit: 0 }),
])
const ruleValue = (code) => GROWTH_RULES.find((rule) => rule.ruleCode === code).growthValue
const LEVEL_STEP = 100
export const MAX_LEVEL = 100

// A 128 x 128 avatar: two colours split diagonally with a round face in the middle.
function drawAvatar([r1, g1, b1], [r2, g2, b2]) {
  const size = 128
  const pixels = Buffer.alloc(size * size * 3)
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const at = (y * size + x) * 3
      const face = (x - 64) ** 2 + (y - 58) ** 2 < 30 ** 2 || (x - 64) ** 2 / 52 ** 2 + (y - 132) ** 2 / 40 ** 2 < 1
      const [r, g, b] = face ? [250, 250, 252] : x + y < size ? [r1, g1, b1] : [r2, g2, b2]
      pixels[at] = r
      pixels[at + 1] = g
      pixels[at + 2] = b
    }
  }
  return encodePng(size, size, pixels)
}

// Default avatars in their server order (the client sorts by `sort`); the last one has
// no storage id, so a client saves it by its address.
const AVATAR_COLOURS = [
  ['1', [52, 211, 153], [16, 185, 129], 3],
  ['2', [96, 165, 250], [37, 99, 235], 1],
  ['3', [251, 146, 60], [234, 88, 12], 2],
  ['4', [244, 114, 182], [219, 39, 119], 4],
  ['5', [167, 139, 250], [124, 58, 237], 5],
  ['6', [250, 204, 21], [202, 138, 4], 6],
]
export const DEFAULT_AVATAR_IMAGES = new Map(AVATAR_COLOURS.map(([id, a, b]) => [id, drawAvatar(a, b)]))

export function defaultAvatars(origin) {
  return AVATAR_COLOURS.map(([id, , , sort]) => ({
    id,
    url: `${origin}/avatars/default/${id}.png`,
    ...(id === '6' ? {} : { ossId: `90000000${id}` }),
    sort,
    status: '0',
  }))
}

export function createGrowthStore({ now }) {
  const records = new Map() // account id (text) -> { checkIns: Set of dates, growthValue, profileRewarded }

  function of(account) {
    const key = String(account.id)
    if (!records.has(key)) records.set(key, { checkIns: new Set(), growthValue: 0, profileRewarded: false })
    return records.get(key)
  }

  // Consecutive days with a check-in, ending today, or yesterday while today has none.
  function streak(record) {
    let day = now()
    if (!record.checkIns.has(serverDate(day))) day -= DAY_MS
    let days = 0
    while (record.checkIns.has(serverDate(day))) {
      days++
      day -= DAY_MS
    }
    return days
  }

  // The dates of this server week (Monday first) with a check-in.
  function weekDates(record) {
    const today = new Date(now() + SERVER_ZONE_MS)
    const monday = now() - ((today.getUTCDay() + 6) % 7) * DAY_MS
    return Array.from({ length: 7 }, (_, i) => serverDate(monday + i * DAY_MS)).filter((date) => record.checkIns.has(date))
  }

  return {
    // Check-ins on the days before today, so a fresh demo shows a streak.
    seed(account, daysBefore) {
      const record = of(account)
      for (const days of daysBefore) record.checkIns.add(serverDate(now() - days * DAY_MS))
      record.growthValue += daysBefore.length * ruleValue(GrowthRule.dailyLogin)
    },
    // The growth value awarded, or null when today's check-in is already done.
    checkIn(account) {
      const record = of(account)
      const today = serverDate(now())
      if (record.checkIns.has(today)) return null
      record.checkIns.add(today)
      record.growthValue += ruleValue(GrowthRule.dailyLogin)
      return ruleValue(GrowthRule.dailyLogin)
    },
    // The one-off reward once the profile is complete; true when it was granted now.
    rewardCompleteProfile(account) {
      const record = of(account)
      if (record.profileRewarded) return false
      record.profileRewarded = true
      record.growthValue += ruleValue(GrowthRule.completeProfile)
      return true
    },
    member(account) {
      const record = of(account)
      const checkedToday = record.checkIns.has(serverDate(now()))
      const userLevel = Math.min(MAX_LEVEL, 1 + Math.floor(record.growthValue / LEVEL_STEP))
      return {
        userId: account.id,
        userLevel,
        maxLevel: MAX_LEVEL,
        growthValue: record.growthValue,
        nextLevelGrowth: userLevel >= MAX_LEVEL ? null : userLevel * LEVEL_STEP,
        growthProgress: [
          {
            ruleCode: GrowthRule.dailyLogin,
            todayCount: checkedToday ? 1 : 0,
            completed: checkedToday,
            streakDays: streak(record),
            weekCheckedDates: weekDates(record),
          },
          { ruleCode: GrowthRule.completeProfile, todayCount: 0, completed: record.profileRewarded },
        ],
      }
    },
    clear: () => records.clear(),
  }
}

// A profile counts as complete with a nickname, an avatar, a gender and a birthday.
export const profileComplete = (account) => Boolean(account.nickname && account.avatar && ['0', '1'].includes(account.sex) && account.birthday)
