// Public profiles: the default avatars (drawn here and served by the stand-in), the
// profile fields users edit, and growth: daily check-ins and the one-off reward for a
// complete profile. Dates are the server's (UTC+08:00).
import { encodePng } from '../../png.mjs'

const SERVER_ZONE_MS = 8 * 3600 * 1000
const DAY_MS = 24 * 3600 * 1000

// "YYYY-MM-DD" of the server's calendar at `ms`.
export const serverDate = (ms) => new Date(ms + SERVER_ZONE_MS).toISOString().slice(0, 10)

export const GrowthRule = Object.freeze({
  dailyLogin: 'daily_login',
  completeProfile: 'complete_profile',
  postMoment: 'post_moment',
  likeMoment: 'like_moment',
})

// The check-in, daily community tasks, once-only tasks, and a membership rule the page
// leaves out (its experience counts toward membership, not the level).
export const GROWTH_RULES = Object.freeze([
  Object.freeze({ ruleCode: GrowthRule.dailyLogin, ruleName: '每日签到', growthValue: 5, dailyLimit: 1, expType: 'normal', onceOnly: false }),
  Object.freeze({ ruleCode: GrowthRule.completeProfile, ruleName: '完善资料', growthValue: 50, dailyLimit: 1, expType: 'normal', onceOnly: true }),
  Object.freeze({ ruleCode: GrowthRule.postMoment, ruleName: '发布动态', growthValue: 10, dailyLimit: 3, expType: 'normal', onceOnly: false }),
  Object.freeze({ ruleCode: GrowthRule.likeMoment, ruleName: '点赞动态', growthValue: 2, dailyLimit: 5, expType: 'normal', onceOnly: false }),
  Object.freeze({ ruleCode: 'verify_phone', ruleName: '绑定手机号', growthValue: 30, dailyLimit: 1, expType: 'normal', onceOnly: true }),
  Object.freeze({ ruleCode: 'vip_daily', ruleName: '会员每日经验', growthValue: 20, dailyLimit: 1, expType: 'MEMBER', onceOnly: false }),
])
const ruleValue = (code) => GROWTH_RULES.find((rule) => rule.ruleCode === code).growthValue
const LEVEL_STEP = 100
export const MAX_LEVEL = 100
export const EXP_PER_LEVEL = LEVEL_STEP
export const LEVEL_RANGES = Object.freeze([
  Object.freeze({ minLevel: 1, maxLevel: 10, levelTitle: '新秀' }),
  Object.freeze({ minLevel: 11, maxLevel: 40, levelTitle: '熟手' }),
  Object.freeze({ minLevel: 41, maxLevel: 80, levelTitle: '达人' }),
  Object.freeze({ minLevel: 81, maxLevel: 100, levelTitle: '传奇' }),
])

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
  // account id (text) -> { checkIns: Set of dates, growthValue, profileRewarded, tasks: Map "<date>#<rule>" -> count }
  const records = new Map()

  function of(account) {
    const key = String(account.id)
    if (!records.has(key)) records.set(key, { checkIns: new Set(), growthValue: 0, profileRewarded: false, tasks: new Map() })
    return records.get(key)
  }

  const dailyLimitOf = (ruleCode) => GROWTH_RULES.find((rule) => rule.ruleCode === ruleCode).dailyLimit
  const todayCount = (record, ruleCode) => record.tasks.get(`${serverDate(now())}#${ruleCode}`) ?? 0
  const dailyTask = (record, ruleCode) => {
    const count = todayCount(record, ruleCode)
    const dailyLimit = dailyLimitOf(ruleCode)
    return { ruleCode, todayCount: count, dailyLimit, completed: count >= dailyLimit }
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
    // A daily community task done once more: counted and awarded up to the day's limit.
    countDailyTask(account, ruleCode) {
      const record = of(account)
      const count = todayCount(record, ruleCode)
      if (count >= dailyLimitOf(ruleCode)) return 0
      record.tasks.set(`${serverDate(now())}#${ruleCode}`, count + 1)
      record.growthValue += ruleValue(ruleCode)
      return ruleValue(ruleCode)
    },
    // The one-off reward once the profile is complete; true when it was granted now.
    rewardCompleteProfile(account) {
      const record = of(account)
      if (record.profileRewarded) return false
      record.profileRewarded = true
      record.growthValue += ruleValue(GrowthRule.completeProfile)
      return true
    },
    // The growth value set outright (the admin's), capped at the top level's.
    setGrowthValue(account, value) {
      of(account).growthValue = Math.min(value, (MAX_LEVEL - 1) * LEVEL_STEP)
    },
    member(account) {
      const record = of(account)
      const checkedToday = record.checkIns.has(serverDate(now()))
      const userLevel = Math.min(MAX_LEVEL, 1 + Math.floor(record.growthValue / LEVEL_STEP))
      const atMax = userLevel >= MAX_LEVEL
      return {
        userId: account.id,
        userLevel,
        maxLevel: MAX_LEVEL,
        expPerLevel: LEVEL_STEP,
        growthValue: record.growthValue,
        normalExp: record.growthValue,
        maxLevelReached: atMax,
        activityEligible: atMax,
        currentLevelGrowth: atMax ? (MAX_LEVEL - 1) * LEVEL_STEP : (userLevel - 1) * LEVEL_STEP,
        nextLevelGrowth: atMax ? (MAX_LEVEL - 1) * LEVEL_STEP : userLevel * LEVEL_STEP,
        growthProgress: [
          {
            ruleCode: GrowthRule.dailyLogin,
            todayCount: checkedToday ? 1 : 0,
            completed: checkedToday,
            streakDays: streak(record),
            weekCheckedDates: weekDates(record),
          },
          { ruleCode: GrowthRule.completeProfile, todayCount: 0, completed: record.profileRewarded, onceOnly: true },
          dailyTask(record, GrowthRule.postMoment),
          dailyTask(record, GrowthRule.likeMoment),
          { ruleCode: 'verify_phone', todayCount: 0, completed: Boolean(account.phonenumber), onceOnly: true },
        ],
      }
    },
    clear: () => records.clear(),
  }
}

