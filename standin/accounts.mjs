// Accounts and the bearer tokens issued to them.
import { randomBytes, scryptSync, timingSafeEqual } from 'node:crypto'
import { Refusal } from './envelope.mjs'

// Passwords and fund passwords are kept as salted scrypt digests. `cost` is scrypt's N:
// Node's default unless a test server asks for a cheaper one (the same digest compare).
const DEFAULT_PASSWORD_HASH_COST = 16384
export function hashPassword(password, salt, cost = DEFAULT_PASSWORD_HASH_COST) {
  return scryptSync(password, salt, 32, { N: cost })
}

// Accounts added without an id get the next one above every id there.
const FIRST_ID = 1930000000000000001n
const sameAccount = (a, b) =>
  (a.id !== undefined && b.id !== undefined && String(a.id) === String(b.id)) ||
  a.username === b.username ||
  (Boolean(a.phonenumber) && a.phonenumber === b.phonenumber)

// Entries come as the seed file and the admin API give them: ids as digit strings (above
// 2^53 on purpose, so the page must keep every digit of an "id" member), the password
// defaulting to the demo password.
export function createAccounts({ demoPassword, hashCost }) {
  const accounts = []
  // A new account's password is hashed when it is first checked: every start and reset
  // seeds the accounts, and most of them never sign in, while each hash costs tens of
  // milliseconds by design.
  const unhashed = new WeakMap() // account -> the password it was given
  const hashOf = (account) => (account.passwordHash ??= hashPassword(unhashed.get(account), account.salt, hashCost))
  const byUsername = (name) => accounts.find((account) => account.username === name) ?? null
  const passwordMatches = (account, password) =>
    typeof password === 'string' && timingSafeEqual(hashPassword(password, account.salt, hashCost), hashOf(account))

  return {
    list: () => accounts,
    byId: (userId) => accounts.find((account) => account.id === userId) ?? null,
    // An account by its id as the areas keep it (digit text, or anything that prints as it).
    byKey: (key) => accounts.find((account) => String(account.id) === String(key)) ?? null,
    byUsername,
    // The account the admin API names by user name, else the one refusal every admin call gives.
    named(name) {
      const account = byUsername(name)
      if (!account) throw new Refusal(404, `账号不存在 ${name}`)
      return account
    },
    // The first entry whose id, user name or phone number an account or an earlier entry
    // already has, else null.
    clash(entries) {
      return entries.find((entry, i) => [...accounts, ...entries.slice(0, i)].some((other) => sameAccount(entry, other))) ?? null
    },
    add(entries) {
      let lastId = [...accounts.map((a) => a.id), ...entries.filter((e) => e.id !== undefined).map((e) => BigInt(e.id))].reduce(
        (max, id) => (id > max ? id : max),
        FIRST_ID - 1n,
      )
      return entries.map((entry) => {
        const id = entry.id !== undefined ? BigInt(entry.id) : ++lastId
        const salt = randomBytes(16)
        const account = {
          id,
          username: entry.username,
          phonenumber: entry.phonenumber ?? '',
          nickname: entry.nickname ?? entry.username,
          sex: entry.sex ?? '0',
          avatar: entry.avatar ?? '',
          birthday: entry.birthday ?? '',
          bio: entry.bio ?? '',
          province: entry.province ?? '',
          city: entry.city ?? '',
          address: entry.address ?? '',
          profileTags: entry.profileTags ?? [],
          profileCardCover: '',
          profileCardCoverOssId: '',
          momentsCover: '',
          imUserId: `u${id}`,
          salt,
          passwordHash: null,
        }
        unhashed.set(account, entry.password ?? demoPassword)
        accounts.push(account)
        return account
      })
    },
    clear() {
      accounts.length = 0
    },
    byPhone: (phonenumber) => accounts.find((account) => account.phonenumber !== '' && account.phonenumber === phonenumber) ?? null,
    // A new account for a phone number signing in by SMS: no password anyone knows until
    // one is set through the forgotten-password reset.
    registerPhone(phonenumber) {
      let username = `m${phonenumber}`
      for (let n = 2; accounts.some((account) => account.username === username); n++) username = `m${phonenumber}_${n}`
      const [account] = this.add([{ username, phonenumber, nickname: `用户${phonenumber.slice(-4)}`, password: randomBytes(24).toString('base64') }])
      return account
    },
    // The account when name (user name or phone number) and password match, else null.
    verify(name, password) {
      const account = accounts.find((a) => a.username === name || (a.phonenumber !== '' && a.phonenumber === name))
      return account && passwordMatches(account, password) ? account : null
    },
    passwordMatches,
    setPassword(account, password) {
      account.salt = randomBytes(16)
      account.passwordHash = hashPassword(password, account.salt, hashCost)
      unhashed.delete(account)
    },
    // Binds another phone number; false when a different account has it already.
    setPhone(account, phonenumber) {
      if (accounts.some((other) => other !== account && other.phonenumber === phonenumber)) return false
      account.phonenumber = phonenumber
      return true
    },
  }
}

export function createTokenStore({ accessTtlMs, refreshTtlMs, now }) {
  const access = new Map() // token -> { userId, expiresAt }
  const refresh = new Map() // token -> { userId, expiresAt }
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

  const live = (map) => [...map.values()].filter((entry) => entry.expiresAt > now()).length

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
    // Every token of one account: after its password or phone changed, no session of it stays.
    revokeUser(userId) {
      for (const map of [access, refresh]) {
        for (const [token, entry] of map) if (entry.userId === userId) map.delete(token)
      }
    },
    revokeRefresh: (token) => refresh.delete(token),
    expireAccessTokens() {
      for (const entry of access.values()) entry.expiresAt = 0
    },
    revokeRefreshTokens: () => refresh.clear(),
    clear() {
      access.clear()
      refresh.clear()
    },
    counts: () => ({ access: live(access), refresh: live(refresh) }),
    accessTtlMs,
    refreshTtlMs,
  }
}
