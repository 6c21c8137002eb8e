// @vitest-environment node
// The service's push order: pushes applied by their number, each once; one that came
// ahead of a gap waits for the hold, then the gap is fetched and given up if the
// service has nothing for it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { GAP_HOLD_MS, createPushSequence } from '../pushSequence.js'

const frame = (seq) => ({ event: 'MESSAGE_RECEIVED', data: [{ ID: `m${seq}` }], seq })

// A sequence already at 10, with what it applied and what it asked the service for.
function setup(service = () => ({ frames: [], seq: 10 })) {
  const applied = []
  const asked = []
  const sequence = createPushSequence({
    apply: (f) => applied.push(f.seq ?? f.event),
    fetchMissed: vi.fn(async (after) => {
      asked.push(after)
      return service(after)
    }),
  })
  sequence.reset(10)
  return { sequence, applied, asked }
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('push sequence', () => {
  it.each([
    // pushes as they come (a number, or 'live' for one without), what the service holds,
    // what is applied after the hold, and whether the service was asked.
    ['in order', [11, 12, 13], [], [11, 12, 13], []],
    ['+2 then +1 within the hold: both, in order', [12, 11], [], [11, 12], []],
    ['a duplicate, before and after its turn: once', [11, 11, 13, 13, 12, 12], [], [11, 12, 13], []],
    ['already applied: dropped', [9, 10, 11], [], [11], []],
    ['+1 never comes: fetched, then in order', [12, 13], [11, 12], [11, 12, 13], [10]],
    ['+1 gone at the service too: given up, the rest in order', [13, 12], [], [12, 13], [10]],
    ['live pushes pass at once', [12, 'live', 11], [], ['TYPING', 11, 12], []],
  ])('%s', async (_, pushes, serviceHolds, expected, expectedAsks) => {
    const { sequence, applied, asked } = setup(() => ({ frames: serviceHolds.map(frame), seq: 13 }))
    for (const seq of pushes) sequence.push(seq === 'live' ? { event: 'TYPING' } : frame(seq))
    await vi.advanceTimersByTimeAsync(GAP_HOLD_MS)
    expect(applied).toEqual(expected)
    expect(asked).toEqual(expectedAsks)
  })

  it('waits the hold before asking, and a gap filled meanwhile asks nothing', async () => {
    const { sequence, applied, asked } = setup()
    sequence.push(frame(12))
    await vi.advanceTimersByTimeAsync(GAP_HOLD_MS - 1)
    expect([applied, asked]).toEqual([[], []])
    sequence.push(frame(11))
    await vi.advanceTimersByTimeAsync(GAP_HOLD_MS * 5)
    expect([applied, asked]).toEqual([[11, 12], []])
  })

  it('asks again after a failed fetch, and a catch-up that came meanwhile settles it', async () => {
    let failing = true
    const { sequence, applied, asked } = setup(() => {
      if (failing) throw new Error('与聊天服务的连接已断开')
      return { frames: [], seq: 12 }
    })
    sequence.push(frame(12))
    await vi.advanceTimersByTimeAsync(GAP_HOLD_MS)
    expect([applied, asked]).toEqual([[], [10]])
    // A reconnect's catch-up gives the missing push; the held one follows it.
    failing = false
    expect(sequence.take(frame(11))).toBe(true)
    expect(sequence.take(frame(11))).toBe(false)
    sequence.release()
    expect(applied).toEqual([12])
    await vi.advanceTimersByTimeAsync(GAP_HOLD_MS * 5)
    expect(asked).toEqual([10])
  })

  it('goes on from the service number after a resync, keeping what came after it', async () => {
    const { sequence, applied } = setup(() => ({ frames: [], seq: 20, resync: true }))
    sequence.push(frame(21))
    sequence.push(frame(15))
    await vi.advanceTimersByTimeAsync(GAP_HOLD_MS)
    expect(applied).toEqual([21])
    expect(sequence.position).toBe(21)
  })

  it('applies a large fetched gap across tasks; pushes arriving meanwhile keep their order and wait for a gap of their own', async () => {
    const applied = []
    const tasks = []
    let clock = 0
    const sequence = createPushSequence({
      apply: (f) => applied.push(f.seq),
      fetchMissed: async (after) =>
        after === 10 ? { frames: Array.from({ length: 590 }, (_, i) => frame(11 + i)), seq: 601 } : { frames: [frame(603)], seq: 604 },
      // Each reading of the clock costs a millisecond, so slices end by time.
      now: () => (clock += 1),
      nextTask: () => {
        tasks.push(applied.length)
        // While the gap is applied: the next live push, one past a new gap, and a repeat.
        if (tasks.length === 2) [602, 604, 300].forEach((seq) => sequence.push(frame(seq)))
        return new Promise((resolve) => setTimeout(resolve, 0))
      },
    })
    sequence.reset(10)
    sequence.push(frame(601))
    await vi.advanceTimersByTimeAsync(GAP_HOLD_MS + 100)
    expect(tasks.length).toBeGreaterThan(10)
    // 603 may still be on its way: 604 waits for it rather than being let through.
    expect(applied).toEqual(Array.from({ length: 592 }, (_, i) => 11 + i))
    await vi.advanceTimersByTimeAsync(GAP_HOLD_MS)
    expect(applied.slice(-2)).toEqual([603, 604])
    expect(new Set(applied).size).toBe(applied.length)
  })

  it('forgets what it held when cleared, and asks nothing after', async () => {
    const { sequence, applied, asked } = setup()
    sequence.push(frame(12))
    sequence.clear()
    await vi.advanceTimersByTimeAsync(GAP_HOLD_MS * 2)
    expect([applied, asked, sequence.position]).toEqual([[], [], null])
  })
})
