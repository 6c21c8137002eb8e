// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createStarShowWheel } from '../starShowWheel.js'

// A 640-pixel stage with the current item in the middle of three unless told.
function wheelOn({ next = true, previous = true } = {}) {
  const moves = []
  const drag = { offset: 0, sprang: 0 }
  const wheel = createStarShowWheel({
    now: () => Date.now(),
    height: () => 640,
    hasNext: () => next,
    hasPrevious: () => previous,
    offset: () => drag.offset,
    setOffset: (px) => (drag.offset = px),
    navigate: (direction) => {
      moves.push(direction)
      drag.offset = 0
      return true
    },
    springBack: () => {
      drag.sprang += 1
      drag.offset = 0
    },
  })
  return { wheel, moves, drag, scroll: (deltaY, deltaMode = 0) => wheel.onWheel({ deltaY, deltaMode }) }
}

describe('star show wheel on a 640-pixel stage', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it.each([
    ['30 px springs back', 30, [], [], 1],
    ['50 px moves after the quiet', 50, [], [1], 0],
    ['95 px moves at once', 95, [1], [1], 0],
    ['-50 px moves up after the quiet', -50, [], [-1], 0],
    ['3 lines (48 px) move after the quiet', 3, [], [1], 0, 1],
  ])('%s', (_, delta, atOnce, afterQuiet, springs, mode = 0) => {
    const { scroll, moves, drag } = wheelOn()
    scroll(delta, mode)
    expect(moves).toEqual(atOnce)
    vi.advanceTimersByTime(139)
    expect(moves).toEqual(atOnce)
    vi.advanceTimersByTime(1)
    expect(moves).toEqual(afterQuiet)
    expect(drag.sprang).toBe(springs)
  })

  // The previous move's slide still in flight (the drag shown is positive, easing to 0): a
  // flick down moves on by its own distance wherever the slide stands.
  it.each([
    ['a long flick early in the slide moves at once', 400, 120, [1], [1]],
    ['a long flick late in the slide moves at once', 150, 120, [1], [1]],
    ['a short flick late in the slide moves after the quiet', 120, 60, [], [1]],
    ['a touch springs back from where the slide stands', 200, 20, [], []],
  ])('%s', (_, inFlight, delta, atOnce, afterQuiet) => {
    const { scroll, moves, drag } = wheelOn()
    drag.offset = inFlight
    scroll(delta)
    expect(moves).toEqual(atOnce)
    if (!atOnce.length) expect(drag.offset).toBe(inFlight - delta)
    vi.advanceTimersByTime(140)
    expect(moves).toEqual(afterQuiet)
    expect(drag.offset).toBe(0)
  })

  it('resists at the last item: at most 72 px, then springs back', () => {
    const { scroll, moves, drag } = wheelOn({ next: false })
    scroll(100)
    expect(drag.offset).toBe(-30)
    for (let i = 0; i < 5; i++) scroll(200)
    expect(drag.offset).toBe(-72)
    vi.advanceTimersByTime(140)
    expect(moves).toEqual([])
    expect(drag.sprang).toBe(1)
  })

  it('ignores the rest of a flick after a move until the wheel rests or 900 ms pass', () => {
    const { scroll, moves } = wheelOn()
    scroll(120)
    for (let i = 0; i < 8; i++) {
      vi.advanceTimersByTime(100)
      scroll(120)
    }
    expect(moves).toEqual([1])
    vi.advanceTimersByTime(140)
    scroll(120)
    expect(moves).toEqual([1, 1])
    // A steady stream is taken again from the first event 900 ms after the move.
    for (let i = 0; i < 9; i++) {
      vi.advanceTimersByTime(100)
      scroll(120)
    }
    expect(moves).toEqual([1, 1, 1])
  })
})
