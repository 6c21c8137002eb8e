/*
 * The signed-in account's roles, one process-wide store each, bound to the chat user id:
 * staff capabilities (the order and HR workbenches) and provider identity (the provider
 * desk and hall). Each starts from the copy cached for that account, is fresh for a
 * minute after an answer, shares one request among callers, and drops an answer for an
 * account that is no longer signed in. A failure keeps the last state.
 *
 * The roles only decide what the workspace offers; the server refuses what a role does
 * not allow.
 */
import { storage } from '../../app/storage.js'
import { defineAccountStore } from '../defineAccountStore.js'
import { capabilitiesFrom, roleRepository } from './roleRepository.js'

export const ROLE_FRESH_MS = 60_000
export const STAFF_CACHE_PREFIX = 'staff_capabilities_v1::'
export const PROVIDER_CACHE_PREFIX = 'provider_identity_v1::'
export const StaffRole = Object.freeze({ hr: 'HR_SERVICE', orderService: 'ORDER_SERVICE' })

const NOT_STAFF = Object.freeze({ staff: false, roles: [], capabilities: [] })

// The cached copy, or not staff when there is none or it cannot be read.
export function readCachedCapabilities(account, read = (key) => storage.get(key)) {
  if (!account) return NOT_STAFF
  try {
    const parsed = JSON.parse(read(STAFF_CACHE_PREFIX + account) ?? '')
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? capabilitiesFrom(parsed) : NOT_STAFF
  } catch {
    return NOT_STAFF
  }
}

export function createStaffCapabilitiesStore({ repository = roleRepository, store = storage, accountId, now } = {}) {
  const cache = (account, value) => store.set(STAFF_CACHE_PREFIX + account, JSON.stringify(value))
  const inner = defineAccountStore({
    load: async (account) => {
      const value = await repository.staffCapabilities()
      cache(account, value)
      return value
    },
    initial: (account) => readCachedCapabilities(account, (key) => store.get(key)),
    maxAgeMs: ROLE_FRESH_MS,
    accountId,
    now,
  })
  const has = (role) => inner.value.roles.includes(role)
  return {
    get state() {
      return inner.value
    },
    get isHr() {
      return has(StaffRole.hr)
    },
    get isOrderService() {
      return has(StaffRole.orderService)
    },
    // A staff account: the server's staff flag, or a staff role it holds. Staff neither
    // order nor apply as providers.
    get isStaff() {
      return inner.value.staff === true || has(StaffRole.hr) || has(StaffRole.orderService)
    },
    bindAccount: () => inner.bind(),
    reset: () => inner.reset(),
    refresh: (options) => inner.refresh(options),
    // A workbench whose data the server refused: the role goes locally until the next answer.
    revokeRole(role) {
      const wanted = String(role ?? '').toUpperCase()
      const account = inner.bind()
      const next = inner.update((value) => ({ ...value, roles: value.roles.filter((held) => held !== wanted) }))
      if (account) cache(account, next)
      return next
    },
  }
}

export function readCachedProviderIdentity(account, read = (key) => storage.get(key)) {
  return Boolean(account) && read(PROVIDER_CACHE_PREFIX + account) === '1'
}

export function createProviderIdentityStore({ repository = roleRepository, store = storage, accountId, now } = {}) {
  const inner = defineAccountStore({
    load: async (account) => {
      const provider = await repository.providerIdentity()
      store.set(PROVIDER_CACHE_PREFIX + account, provider ? '1' : '0')
      return provider
    },
    initial: (account) => readCachedProviderIdentity(account, (key) => store.get(key)),
    maxAgeMs: ROLE_FRESH_MS,
    accountId,
    now,
  })
  return {
    get isProvider() {
      return inner.value === true
    },
    bindAccount: () => inner.bind(),
    reset: () => inner.reset(),
    refresh: (options) => inner.refresh(options),
  }
}

export const staffCapabilitiesStore = createStaffCapabilitiesStore()
export const providerIdentityStore = createProviderIdentityStore()
