// The ranking list's data and motion: the newest request wins, a failure keeps the last
// rows; each load that brings three rows or more plays the podium once.
import { computed, ref, shallowRef } from 'vue'
import { PODIUM_GROW_MS, PODIUM_STAGGER_MS, countUpText, easeOutCubic, rankLayout } from '../rankRules.js'
import { prefersReducedMotion, useTimeline } from './motion.js'

export function useProviderRankList({ repository, limit, reducedMotion = prefersReducedMotion, timeline } = {}) {
  const rows = shallowRef([])
  const loading = ref(false)
  const error = ref('')
  const reduced = ref(reducedMotion())
  const clock = timeline ?? useTimeline({ durationMs: PODIUM_GROW_MS + 2 * PODIUM_STAGGER_MS, reducedMotion: () => reduced.value })
  let generation = 0

  async function load(metric, period) {
    const mine = ++generation
    loading.value = true
    error.value = ''
    try {
      const answer = await repository.rank({ metric, period, limit })
      if (mine !== generation) return
      rows.value = Array.isArray(answer) ? answer : []
      reduced.value = reducedMotion()
      clock.start()
    } catch (failure) {
      if (mine !== generation) return
      error.value = failure?.message || '获取大神榜单失败'
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  const layout = computed(() => rankLayout(rows.value))
  // Each podium place grows and counts with its own progress, the first place first.
  const progressOf = (index) => easeOutCubic((clock.elapsed.value - index * PODIUM_STAGGER_MS) / PODIUM_GROW_MS)
  const podium = computed(() =>
    layout.value.podium.map((place) => {
      const progress = progressOf(place.index)
      return { ...place, progress, valueText: countUpText(place.row.valueText, progress) }
    }),
  )
  const listed = computed(() => layout.value.listed)
  const animated = computed(() => !reduced.value)

  return { rows, loading, error, podium, listed, animated, load }
}
