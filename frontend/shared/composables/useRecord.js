/*
 * One record a view loads (a detail, a status, a short whole list), the same for every view:
 *   - only the newest load's answer applies; load() and refresh() resolve true when theirs
 *     did, false when a newer load replaced it or it failed;
 *   - a failure keeps what is shown and is kept in `failure` (the error itself, so that a
 *     refusal can be told apart) and, with a `fallback`, as text in `error`;
 *   - refresh() is the quiet load (a refresh nobody asked for): it leaves `loading` alone,
 *     and while a record shows its failure leaves `failure` as it was;
 *   - drop() is for another subject: the initial value shown, nothing on its way.
 * fetch(...args) resolves to the record; load(...args) and refresh(...args) pass their
 * arguments on.
 */
import { computed, shallowRef } from 'vue'
import { errorMessage } from '../../api/envelope.js'

export function useRecord(fetch, { initial = null, fallback = '加载失败' } = {}) {
  if (typeof fetch !== 'function') throw new TypeError('useRecord: fetch must be a function')
  const data = shallowRef(initial)
  const loading = shallowRef(false)
  const failure = shallowRef(null)
  const error = computed(() => (failure.value ? errorMessage(failure.value, fallback) : ''))
  // An answer applied since the start or the last drop.
  const loaded = shallowRef(false)
  let generation = 0

  async function run(quiet, args) {
    const mine = ++generation
    if (!quiet) {
      loading.value = true
      failure.value = null
    }
    try {
      const found = await fetch(...args)
      if (mine !== generation) return false
      data.value = found
      failure.value = null
      loaded.value = true
      return true
    } catch (caught) {
      if (mine !== generation) return false
      if (!quiet || !loaded.value) failure.value = caught
      return false
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  function drop() {
    generation += 1
    loaded.value = false
    data.value = initial
    loading.value = false
    failure.value = null
  }

  return { data, loading, loaded, failure, error, load: (...args) => run(false, args), refresh: (...args) => run(true, args), drop }
}
