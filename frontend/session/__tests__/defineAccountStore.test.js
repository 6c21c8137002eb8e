// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { defineAccountStore } from '../defineAccountStore.js'

// A store over a bound account the test switches, a clock it moves, and loads it settles.
function setup(options = {}) {
  const account = ref('u1')
  const clock = { now: 1_000 }
  const pending = []
  const load = vi.fn((id) => new Promise((resolve, reject) => pending.push({ id, resolve, reject })))
  const store = defineAccountStore({ load, initial: () => [], maxAgeMs: 30_000, accountId: () => account.value, now: () => clock.now, ...options })
  return { store, account, clock, pending, load }
}

describe('defineAccountStore', () => {
  it('sends one request for loads asked meanwhile and none while the value is fresh', async () => {
    const { store, clock, pending, load } = setup()
    const [a, b] = [store.refresh(), store.refresh({ force: true })]
    expect(store.loading).toBe(true)
    await vi.waitFor(() => expect(pending).toHaveLength(1))
    pending[0].resolve(['coin'])
    await expect(Promise.all([a, b])).resolves.toEqual([['coin'], ['coin']])
    expect([store.value, store.loading]).toEqual([['coin'], false])

    clock.now += 29_999
    await expect(store.refresh()).resolves.toEqual(['coin'])
    expect(load).toHaveBeenCalledTimes(1)
    clock.now += 1
    store.refresh()
    await vi.waitFor(() => expect(load).toHaveBeenCalledTimes(2))
  })

  it('applies an answer only while the account that asked is bound', async () => {
    const { store, account, pending, load } = setup()
    const old = store.refresh()
    await vi.waitFor(() => expect(pending).toHaveLength(1))
    account.value = 'u2'
    expect(store.value).toEqual([])
    const fresh = store.refresh()
    await vi.waitFor(() => expect(pending).toHaveLength(2))
    expect(load.mock.calls.map(([id]) => id)).toEqual(['u1', 'u2'])
    pending[0].resolve(['u1 data'])
    await old
    expect(store.value).toEqual([])
    pending[1].resolve(['u2 data'])
    await fresh
    expect(store.value).toEqual(['u2 data'])
    account.value = 'u1'
    expect(store.value).toEqual([])
  })

  it('keeps the last value on a failure and rejects the load', async () => {
    const { store, clock, pending } = setup()
    const first = store.refresh()
    await vi.waitFor(() => expect(pending).toHaveLength(1))
    pending[0].resolve(['kept'])
    await first
    clock.now += 60_000
    const failing = store.refresh()
    await vi.waitFor(() => expect(pending).toHaveLength(2))
    pending[1].reject(new Error('服务繁忙'))
    await expect(failing).rejects.toThrow('服务繁忙')
    expect(store.value).toEqual(['kept'])
    expect(store.error.message).toBe('服务繁忙')
  })

  it('loads nothing while no account is bound', async () => {
    const { store, account, load } = setup()
    account.value = ''
    await expect(store.refresh()).resolves.toEqual([])
    expect(load).not.toHaveBeenCalled()
  })

  it('binds to the chat user id of the storage copy by default', async () => {
    const { storage } = await import('../../app/storage.js')
    const load = vi.fn(async (id) => `data of ${id}`)
    const store = defineAccountStore({ load })
    storage.set('im_user_id', ' im-7 ')
    await store.refresh()
    expect(load).toHaveBeenCalledWith('im-7')
    storage.remove('im_user_id')
    expect(store.value).toBeNull()
  })
})
