// Scan-login sessions: the desktop client creates one and shows its QR code, the phone
// app confirms it for an account (here: the admin API), and the client exchanges it for
// tokens once. Each session has a secret that only its creator holds; it is compared in
// constant time and never shown by the admin API.
import { randomBytes, timingSafeEqual } from 'node:crypto'

export const ScanStatus = Object.freeze({ created: 'created', confirmed: 'confirmed', cancelled: 'cancelled', expired: 'expired', consumed: 'consumed' })

// Sessions kept at once; past it the oldest go first.
const MAX_KEPT = 10000

export function createScanLoginStore({ now, ttlMs, qrBase }) {
  const sessions = new Map() // sid -> session

  // Created and confirmed sessions run out; the other states are final.
  function current(session) {
    if ((session.status === ScanStatus.created || session.status === ScanStatus.confirmed) && session.expireAt <= now()) session.status = ScanStatus.expired
    return session
  }

  function secretMatches(session, secret) {
    const given = Buffer.from(String(secret))
    const held = Buffer.from(session.secret)
    return given.length === held.length && timingSafeEqual(given, held)
  }

  const view = (session) => ({
    sid: session.sid,
    status: session.status,
    confirmedUserId: session.confirmedUserId,
    expireAt: session.expireAt,
  })

  return {
    create({ clientType, clientName }) {
      if (sessions.size >= MAX_KEPT) sessions.delete(sessions.keys().next().value)
      const sid = randomBytes(12).toString('hex')
      const session = {
        sid,
        secret: randomBytes(24).toString('base64url'),
        clientType,
        clientName,
        status: ScanStatus.created,
        confirmedUserId: null,
        createdAt: now(),
        expireAt: now() + ttlMs,
      }
      sessions.set(sid, session)
      return { sid, secret: session.secret, qrUrl: `${qrBase}?sid=${sid}`, expireAt: session.expireAt }
    },
    // The session's state for its holder; null for an unknown sid or a wrong secret alike.
    status(sid, secret) {
      const session = sessions.get(sid)
      if (!session || !secretMatches(session, secret)) return null
      return view(current(session))
    },
    // The confirmed session's user id, once: the session is consumed. Otherwise
    // { refused: status } (null status: unknown sid or wrong secret).
    consume(sid, secret) {
      const session = sessions.get(sid)
      if (!session || !secretMatches(session, secret)) return { refused: null }
      if (current(session).status !== ScanStatus.confirmed) return { refused: session.status }
      session.status = ScanStatus.consumed
      return { userId: session.confirmedUserId }
    },
    // Admin: what the phone app would do. Answers the session's view, or { refused: status }
    // when its state no longer allows it, or null for an unknown sid.
    act(sid, action, userId) {
      const session = sessions.get(sid)
      if (!session) return null
      const status = current(session).status
      const open = status === ScanStatus.created || (status === ScanStatus.confirmed && action !== 'confirm')
      if (!open) return { refused: status }
      if (action === 'confirm') {
        session.status = ScanStatus.confirmed
        session.confirmedUserId = userId
      } else if (action === 'cancel') session.status = ScanStatus.cancelled
      else session.status = ScanStatus.expired
      return view(session)
    },
    // Admin: every session, newest first, without its secret.
    list: () =>
      [...sessions.values()]
        .reverse()
        .map((session) => ({ ...view(current(session)), clientType: session.clientType, clientName: session.clientName, createdAt: session.createdAt })),
    clear: () => sessions.clear(),
  }
}

export const SCAN_SESSION_UNKNOWN = '扫码会话不存在或已失效'
