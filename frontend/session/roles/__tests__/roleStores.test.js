// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { storage } from '../../../app/storage.js'
import { capabilitiesFrom, providerFlagFrom } from '../roleRepository.js'
import { createProviderIdentityStore, createStaffCapabilitiesStore } from '../roleStores.js'

const KEYS = ['im_user_id', 'staff_capabilities_v1::u1', 'staff_capabilities_v1::u2', 'provider_identity_v1::u1', 'provider_identity_v1::u2']
afterEach(() => KEYS.forEach((key) => storage.remove(key)))

// Stores over a clock the test moves and answers it settles.
function setup() {
  storage.set('im_user_id', 'u1')
  const clock = { now: 1_000 }
  const pending = { staff: [], provider: [] }
  const repository = {
    staffCapabilities: vi.fn(() => new Promise((resolve, reject) => pending.staff.push({ resolve, reject }))),
    providerIdentity: vi.fn(() => new Promise((resolve, reject) => pending.provider.push({ resolve, reject }))),
  }
  const options = { repository, store: storage, now: () => clock.now }
  return { staff: createStaffCapabilitiesStore(options), provider: createProviderIdentityStore(options), repository, pending, clock }
}

describe('the role stores', () => {
  it('start from the account cached copy, an unreadable one counting as none', () => {
    storage.set('staff_capabilities_v1::u1', JSON.stringify({ staff: true, roles: ['hr_service'], capabilities: [] }))
    storage.set('staff_capabilities_v1::u2', '{not json')
    storage.set('provider_identity_v1::u1', '1')
    const { staff, provider } = setup()
    staff.bindAccount()
    expect([staff.isHr, staff.isOrderService, provider.isProvider]).toEqual([true, false, true])
    storage.set('im_user_id', 'u2')
    staff.bindAccount()
    expect([staff.state, provider.isProvider]).toEqual([{ staff: false, roles: [], capabilities: [] }, false])
  })

  it.each([
    ['the staff flag alone', { staff: true, roles: [] }, true],
    ['an order-service role', { staff: false, roles: ['order_service'] }, true],
    ['an HR role', { roles: ['HR_SERVICE'] }, true],
    ['another role only', { staff: false, roles: ['auditor'] }, false],
    ['nothing', {}, false],
  ])('judge a staff account by %s', (_, cached, expected) => {
    storage.set('staff_capabilities_v1::u1', JSON.stringify(cached))
    const { staff } = setup()
    staff.bindAccount()
    expect(staff.isStaff).toBe(expected)
  })

  it('share one request, stay fresh for a minute, and cache each answer for its account', async () => {
    const { staff, repository, pending, clock } = setup()
    const calls = [staff.refresh({ force: true }), staff.refresh(), staff.refresh({ force: true })]
    await vi.waitFor(() => expect(pending.staff).toHaveLength(1))
    pending.staff[0].resolve(capabilitiesFrom({ staff: true, roles: ['order_service'], capabilities: ['order_view'] }))
    await Promise.all(calls)
    expect(repository.staffCapabilities).toHaveBeenCalledTimes(1)
    expect(JSON.parse(storage.get('staff_capabilities_v1::u1'))).toEqual({ staff: true, roles: ['ORDER_SERVICE'], capabilities: ['ORDER_VIEW'] })

    clock.now += 59_999
    await staff.refresh()
    expect(repository.staffCapabilities).toHaveBeenCalledTimes(1)
    clock.now += 1
    const late = staff.refresh()
    await vi.waitFor(() => expect(pending.staff).toHaveLength(2))
    // A failure keeps the last state.
    pending.staff[1].reject(new Error('获取员工身份失败'))
    await expect(late).rejects.toThrow('获取员工身份失败')
    expect(staff.isOrderService).toBe(true)
  })

  it('drop an answer for an account that is no longer bound, and one that arrives after a reset', async () => {
    const { staff, provider, pending } = setup()
    const old = provider.refresh({ force: true })
    await vi.waitFor(() => expect(pending.provider).toHaveLength(1))
    storage.set('im_user_id', 'u2')
    const fresh = provider.refresh({ force: true })
    await vi.waitFor(() => expect(pending.provider).toHaveLength(2))
    pending.provider[0].resolve(true)
    await old
    expect(provider.isProvider).toBe(false)
    pending.provider[1].resolve(false)
    await fresh
    expect([provider.isProvider, storage.get('provider_identity_v1::u1'), storage.get('provider_identity_v1::u2')]).toEqual([false, '1', '0'])

    const before = staff.refresh({ force: true })
    await vi.waitFor(() => expect(pending.staff).toHaveLength(1))
    staff.reset()
    pending.staff[0].resolve({ staff: true, roles: ['HR_SERVICE'], capabilities: [] })
    await before
    // The cached copy of u2 (written by that answer) is what a new binding starts from, not the dropped state.
    expect(staff.state.roles).toEqual(['HR_SERVICE'])
    staff.revokeRole('hr_service')
    expect([staff.isHr, JSON.parse(storage.get('staff_capabilities_v1::u2')).roles]).toEqual([false, []])
  })

  it.each([
    [true, true],
    [1, true],
    [' TRUE ', true],
    ['1', false],
    [false, false],
    [null, false],
    [{}, false],
  ])('reads the provider flag %j as %s', (raw, expected) => {
    expect(providerFlagFrom(raw)).toBe(expected)
  })
})
