// The ranking list's data and motion: the newest request wins, a failure keeps the last
// rows; each load that brings three rows or more plays the podium once.
import { computed, ref } from 'vue'
import { useRecord } from '../../../shared/composables/useRecord.js'
import { PODIUM_GROW_MS, PODIUM_STAGGER_MS, countUpText, easeOutCubic, rankLayout } from '../rankRules.js'
import { prefersReducedMotion } from '../../../app/ui/motion.js'
import { useTimeline } from './motion.js'

export function useProviderRankList({ repository, limit, reducedMotion = prefersReducedMotion, timeline } = {}) {
  const ranking = useRecord((metric, period) => repository.rank({ metric, period, limit }), { initial: [] })
  const rows = computed(() => (Array.isArray(ranking.data.value) ? ranking.data.value : []))
  const loading = ranking.loading
  const error = computed(() => (ranking.failure.value ? ranking.failure.value.message || '获取大神榜单失败' : ''))
  const reduced = ref(reducedMotion())
  const clock = timeline ?? useTimeline({ durationMs: PODIUM_GROW_MS + 2 * PODIUM_STAGGER_MS, reducedMotion: () => reduced.value })

  async function load(metric, period) {
    if (!(await ranking.load(metric, period))) return
    reduced.value = reducedMotion()
    clock.start()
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
