// Sessions and their sockets: the pushes to each user with the replay log a reconnect reads,
// login and expiry, online status, and the one door every operation goes through.
import { CODES, ChatError, badParams } from './codes.mjs'
import { idText, idList, plainObject } from './model.mjs'
import { verifyUserSig } from './sig.mjs'

export function installSessions(c) {
  const { settings, now, sessions, pushLogs, pushFaults, statusSubscribers, switches, rules, loginCounts } = c
  const { ensureUser, userExists } = c.late

  // ---- pushes -------------------------------------------------------------------------

  const logOf = (userID) => {
    let log = pushLogs.get(userID)
    if (!log) pushLogs.set(userID, (log = { seq: 0, entries: [] }))
    return log
  }

  // Every push worth replaying carries the user's next sequence; live-only pushes (typing,
  // channel messages, kicks) carry none.
  function push(userID, event, data, { live = false } = {}) {
    const frame = { event, data }
    if (!live) {
      const log = logOf(userID)
      frame.seq = ++log.seq
      log.entries.push(frame)
      if (log.entries.length > settings.pushLogLimit) log.entries.splice(0, log.entries.length - settings.pushLogLimit)
      if (misroute(userID, frame)) return
    }
    sessions.get(userID)?.send(frame)
  }

  // A push fault the admin API set for the user ({mode "withhold" | "reorder", event?}):
  // the next logged push (of that event) is kept back, for good or until the push after
  // it went out. True when this frame is not to be sent now.
  function misroute(userID, frame) {
    const fault = pushFaults.get(userID)
    if (!fault) return false
    if (fault.kept) {
      pushFaults.delete(userID)
      sessions.get(userID)?.send(frame)
      sessions.get(userID)?.send(fault.kept)
      return true
    }
    if (fault.event && fault.event !== frame.event) return false
    if (fault.mode === 'withhold') pushFaults.delete(userID)
    else fault.kept = frame
    return true
  }

  // The logged pushes after `lastSeq`, in order; `resync` when the log no longer reaches
  // back that far (or the number is one the service never gave).
  function replay(userID, lastSeq) {
    const log = logOf(userID)
    const first = log.entries[0]?.seq ?? log.seq + 1
    const resync = lastSeq < first - 1 || lastSeq > log.seq
    return { seq: log.seq, missed: resync ? [] : log.entries.filter((entry) => entry.seq > lastSeq), resync }
  }

  const statusUnsupported = (id) => ({ userID: id, code: 72001, message: '当前套餐包不支持该接口，请升级到旗舰版 (package does not support user status)' })
  const statusOf = (userID) => ({ userID, statusType: sessions.has(userID) ? 1 : 2, customStatus: '', onlineDevices: sessions.has(userID) ? ['web'] : [] })
  const pushStatus = (userID) => {
    for (const watcher of statusSubscribers.get(userID) ?? []) push(watcher, 'USER_STATUS_UPDATED', [statusOf(userID)])
  }

  // ---- sessions -----------------------------------------------------------------------

  /**
   * session: { send(frame), kick(), userID, expiresAt } made by the transport; login fills
   * userID. A second login of the same user kicks the older session. With `lastSeq` (a
   * reconnect) the reply carries every push after it, in order; `resync` says the log no
   * longer reaches back that far.
   */
  function login(session, params) {
    const userID = idText(params.userID, 'userID')
    const { expiresAt } = verifyUserSig({ key: settings.sigKey, appId: settings.appId, userID, userSig: params.userSig, now: now() })
    const previous = sessions.get(userID)
    if (previous && previous !== session) {
      sessions.delete(userID)
      previous.send({ event: 'KICKED_OUT', data: { type: 'multipleAccount' } })
      previous.kick()
    }
    if (session.userID && session.userID !== userID) logout(session)
    session.userID = userID
    session.expiresAt = expiresAt
    session.sigExpiredSent = false
    sessions.set(userID, session)
    loginCounts.set(userID, (loginCounts.get(userID) ?? 0) + 1)
    // A service that takes each login and then loses the socket: the reply goes out first.
    if (rules.dropLogins) setImmediate(() => session.drop?.())
    ensureUser(userID)
    pushStatus(userID)
    if (Number.isInteger(params.lastSeq) && params.lastSeq >= 0) return { userID, ...replay(userID, params.lastSeq) }
    return { userID, seq: logOf(userID).seq, missed: [], resync: false }
  }

  function logout(session) {
    if (session.userID && sessions.get(session.userID) === session) {
      sessions.delete(session.userID)
      pushStatus(session.userID)
    }
    session.userID = null
  }

  // Tells a session once that its signature ran out; true when it has.
  function expired(session) {
    if (session.expiresAt > now()) return false
    if (!session.sigExpiredSent) {
      session.sigExpiredSent = true
      session.send({ event: 'SIG_EXPIRED', data: {} })
    }
    return true
  }

  // Called on a timer, so an idle client hears of its expiry too.
  const sweepExpired = () => {
    for (const session of sessions.values()) expired(session)
  }

  // Runs one operation for a signed-in session; one whose signature expired is refused.
  function call(session, op, params) {
    if (!session.userID || sessions.get(session.userID) !== session) throw new ChatError(CODES.NOT_LOGGED_IN)
    if (expired(session)) throw new ChatError(CODES.SIG_EXPIRED)
    const handler = Object.hasOwn(c.ops, op) ? c.ops[op] : null
    if (!handler) throw new ChatError(CODES.UNKNOWN_OP, `不支持的操作 ${String(op).slice(0, 64)}`)
    const failure = switches.get(op)
    if (failure) throw new ChatError(failure.code, failure.message)
    return handler(session.userID, plainObject(params) ? params : {})
  }

  // Checks a signature outside a session (the upload route); throws as login does.
  const verify = (userID, userSig) => verifyUserSig({ key: settings.sigKey, appId: settings.appId, userID: idText(userID, 'userID'), userSig, now: now() })

  const ops = {
    // A client's catch-up of pushes it found missing, as a reconnect's login gives them.
    syncPushes(userID, p) {
      if (!Number.isInteger(p.lastSeq) || p.lastSeq < 0) throw badParams('lastSeq')
      return replay(userID, p.lastSeq)
    },
    getUserStatus(userID, p) {
      const ids = idList(p.userIDList, 'userIDList', 500)
      if (rules.userStatusUnsupported) return { successUserList: [], failureUserList: ids.map(statusUnsupported) }
      return {
        successUserList: ids.filter(userExists).map(statusOf),
        failureUserList: ids.filter((id) => !userExists(id)).map((id) => ({ userID: id, code: CODES.PEER_NOT_FOUND, message: '账号不存在' })),
      }
    },
    subscribeUserStatus(userID, p) {
      const ids = idList(p.userIDList, 'userIDList', 500)
      if (rules.userStatusUnsupported) return { failureUserList: ids.map(statusUnsupported) }
      for (const id of ids) {
        if (!statusSubscribers.has(id)) statusSubscribers.set(id, new Set())
        statusSubscribers.get(id).add(userID)
      }
      push(userID, 'USER_STATUS_UPDATED', ids.filter(userExists).map(statusOf))
      return { failureUserList: [] }
    },
    unsubscribeUserStatus(userID, p) {
      const ids = p.userIDList === undefined ? [...statusSubscribers.keys()] : idList(p.userIDList, 'userIDList', 500)
      for (const id of ids) statusSubscribers.get(id)?.delete(userID)
      return { failureUserList: [] }
    },
  }

  return { call, expired, logOf, login, logout, push, pushStatus, statusOf, statusUnsupported, sweepExpired, verify, ops }
}
