/*
 * Module-level state that belongs to the signed-in account, built the same way for
 * every area:
 *   - bound to the chat user id: another account (or none) sees the initial value;
 *   - one request in flight per account: loads asked for meanwhile share it;
 *   - fresh for `maxAgeMs` after a success: a load within that time sends nothing
 *     unless forced;
 *   - an answer is applied only while the account that asked for it is still bound;
 *   - a failure keeps the last value, is kept in `error` and rejects the load.
 * `initial(chatUserId)` is the value of an account before its first answer ("" when none
 * is signed in), so a store may start from that account's cached copy.
 *
 *   const wallet = defineAccountStore({ load: (chatUserId) => walletRepository.get(), maxAgeMs: 30_000 })
 *   wallet.value, wallet.loading, wallet.error; await wallet.refresh({ force })
 *   wallet.bind() (take the signed-in account without loading), wallet.reset() (forget
 *   everything, answers in flight included), wallet.update((value) => next) (a local change)
 */
import { computed, shallowReactive } from 'vue'
// The bound account follows the chat user id only over the reactive copy.
import '../app/reactiveStorage.js'
import { StorageKeys, storage } from '../app/storage.js'

const boundChatUserId = () => (storage.get(StorageKeys.imUserId) ?? '').trim()

export function defineAccountStore({ load, initial = () => null, maxAgeMs = 0, accountId = boundChatUserId, now = () => Date.now() }) {
  if (typeof load !== 'function') throw new TypeError('defineAccountStore: load must be a function')
  const state = shallowReactive({ account: '', value: initial(''), loadedAt: null, error: null, loadingFor: null })
  let inFlight = null

  const current = () => state.account !== '' && state.account === accountId()

  function bindTo(account) {
    if (state.account === account) return
    Object.assign(state, { account, value: initial(account), loadedAt: null, error: null })
  }

  function bind() {
    const account = accountId()
    if (account) bindTo(account)
    return account
  }

  function reset() {
    inFlight = null
    Object.assign(state, { account: '', value: initial(''), loadedAt: null, error: null, loadingFor: null })
  }

  // Applied to the bound account's value only; answers the value then current.
  function update(change) {
    if (current()) state.value = change(state.value)
    return value.value
  }

  function refresh({ force = false } = {}) {
    const account = accountId()
    if (!account) return Promise.resolve(initial(''))
    bindTo(account)
    if (inFlight?.account === account) return inFlight.promise
    if (!force && state.loadedAt !== null && now() - state.loadedAt < maxAgeMs) return Promise.resolve(state.value)
    const settle = (apply) => {
      if (inFlight?.promise === promise) inFlight = null
      if (state.loadingFor === account) state.loadingFor = null
      if (state.account === account && accountId() === account) apply()
    }
    const promise = Promise.resolve()
      .then(() => load(account))
      .then(
        (value) => {
          settle(() => Object.assign(state, { value, loadedAt: now(), error: null }))
          return value
        },
        (error) => {
          settle(() => (state.error = error))
          throw error
        },
      )
    inFlight = { account, promise }
    state.loadingFor = account
    return promise
  }

  const value = computed(() => (current() ? state.value : initial(accountId())))
  const error = computed(() => (current() ? state.error : null))
  const loading = computed(() => state.loadingFor !== null && state.loadingFor === accountId())

  return {
    get value() {
      return value.value
    },
    get error() {
      return error.value
    },
    get loading() {
      return loading.value
    },
    refresh,
    bind,
    reset,
    update,
  }
}
