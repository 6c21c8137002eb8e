// One record a sheet loads: what it shows (possibly handed in to show at once), whether
// a load runs, and the failure text while nothing could be shown. Answers of a load that
// a newer one replaced are dropped.
import { shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'

export function useLoaded(load, { initial = null, fallback = '加载失败' } = {}) {
  const data = shallowRef(initial)
  const loading = shallowRef(false)
  const error = shallowRef('')
  let generation = 0

  async function reload() {
    const mine = ++generation
    loading.value = true
    error.value = ''
    try {
      const found = await load()
      if (mine === generation) data.value = found
    } catch (failure) {
      if (mine === generation) error.value = errorMessage(failure, fallback)
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  return { data, loading, error, reload }
}
