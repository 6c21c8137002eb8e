// The daily check-in panel's rules: the snapshot of the growth summary kept per chat user
// for the same local day and five minutes, the week from Monday, and the action's label.
import { chatUserKey, storage as pageStorage } from '../../../app/storage.js'

export const CHECK_IN_SNAPSHOT_KEY = 'member_check_in_snapshot_v1'
export const CHECK_IN_SNAPSHOT_MS = 300000
export const WEEK_LABELS = Object.freeze(['一', '二', '三', '四', '五', '六', '日'])
export const CheckInTexts = Object.freeze({
  title: '每日签到',
  running: '签到中',
  done: '已签到',
  maxLevel: '已满级',
  gained: (n) => `签到成功，成长值 +${n}`,
  counted: '今日签到成长值已计入',
  failed: '签到失败',
  loadFailed: '获取等级进度失败',
})

const pad = (n) => String(n).padStart(2, '0')
export const localDay = (ms) => {
  const date = new Date(ms)
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
}

export function createCheckInSnapshot({ storage = pageStorage, now = () => Date.now() } = {}) {
  return {
    read(imUserId) {
      if (!imUserId) return null
      try {
        const cached = JSON.parse(storage.get(chatUserKey(CHECK_IN_SNAPSHOT_KEY, imUserId)) ?? 'null')
        const fresh = cached && cached.day === localDay(now()) && now() - cached.savedAt < CHECK_IN_SNAPSHOT_MS
        return fresh ? cached.summary : null
      } catch {
        return null
      }
    },
    store(imUserId, summary) {
      if (imUserId) storage.set(chatUserKey(CHECK_IN_SNAPSHOT_KEY, imUserId), JSON.stringify({ day: localDay(now()), savedAt: now(), summary }))
    },
  }
}

// Monday to Sunday of the current week: { label, day, state: 'done' | 'missed' | 'today' | 'future' }.
export function weekDays(summary, nowMs) {
  const today = new Date(nowMs)
  const monday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - ((today.getDay() + 6) % 7))
  const checked = new Set(summary?.weekCheckedDates ?? [])
  const todayText = localDay(nowMs)
  return WEEK_LABELS.map((label, i) => {
    const day = localDay(new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + i).getTime())
    const done = checked.has(day) || (day === todayText && summary?.checkedIn === true)
    const state = done ? 'done' : day === todayText ? 'today' : day < todayText ? 'missed' : 'future'
    return { label, day, state }
  })
}

// The action: its label and whether it can be pressed.
export function checkInAction(summary, running) {
  if (running) return { label: CheckInTexts.running, enabled: false }
  if (summary?.maxLevelReached) return { label: CheckInTexts.maxLevel, enabled: false }
  if (summary?.checkedIn) return { label: CheckInTexts.done, enabled: false }
  if (summary?.award === null || summary?.award === undefined) return { label: '签到', enabled: false }
  return { label: `签到 +${summary.award}`, enabled: true }
}
