// @vitest-environment node
// The reward queue and each reward's clock.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { clearRewardQueue, createRewardTimers, currentReward, finishReward, playReward, queuedRewardCount, rewardStageSize } from '../rewardQueue.js'

vi.mock('../../../app/runtimeConfig.js', async (importOriginal) => ({ ...(await importOriginal()), AppConfig: { baseUrls: ['https://api.quillo.test'] } }))

const names = () => [currentReward.value?.visual.name ?? null, queuedRewardCount()]

afterEach(() => clearRewardQueue())

describe('reward queue', () => {
  it('plays the first of five gifts, drops the second and keeps the last three waiting', () => {
    for (const name of ['一', '二', '三', '四', '五']) playReward({ name })
    expect(names()).toEqual(['一', 3])
    const played = []
    while (currentReward.value) {
      played.push(currentReward.value.visual.name)
      finishReward(currentReward.value.id)
    }
    expect(played).toEqual(['一', '三', '四', '五'])
  })

  it('ends only the current reward, counts ids from one, and clears', () => {
    playReward({ name: '一' })
    playReward({ name: '二' })
    const first = currentReward.value.id
    finishReward(first + 1)
    expect(currentReward.value.visual.name).toBe('一')
    finishReward(first)
    expect(currentReward.value).toMatchObject({ id: first + 1, visual: { name: '二' } })
    playReward({ name: '三' })
    clearRewardQueue()
    expect(names()).toEqual([null, 0])
    playReward({ name: '  ' })
    expect(currentReward.value).toBeNull()
  })
})

describe('reward clock', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  function run(visual) {
    const log = []
    const timers = createRewardTimers(visual, { finish: () => log.push(['finish', Date.now()]), showPicture: () => log.push(['picture', Date.now()]) })
    return { timers, log, start: Date.now() }
  }
  const movie = { name: '火箭', svgaUrl: 'https://api.quillo.test/a.svga', imageUrl: 'https://api.quillo.test/a.png' }

  it('ends a movie of 60 frames at 20 fps after 3000 + 1500 ms', () => {
    const { timers, log, start } = run(movie)
    vi.advanceTimersByTime(100)
    timers.loaded((60 / 20) * 1000)
    vi.advanceTimersByTime(4499)
    expect(log).toEqual([])
    vi.advanceTimersByTime(1)
    expect(log).toEqual([['finish', start + 100 + 4500]])
    vi.advanceTimersByTime(10000)
    expect(log).toHaveLength(1)
  })

  it.each([
    ['the player reports its end first', (t) => (t.loaded(3000), vi.advanceTimersByTime(2000), t.finished()), [['finish', 2000]]],
    ['a movie without duration', (t) => (t.loaded(0), vi.advanceTimersByTime(10000)), [['finish', 7500]]],
    [
      'a movie that fails',
      (t) => (vi.advanceTimersByTime(500), t.failed(), vi.advanceTimersByTime(5000)),
      [
        ['picture', 500],
        ['finish', 2300],
      ],
    ],
    [
      'a movie that never loads',
      () => vi.advanceTimersByTime(20000),
      [
        ['picture', 6000],
        ['finish', 7800],
      ],
    ],
    [
      'a late load after the picture took over',
      (t) => (vi.advanceTimersByTime(6000), t.loaded(100000), t.finished(), vi.advanceTimersByTime(5000)),
      [
        ['picture', 6000],
        ['finish', 7800],
      ],
    ],
  ])('%s', (label, act, expected) => {
    const { timers, log, start } = run(movie)
    act(timers)
    expect(log.map(([what, at]) => [what, at - start])).toEqual(expected)
  })

  it('shows a picture, or the gift icon without one, for 1800 ms', () => {
    for (const visual of [{ name: '玫瑰', imageUrl: 'https://api.quillo.test/r.png' }, { name: '玫瑰' }]) {
      const { timers, log, start } = run(visual)
      expect(timers.mode).toBe('picture')
      vi.advanceTimersByTime(1799)
      expect(log).toEqual([])
      vi.advanceTimersByTime(1)
      expect(log).toEqual([['finish', start + 1800]])
      vi.advanceTimersByTime(5000)
    }
  })

  it('stops without ending', () => {
    const { timers, log } = run(movie)
    timers.stop()
    vi.advanceTimersByTime(60000)
    expect(log).toEqual([])
  })
})

describe('reward stage', () => {
  it.each([
    [1280, 800, 1, { width: 496, height: 496 }],
    [1280, 2000, 1, { width: 720, height: 720 }],
    [500, 2000, 2, { width: 500, height: 250 }],
    [1280, 800, 0.5, { width: 248, height: 496 }],
    [1280, 2000, 0, { width: 720, height: 720 }],
  ])('window %i×%i at aspect %f', (w, h, a, size) => expect(rewardStageSize(w, h, a)).toEqual(size))
})
