// @vitest-environment node
// The one store of consultations awaiting reception: one load at a time with one more after,
// only the newest answer applies, nothing without the role, the debounced refresh.
import { nextTick, ref } from 'vue'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AWAITING_REFRESH_DELAY_MS, createAwaitingConsults } from '../stores/awaitingConsults.js'

function deferred() {
  let resolve
  let reject
  const promise = new Promise((yes, no) => ((resolve = yes), (reject = no)))
  return { promise, resolve, reject }
}

function setup({ orderService = true } = {}) {
  const role = ref(orderService)
  const answers = []
  const repository = {
    awaitingAccept: vi.fn(() => {
      const next = deferred()
      answers.push(next)
      return next.promise
    }),
  }
  const store = createAwaitingConsults({ repository, isOrderService: () => role.value })
  return { role, answers, repository, store }
}
const map = (...entries) => new Map(entries)

describe('the awaiting consultations', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('runs one load at a time and once more after for the calls made during it', async () => {
    const { answers, repository, store } = setup()
    const first = store.refresh()
    store.refresh()
    store.refresh()
    expect(repository.awaitingAccept).toHaveBeenCalledTimes(1)
    answers[0].resolve(map(['buyer', '7001']))
    await first
    expect(repository.awaitingAccept).toHaveBeenCalledTimes(2)
    expect(store.awaiting('buyer')).toBe('7001')
    answers[1].resolve(map(['other', '7002']))
    await vi.runAllTimersAsync()
    expect([store.awaiting('buyer'), store.awaiting('other')]).toEqual(['', '7002'])
    expect(repository.awaitingAccept).toHaveBeenCalledTimes(2)
  })

  it('keeps what it had when a load fails, and removes a buyer once received', async () => {
    const { answers, store } = setup()
    const first = store.refresh()
    answers[0].resolve(map(['a', '1'], ['b', '2']))
    await first
    const second = store.refresh()
    answers[1].reject(new Error('offline'))
    await second
    store.remove('a')
    store.remove('nobody')
    expect([...store.state.map]).toEqual([['b', '2']])
  })

  it('asks nothing without the role and drops an answer that arrives after the role went', async () => {
    const { role, answers, repository, store } = setup()
    const stop = store.start(() => role.value)
    expect(repository.awaitingAccept).toHaveBeenCalledTimes(1)
    role.value = false
    await nextTick()
    answers[0].resolve(map(['buyer', '7001']))
    await vi.runAllTimersAsync()
    expect(store.awaiting('buyer')).toBe('')
    await store.refresh()
    expect(repository.awaitingAccept).toHaveBeenCalledTimes(1)
    role.value = true
    await nextTick()
    expect(repository.awaitingAccept).toHaveBeenCalledTimes(2)
    stop()
  })

  it('refreshes once, 800 ms after the last of a burst of refreshSoon', async () => {
    const { answers, repository, store } = setup()
    store.refreshSoon()
    await vi.advanceTimersByTimeAsync(AWAITING_REFRESH_DELAY_MS - 1)
    store.refreshSoon()
    await vi.advanceTimersByTimeAsync(AWAITING_REFRESH_DELAY_MS - 1)
    expect(repository.awaitingAccept).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(repository.awaitingAccept).toHaveBeenCalledTimes(1)
    answers[0].resolve(map())
  })
})

