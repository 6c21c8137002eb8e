// The workspace's server side: which accounts are staff (and in which roles), which are
// providers, and the announcement popup the desktop client shows once per account.
export const STAFF_ROLES = Object.freeze(['ORDER_SERVICE', 'HR_SERVICE'])

// What each role may do; the client reads these as upper-case texts.
const CAPABILITIES = Object.freeze({
  ORDER_SERVICE: ['ORDER_VIEW', 'ORDER_HANDLE', 'ORDER_QUOTE'],
  HR_SERVICE: ['HR_VIEW', 'HR_CONTRACT'],
})

export function createWorkspaceStore() {
  const roles = new Map() // account id (text) -> Set of roles
  const providers = new Set() // account ids (text)
  let popup = null

  const key = (account) => String(account.id)
  const rolesOf = (account) => STAFF_ROLES.filter((role) => roles.get(key(account))?.has(role))

  return {
    capabilities(account) {
      const held = rolesOf(account)
      return { staff: held.length > 0, roles: held, capabilities: held.flatMap((role) => CAPABILITIES[role]) }
    },
    rolesOf,
    setRole(account, role, granted) {
      const held = roles.get(key(account)) ?? new Set()
      if (granted) held.add(role)
      else held.delete(role)
      roles.set(key(account), held)
      return rolesOf(account)
    },
    isProvider: (account) => providers.has(key(account)),
    setProvider(account, provider) {
      if (provider) providers.add(key(account))
      else providers.delete(key(account))
      return providers.has(key(account))
    },
    get popup() {
      return popup
    },
    setPopup(value) {
      popup = value === null ? null : { ...value }
      return popup
    },
    // Seed entries may carry `roles` and `provider`; `accountOf` finds the added account.
    seed(entries, accountOf) {
      for (const entry of entries) {
        const account = accountOf(entry.username)
        if (!account) continue
        for (const role of entry.roles ?? []) if (STAFF_ROLES.includes(role)) this.setRole(account, role, true)
        if (entry.provider === true) this.setProvider(account, true)
      }
    },
    clear() {
      roles.clear()
      providers.clear()
      popup = null
    },
  }
}
