import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { RANK_HOVER_CLOSE_MS, RANK_HOVER_OPEN_MS, useRankHover } from '../composables/useRankHover.js'
import { useProviderRankList } from '../composables/useProviderRankList.js'

const rows = (n) => Array.from({ length: n }, (_, i) => ({ rank: i + 1, publicUserId: `p${i + 1}`, displayName: `P${i + 1}`, valueText: `${(n - i) * 10}` }))
const deferred = () => {
  let resolve
  let reject
  const promise = new Promise((res, rej) => ((resolve = res), (reject = rej)))
  return { promise, resolve, reject }
}
const clock = (at = 0) => ({ elapsed: ref(at), start: vi.fn() })

describe('the ranking list', () => {
  it('applies only the newest answer', async () => {
    const first = deferred()
    const second = deferred()
    const repository = { rank: vi.fn().mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise) }
    const list = useProviderRankList({ repository, limit: 50, reducedMotion: () => false, timeline: clock(10_000) })
    const a = list.load('orders', 'day')
    const b = list.load('rating', 'week')
    second.resolve(rows(1))
    first.resolve(rows(5))
    await Promise.all([a, b])
    expect(list.rows.value).toHaveLength(1)
    expect(repository.rank).toHaveBeenLastCalledWith({ metric: 'rating', period: 'week', limit: 50 })
  })

  it('keeps the rows when a reload fails', async () => {
    const repository = { rank: vi.fn().mockResolvedValueOnce(rows(4)).mockRejectedValueOnce(new Error('获取大神榜单失败')) }
    const list = useProviderRankList({ repository, limit: 5, reducedMotion: () => false, timeline: clock(10_000) })
    await list.load('orders', 'day')
    await list.load('orders', 'week')
    expect(list.rows.value).toHaveLength(4)
    expect(list.error.value).toBe('获取大神榜单失败')
  })

  it.each([
    [2, false, 0, 2],
    [3, true, 3, 0],
    [4, false, 3, 1],
    [4, true, 3, 1],
  ])('%i rows with reduced motion %s: %i on the podium, %i listed', async (count, reduced, onPodium, listed) => {
    const timeline = clock(10_000)
    const list = useProviderRankList({ repository: { rank: async () => rows(count) }, limit: 50, reducedMotion: () => reduced, timeline })
    await list.load('orders', 'day')
    expect(list.podium.value).toHaveLength(onPodium)
    expect(list.listed.value).toHaveLength(listed)
    expect(list.animated.value).toBe(!reduced)
    // Reduced motion keeps the podium, standing at its full height from the start.
    if (reduced) expect(list.podium.value.map((place) => place.progress)).toEqual(Array(onPodium).fill(1))
  })

  it('grows and counts each place with its own staggered progress', async () => {
    const timeline = clock(0)
    const list = useProviderRankList({ repository: { rank: async () => rows(3) }, limit: 50, reducedMotion: () => false, timeline })
    await list.load('orders', 'day')
    expect(timeline.start).toHaveBeenCalledOnce()
    expect(list.podium.value.map((place) => place.valueText)).toEqual(['0', '0', '0'])
    timeline.elapsed.value = 110 + 310
    // Standing order: second, first, third; the first started 110 ms before the second.
    const [second, first, third] = list.podium.value
    expect(first.progress).toBeGreaterThan(second.progress)
    expect(second.progress).toBeGreaterThan(third.progress)
    expect(second.progress).toBeCloseTo(0.875)
    timeline.elapsed.value = 620 + 220
    expect(list.podium.value.map((place) => place.valueText)).toEqual(['20', '30', '10'])
  })
})

describe('the ranking hover card', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('opens after the pointer rests and closes after it leaves', () => {
    const hover = useRankHover()
    hover.pointerEnter()
    vi.advanceTimersByTime(RANK_HOVER_OPEN_MS - 1)
    expect(hover.open.value).toBe(false)
    vi.advanceTimersByTime(1)
    expect(hover.open.value).toBe(true)
    hover.pointerLeave()
    vi.advanceTimersByTime(RANK_HOVER_CLOSE_MS - 1)
    expect(hover.open.value).toBe(true)
    hover.pointerEnter()
    vi.advanceTimersByTime(RANK_HOVER_CLOSE_MS)
    expect(hover.open.value).toBe(true)
  })

  it('a pass of the pointer shorter than the delay opens nothing', () => {
    const hover = useRankHover()
    hover.pointerEnter()
    vi.advanceTimersByTime(60)
    hover.pointerLeave()
    vi.advanceTimersByTime(1000)
    expect(hover.open.value).toBe(false)
  })

  it('opens at once on focus and closes when the focus leaves the card', () => {
    const hover = useRankHover()
    const root = document.createElement('div')
    const inside = root.appendChild(document.createElement('button'))
    hover.focusIn()
    expect(hover.open.value).toBe(true)
    hover.focusOut({ relatedTarget: inside }, root)
    expect(hover.open.value).toBe(true)
    hover.focusOut({ relatedTarget: document.body }, root)
    expect(hover.open.value).toBe(false)
  })
})