describe('receiving', () => {
  it('ends a reception made elsewhere (list or sheet) the way its own receptions end', async () => {
    const notify = { success: vi.fn(), error: vi.fn() }
    const changed = vi.fn()
    const bump = vi.fn()
    const repository = { awaitingAccept: vi.fn(async () => map(['buyer', '7001'], ['other', '7002'])), accept: vi.fn() }
    const store = createAwaitingConsults({ repository, isOrderService: () => true, notify, changed, bump })
    await store.refresh()
    store.accepted('buyer', '已接待，欢迎语已发给买家')
    store.accepted('')
    expect([...store.state.map]).toEqual([['other', '7002']])
    expect([changed.mock.calls.length, bump.mock.calls.length]).toEqual([2, 2])
    // Without a text of its own, the sheet's.
    expect(notify.success.mock.calls).toEqual([['已接待，欢迎语已发给买家'], ['已接待，欢迎语已发给买家']])
    expect(repository.accept).not.toHaveBeenCalled()
  })

  it('receives a waiting buyer once and leaves others alone', async () => {
    const notify = { success: vi.fn(), error: vi.fn() }
    const changed = vi.fn()
    const bump = vi.fn()
    const repository = { awaitingAccept: vi.fn(async () => map(['buyer', '7001'])), accept: vi.fn(async () => null) }
    const store = createAwaitingConsults({ repository, isOrderService: () => true, notify, changed, bump })
    await store.refresh()
    expect(await store.receive('other')).toBe(false)
    expect(await store.receive('buyer')).toBe(true)
    expect(await store.receive('buyer')).toBe(false)
    expect(repository.accept.mock.calls).toEqual([['7001']])
    expect(notify.success).toHaveBeenCalledWith('已接待，欢迎语已发给对方')
    // The acceptance moves the platform notices' revision once.
    expect([store.awaiting('buyer'), changed.mock.calls.length, bump.mock.calls.length]).toEqual(['', 1, 1])
  })

  it('receives a buyer the map has not heard of by the id the opening chat read, if any', async () => {
    const notify = { success: vi.fn(), error: vi.fn() }
    const repository = { awaitingAccept: vi.fn(async () => map()), accept: vi.fn(async () => null) }
    const store = createAwaitingConsults({ repository, isOrderService: () => true, notify, changed: vi.fn(), bump: vi.fn() })
    await store.refresh()
    expect(await store.receive('buyer', async () => '')).toBe(false)
    expect(await store.receive('buyer', async () => '7001')).toBe(true)
    expect(repository.accept.mock.calls).toEqual([['7001']])
    expect(notify.success).toHaveBeenCalledWith('已接待，欢迎语已发给对方')
  })

  it('sends one request for two openings at once', async () => {
    const answer = deferred()
    const repository = { awaitingAccept: vi.fn(async () => map(['buyer', '7001'])), accept: vi.fn(() => answer.promise) }
    const store = createAwaitingConsults({ repository, isOrderService: () => true, notify: { success: vi.fn() }, changed: vi.fn(), bump: vi.fn() })
    await store.refresh()
    const first = store.receive('buyer')
    const second = store.receive('buyer')
    answer.resolve(null)
    expect([await first, await second]).toEqual([true, false])
    expect(repository.accept).toHaveBeenCalledTimes(1)
  })

  it('waits for the first load when the chat opens before it answered', async () => {
    const load = deferred()
    const repository = { awaitingAccept: vi.fn(() => load.promise), accept: vi.fn(async () => null) }
    const store = createAwaitingConsults({ repository, isOrderService: () => true, notify: { success: vi.fn() }, changed: vi.fn(), bump: vi.fn() })
    void store.refresh()
    const taking = store.receive('buyer')
    load.resolve(map(['buyer', '7001']))
    expect(await taking).toBe(true)
    expect(repository.accept.mock.calls).toEqual([['7001']])
  })

  it.each([
    ['received already (409): quietly dropped', Object.assign(new Error('该咨询已接待'), { code: 409 }), '', 1],
    ['another refusal: its text', Object.assign(new Error('咨询已结束'), { code: 500 }), '咨询已结束', 0],
    ['no answer: the fallback', Object.assign(new Error(''), { code: -1 }), '接待咨询失败', 0],
  ])('a failed reception, %s', async (_, failure, errorText, changes) => {
    const notify = { success: vi.fn(), error: vi.fn() }
    const changed = vi.fn()
    const repository = {
      awaitingAccept: vi.fn(async () => map(['buyer', '7001'])),
      accept: vi.fn(async () => {
        throw failure
      }),
    }
    const bump = vi.fn()
    const store = createAwaitingConsults({ repository, isOrderService: () => true, notify, changed, bump })
    await store.refresh()
    expect(await store.receive('buyer')).toBe(false)
    expect(bump).not.toHaveBeenCalled()
    expect(notify.error.mock.calls.map(([text]) => text)).toEqual(errorText ? [errorText] : [])
    expect(notify.success).not.toHaveBeenCalled()
    expect(changed).toHaveBeenCalledTimes(changes)
    // The list is asked again either way.
    await vi.waitFor(() => expect(repository.awaitingAccept).toHaveBeenCalledTimes(2))
  })
})
