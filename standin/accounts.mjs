// Seeded demo accounts and the bearer tokens issued to them.
import { createHmac, randomBytes, scryptSync, timingSafeEqual } from 'node:crypto'

// Ids above 2^53 on purpose: the page must keep every digit of an "id" member.
const DEMO_ACCOUNTS = [
  { id: 1930000000000000001n, username: 'demo', phonenumber: '13800000001', nickname: '演示玩家', sex: '0' },
  { id: 1930000000000000002n, username: 'demo2', phonenumber: '13800000002', nickname: '演示大神', sex: '1' },
]

function hashPassword(password, salt) {
  return scryptSync(password, salt, 32)
}

export function createAccounts({ demoPassword }) {
  const accounts = DEMO_ACCOUNTS.map((account) => {
    const salt = randomBytes(16)
    return { ...account, imUserId: `u${account.id}`, salt, passwordHash: hashPassword(demoPassword, salt) }
  })
  return {
    list: () => accounts,
    byId: (userId) => accounts.find((account) => account.id === userId) ?? null,
    // The account when name (user name or phone number) and password match, else null.
    verify(name, password) {
      const account = accounts.find((a) => a.username === name || a.phonenumber === name)
      if (!account || typeof password !== 'string') return null
      return timingSafeEqual(hashPassword(password, account.salt), account.passwordHash) ? account : null
    },
  }
}

export function createTokenStore({ accessTtlMs, refreshTtlMs, now }) {
  const access = new Map() // token -> { userId, expiresAt }
  const refresh = new Map() // token -> { userId, expiresAt }
  const sigSecret = randomBytes(32)
  const newToken = () => randomBytes(24).toString('base64url')

  function issue(userId) {
    const accessToken = newToken()
    const refreshToken = newToken()
    access.set(accessToken, { userId, expiresAt: now() + accessTtlMs })
    refresh.set(refreshToken, { userId, expiresAt: now() + refreshTtlMs })
    return { accessToken, refreshToken }
  }

  function valid(map, token) {
    const entry = map.get(token)
    if (!entry) return null
    if (entry.expiresAt <= now()) {
      map.delete(token)
      return null
    }
    return entry
  }

  return {
    issue,
    accessUser: (token) => valid(access, token)?.userId ?? null,
    // Spends a refresh token: the old one stops counting (rotation).
    rotate(refreshToken) {
      const entry = valid(refresh, refreshToken)
      if (!entry) return null
      refresh.delete(refreshToken)
      return { userId: entry.userId, ...issue(entry.userId) }
    },
    revokeAccess: (token) => access.delete(token),
    revokeRefresh: (token) => refresh.delete(token),
    expireAccessTokens() {
      for (const entry of access.values()) entry.expiresAt = 0
    },
    revokeRefreshTokens: () => refresh.clear(),
    userSig: (imUserId) => createHmac('sha256', sigSecret).update(String(imUserId)).digest('base64url'),
    accessTtlMs,
    refreshTtlMs,
  }
}
