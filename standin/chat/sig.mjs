// Chat user signatures: HMAC-SHA256 over the app id, the user id and the expiry, with a
// key that only the local stand-in settings hold. The signature text is
// "<base64url of {"a":appId,"u":userID,"e":expirySeconds}>.<base64url of the MAC>".
import { createHmac, timingSafeEqual } from 'node:crypto'
import { CODES, ChatError } from './codes.mjs'

const PART = /^[A-Za-z0-9_-]+$/
const MAX_SIG_LENGTH = 1024

const mac = (key, appId, userID, expiry) => createHmac('sha256', key).update(`${appId}\n${userID}\n${expiry}`).digest()

export function signUserSig({ key, appId, userID, expiresAt }) {
  const expiry = Math.floor(expiresAt / 1000)
  const head = Buffer.from(JSON.stringify({ a: appId, u: userID, e: expiry })).toString('base64url')
  return `${head}.${mac(key, appId, userID, expiry).toString('base64url')}`
}

// The user id the signature was made for, checked against the claimed id; throws the SDK's
// codes: 70002 empty, 70003 not a signature of this key, app and user, 70001 expired.
export function verifyUserSig({ key, appId, userID, userSig, now }) {
  const text = typeof userSig === 'string' ? userSig.trim() : ''
  if (text === '') throw new ChatError(CODES.SIG_EMPTY)
  const parts = text.length <= MAX_SIG_LENGTH ? text.split('.') : []
  if (parts.length !== 2 || !parts.every((part) => PART.test(part))) throw new ChatError(CODES.SIG_INVALID)
  let claims
  try {
    claims = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'))
  } catch {
    throw new ChatError(CODES.SIG_INVALID)
  }
  if (!claims || claims.a !== appId || claims.u !== userID || !Number.isInteger(claims.e)) throw new ChatError(CODES.SIG_INVALID)
  const given = Buffer.from(parts[1], 'base64url')
  const expected = mac(key, appId, userID, claims.e)
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) throw new ChatError(CODES.SIG_INVALID)
  if (claims.e * 1000 <= now) throw new ChatError(CODES.SIG_EXPIRED)
  return { expiresAt: claims.e * 1000 }
}