// A profile counts as complete with a nickname, an avatar, a gender and a birthday.
export const profileComplete = (account) => Boolean(account.nickname && account.avatar && ['0', '1'].includes(account.sex) && account.birthday)

// ---- decoration covers ----

export const DecorScene = Object.freeze({ profileCard: 'profile_card', moments: 'moments' })

// A 320 x 180 cover: a diagonal gradient between two colours with soft light bands.
function drawCover([r1, g1, b1], [r2, g2, b2]) {
  const width = 320
  const height = 180
  const pixels = Buffer.alloc(width * height * 3)
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = (y * width + x) * 3
      const t = (x / width + y / height) / 2
      const band = Math.sin((x + y * 1.6) / 28) > 0.86 ? 24 : 0
      pixels[at] = Math.min(255, Math.round(r1 + (r2 - r1) * t) + band)
      pixels[at + 1] = Math.min(255, Math.round(g1 + (g2 - g1) * t) + band)
      pixels[at + 2] = Math.min(255, Math.round(b1 + (b2 - b1) * t) + band)
    }
  }
  return encodePng(width, height, pixels)
}

// Covers per scene in their server order (the client sorts by `sort`). The last entry of
// each scene is not a web address and never reaches the page.
const COVERS = [
  [DecorScene.profileCard, 'pc1', '8100000001', [56, 189, 248], [99, 102, 241], 2],
  [DecorScene.profileCard, 'pc2', '8100000002', [244, 114, 182], [251, 146, 60], 1],
  [DecorScene.profileCard, 'pc3', '8100000003', [52, 211, 153], [14, 116, 144], 3],
  [DecorScene.moments, 'mo1', '8200000001', [167, 139, 250], [30, 27, 75], 1],
  [DecorScene.moments, 'mo2', '8200000002', [250, 204, 21], [234, 88, 12], 2],
  [DecorScene.moments, 'mo3', '8200000003', [45, 212, 191], [30, 64, 175], 3],
]
export const DECOR_COVER_IMAGES = new Map(COVERS.map(([, file, , a, b]) => [file, drawCover(a, b)]))

export function decorCovers(origin, scene) {
  const listed = COVERS.filter(([sceneType]) => sceneType === scene).map(([, file, ossId, , , sort]) => ({
    id: file,
    url: `${origin}/decor/covers/${file}.png`,
    ossId,
    sort,
  }))
  return [...listed, { id: `${scene}_legacy`, url: `ftp://covers.invalid/${scene}.png`, ossId: '8999999999', sort: 0 }]
}

// The address of a listed cover of `scene` by its upload id; null when there is none.
export const decorCoverAddress = (origin, scene, ossId) =>
  decorCovers(origin, scene).find((cover) => cover.ossId === ossId && /^https?:/.test(cover.url))?.url ?? null
