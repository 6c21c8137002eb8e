// Youth mode as the marketplace keeps it per account: on/off (or forced by the real-name
// data until the holder's 18th birthday), the guardian password (a salted hash only), the daily budget counted from the
// client's heartbeats, the night curfew, a password unlock that lifts the lock for a
// while, and the password reset with its cooldown. Each account has its own clock offset
// so tests move an account's day forward instead of waiting.
import { createHash, randomBytes, timingSafeEqual } from 'node:crypto'

export const YOUTH_DEFAULTS = Object.freeze({
  dailyMinutes: 40,
  curfewStart: '22:00',
  curfewEnd: '06:00',
  resetCooldownHours: 24,
  promptEnabled: false,
})
export const GUARDIAN_PASSWORD = /^\d{4}$/
export const MAX_HEARTBEAT_SECONDS = 90
export const UNLOCK_MS = 60 * 60 * 1000
export const MAX_WRONG_PASSWORDS = 5
export const PASSWORD_LOCK_MS = 15 * 60 * 1000
const SERVER_ZONE_MS = 8 * 3600 * 1000

export const LockReason = Object.freeze({
  none: 'NONE',
  dailyLimit: 'DAILY_LIMIT',
  curfew: 'CURFEW',
})

const hashOf = (salt, password) => createHash('sha256').update(salt).update(String(password)).digest()
const minutesOf = (hhmm) => {
  const [h, m] = hhmm.split(':').map(Number)
  return h * 60 + m
}
// The server's local day and minute of the day (UTC+08:00).
const localDay = (ms) => new Date(ms + SERVER_ZONE_MS).toISOString().slice(0, 10)
const localMinute = (ms) => {
  const local = new Date(ms + SERVER_ZONE_MS)
  return local.getUTCHours() * 60 + local.getUTCMinutes()
}

export function inCurfew(ms, start, end) {
  const minute = localMinute(ms)
  const from = minutesOf(start)
  const to = minutesOf(end)
  return from <= to ? minute >= from && minute < to : minute >= from || minute < to
}

