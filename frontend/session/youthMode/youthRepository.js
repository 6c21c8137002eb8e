// The youth-mode calls. Every one answers the account's status (the reset code's send
// answers nothing); passwords and codes go in encrypted bodies. A failure becomes a
// ApiError with the server's message or the operation's fixed text.
import { http } from '../../api/http.js'
import { asObject, bool, decodeData, int, serverTime, text, toApiError } from '../../api/envelope.js'

export const YouthPath = Object.freeze({
  status: '/app/minor/status',
  enable: '/app/minor/enable',
  disable: '/app/minor/disable',
  unlock: '/app/minor/unlock',
  heartbeat: '/app/minor/heartbeat',
  resetSmsCode: '/app/minor/reset/smsCode',
  resetRequest: '/app/minor/reset/request',
})

export const YouthFallback = Object.freeze({
  status: '获取青少年模式状态失败',
  enable: '开启青少年模式失败',
  disable: '关闭青少年模式失败',
  unlock: '解除时长限制失败',
  heartbeat: '同步使用时长失败',
  sendResetSmsCode: '发送验证码失败',
  requestReset: '申请重置监护密码失败',
})

export const LockReason = Object.freeze({ none: 'none', dailyLimit: 'dailyLimit', curfew: 'curfew' })

export const DEFAULT_YOUTH_STATUS = Object.freeze({
  enabled: false,
  forced: false,
  passwordSet: false,
  promptEnabled: false,
  dailyMinutes: 40,
  usedSeconds: 0,
  remainingSeconds: 0,
  curfewStart: '22:00',
  curfewEnd: '06:00',
  lockReason: LockReason.none,
  resetCooldownHours: 24,
  unlockUntil: null,
  resetEffectiveTime: null,
  passwordLockedUntil: null,
})

const LOCK_REASONS = { DAILY_LIMIT: LockReason.dailyLimit, CURFEW: LockReason.curfew }

// Absent or malformed members keep their defaults.
export function youthStatusFrom(data) {
  const source = asObject(data) ?? {}
  const has = (name) => source[name] !== undefined && source[name] !== null
  const number = (name) => (has(name) && text(source[name]) !== '' ? int(source[name]) : DEFAULT_YOUTH_STATUS[name])
  const clock = (name) => text(source[name]) || DEFAULT_YOUTH_STATUS[name]
  return {
    enabled: bool(source.enabled),
    forced: bool(source.forced),
    passwordSet: bool(source.passwordSet),
    promptEnabled: bool(source.promptEnabled),
    dailyMinutes: number('dailyMinutes'),
    usedSeconds: number('usedSeconds'),
    remainingSeconds: number('remainingSeconds'),
    curfewStart: clock('curfewStart'),
    curfewEnd: clock('curfewEnd'),
    lockReason: LOCK_REASONS[text(source.lockReason).toUpperCase()] ?? LockReason.none,
    resetCooldownHours: number('resetCooldownHours'),
    unlockUntil: serverTime(source.unlockUntil),
    resetEffectiveTime: serverTime(source.resetEffectiveTime),
    passwordLockedUntil: serverTime(source.passwordLockedUntil),
  }
}

export function createYouthRepository(http) {
  async function attempt(fallback, work) {
    try {
      return await work()
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const encrypted = { headers: { isEncrypt: 'true' } }
  const statusOf = (fallback, request) => attempt(fallback, async () => youthStatusFrom(decodeData((await request()).data, fallback)))
  const post = (path, body, fallback, options) => statusOf(fallback, () => http.post(path, body, options))

  return {
    status: () => statusOf(YouthFallback.status, () => http.get(YouthPath.status)),
    // Passwords go as typed.
    enable: (password, confirmPassword) => post(YouthPath.enable, { password, confirmPassword }, YouthFallback.enable, encrypted),
    disable: (password) => post(YouthPath.disable, { password }, YouthFallback.disable, encrypted),
    unlock: (password) => post(YouthPath.unlock, { password }, YouthFallback.unlock, encrypted),
    heartbeat: (seconds) => post(YouthPath.heartbeat, { seconds: Math.trunc(seconds) }, YouthFallback.heartbeat),
    sendResetSmsCode: () =>
      attempt(YouthFallback.sendResetSmsCode, async () => void decodeData((await http.get(YouthPath.resetSmsCode)).data, YouthFallback.sendResetSmsCode)),
    requestReset: (smsCode) => post(YouthPath.resetRequest, { smsCode: text(smsCode) }, YouthFallback.requestReset, encrypted),
  }
}

export const youthRepository = createYouthRepository(http)