export function createYouthStore({ now }) {
  const records = new Map() // account id -> record

  function recordOf(account) {
    let record = records.get(account.id)
    if (!record) {
      record = {
        enabled: false,
        forced: false,
        adultAt: null, // when a mode forced by the real-name data lifts
        ...YOUTH_DEFAULTS,
        password: null, // { salt, hash }
        usage: { day: '', seconds: 0 },
        unlockUntil: null,
        resetEffective: null,
        wrongPasswords: 0,
        passwordLockedUntil: null,
        clockOffsetMs: 0,
      }
      records.set(account.id, record)
    }
    return record
  }

  const clockOf = (record) => now() + record.clockOffsetMs
  const usedToday = (record) => (record.usage.day === localDay(clockOf(record)) ? record.usage.seconds : 0)

  // Effects of time passing: a reset whose cooldown ran out clears the password (and,
  // unless forced, the mode); an expired unlock or password lock is forgotten; on the
  // 18th birthday a mode forced by the real-name data lifts as a disable would.
  function settle(record) {
    const at = clockOf(record)
    if (record.forced && record.adultAt !== null && record.adultAt <= at) {
      Object.assign(record, { forced: false, enabled: false, adultAt: null, password: null, unlockUntil: null, resetEffective: null, wrongPasswords: 0 })
    }
    if (record.resetEffective !== null && record.resetEffective <= at) {
      record.password = null
      record.resetEffective = null
      record.wrongPasswords = 0
      if (!record.forced) record.enabled = false
    }
    if (record.unlockUntil !== null && record.unlockUntil <= at) record.unlockUntil = null
    if (record.passwordLockedUntil !== null && record.passwordLockedUntil <= at) {
      record.passwordLockedUntil = null
      record.wrongPasswords = 0
    }
    return record
  }

  function lockReason(record) {
    if (!record.enabled || record.unlockUntil !== null) return LockReason.none
    const at = clockOf(record)
    if (inCurfew(at, record.curfewStart, record.curfewEnd)) return LockReason.curfew
    if (usedToday(record) >= record.dailyMinutes * 60) return LockReason.dailyLimit
    return LockReason.none
  }

  // A password check that counts wrong tries; a right one withdraws a pending reset.
  function checkPassword(record, password) {
    if (!record.password) return '尚未设置监护密码'
    if (record.passwordLockedUntil !== null) return '监护密码错误次数过多，请稍后再试'
    const given = hashOf(record.password.salt, password)
    if (!timingSafeEqual(given, record.password.hash)) {
      record.wrongPasswords += 1
      if (record.wrongPasswords >= MAX_WRONG_PASSWORDS) {
        record.passwordLockedUntil = clockOf(record) + PASSWORD_LOCK_MS
        return '监护密码错误次数过多，请稍后再试'
      }
      return '监护密码错误'
    }
    record.wrongPasswords = 0
    record.resetEffective = null
    return null
  }

  return {
    status(account, timeText) {
      const record = settle(recordOf(account))
      const used = usedToday(record)
      const time = (ms) => (ms === null ? null : timeText(ms))
      return {
        enabled: record.enabled,
        forced: record.forced,
        passwordSet: record.password !== null,
        promptEnabled: record.promptEnabled,
        dailyMinutes: record.dailyMinutes,
        usedSeconds: used,
        remainingSeconds: Math.max(0, record.dailyMinutes * 60 - used),
        curfewStart: record.curfewStart,
        curfewEnd: record.curfewEnd,
        lockReason: lockReason(record),
        resetCooldownHours: record.resetCooldownHours,
        unlockUntil: time(record.unlockUntil),
        resetEffectiveTime: time(record.resetEffective),
        passwordLockedUntil: time(record.passwordLockedUntil),
      }
    },
    restricted: (account) => settle(recordOf(account)).enabled,
    locked: (account) => lockReason(settle(recordOf(account))) !== LockReason.none,

    // Each operation answers its refusal text, or null when it was done.
    enable(account, password, confirmation) {
      const record = settle(recordOf(account))
      if (!GUARDIAN_PASSWORD.test(password)) return '监护密码需为 4 位数字'
      if (password !== confirmation) return '两次输入不一致，请重新设置'
      if (record.enabled && record.password) return '青少年模式已开启'
      const salt = randomBytes(16)
      record.password = { salt, hash: hashOf(salt, password) }
      record.enabled = true
      record.wrongPasswords = 0
      record.resetEffective = null
      return null
    },
    disable(account, password) {
      const record = settle(recordOf(account))
      if (!record.enabled) return '青少年模式未开启'
      if (record.forced) return '根据实名信息你未满 18 周岁，不能关闭青少年模式'
      const refused = checkPassword(record, password)
      if (refused) return refused
      // Switching it on again sets a new password.
      record.enabled = false
      record.password = null
      record.unlockUntil = null
      record.resetEffective = null
      return null
    },
    unlock(account, password) {
      const record = settle(recordOf(account))
      if (!record.enabled) return '青少年模式未开启'
      const refused = checkPassword(record, password)
      if (refused) return refused
      record.unlockUntil = clockOf(record) + UNLOCK_MS
      return null
    },
    // Seconds of visible use; counted only while enabled and not locked.
    heartbeat(account, seconds) {
      const record = settle(recordOf(account))
      if (!record.enabled || lockReason(record) !== LockReason.none) return
      const day = localDay(clockOf(record))
      if (record.usage.day !== day) record.usage = { day, seconds: 0 }
      record.usage.seconds += Math.min(Math.max(0, seconds), MAX_HEARTBEAT_SECONDS)
    },
    resetRefusal(account) {
      const record = settle(recordOf(account))
      if (!record.enabled || !record.password) return '尚未设置监护密码'
      if (record.resetEffective !== null) return '监护密码重置申请中'
      return null
    },
    requestReset(account) {
      const record = settle(recordOf(account))
      record.resetEffective = clockOf(record) + record.resetCooldownHours * 3600 * 1000
    },

    // ---- admin ----
    shiftClock(account, ms) {
      const record = recordOf(account)
      record.clockOffsetMs += ms
      return { offsetMs: record.clockOffsetMs, now: clockOf(record) }
    },
    configure(account, values) {
      const record = settle(recordOf(account))
      for (const key of ['enabled', 'forced', 'adultAt', 'promptEnabled', 'dailyMinutes', 'curfewStart', 'curfewEnd', 'resetCooldownHours']) {
        if (values[key] !== undefined) record[key] = values[key]
      }
      if (record.forced) record.enabled = true
      else record.adultAt = null
      if (values.password !== undefined) {
        const salt = randomBytes(16)
        Object.assign(record, { password: { salt, hash: hashOf(salt, values.password) }, wrongPasswords: 0 })
      }
      if (values.usedSeconds !== undefined)
        record.usage = {
          day: localDay(clockOf(record)),
          seconds: values.usedSeconds,
        }
    },
    clockOf: (account) => clockOf(recordOf(account)),
    clear: () => records.clear(),
  }
}

export const YOUTH_GIFT_REFUSAL = '青少年模式下暂不支持送礼'

export const YOUTH_ORDER_REFUSAL = '青少年模式下暂不支持下单'

export const YOUTH_APPLY_REFUSAL = '青少年模式下暂不支持申请成为大神'
