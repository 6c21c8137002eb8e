// The youth-mode service on a pinned clock and hand-run timers: when it refreshes, what
// its heartbeats report, what hiding the page sends, and which answers it drops.
import { describe, expect, it, vi } from 'vitest'
import { DEFAULT_YOUTH_STATUS, LockReason } from '../youthRepository.js'
import { createYouthModeService, subscribeYouthModeStatus } from '../youthModeService.js'

const status = (values = {}) => ({ ...DEFAULT_YOUTH_STATUS, enabled: true, remainingSeconds: 500, ...values })

function deferred() {
  let resolve
  let reject
  const promise = new Promise((yes, no) => {
    resolve = yes
    reject = no
  })
  return { promise, resolve, reject }
}

// A page over a fake clock, timers run by hand, a page document and a memory store.
function harness({ answer = status(), visible = true, im = 'u_1' } = {}) {
  const clock = { ms: Date.parse('2026-03-05T10:00:00+08:00') }
  const timers = []
  const doc = new EventTarget()
  doc.visibilityState = visible ? 'visible' : 'hidden'
  const values = new Map([['im_user_id', im]])
  const store = { get: (key) => values.get(key) ?? null, set: (key, value) => values.set(key, String(value)) }
  const repository = {
    status: vi.fn(async () => answer),
    heartbeat: vi.fn(async () => answer),
    enable: vi.fn(async () => answer),
    unlock: vi.fn(async () => answer),
  }
  const broadcast = vi.fn()
  const service = createYouthModeService({
    repository,
    store,
    doc,
    now: () => clock.ms,
    setTimer: (step, ms) => {
      const timer = { step, ms, cleared: false }
      timers.push(timer)
      return timer
    },
    clearTimer: (timer) => (timer.cleared = true),
    broadcast,
  })
  const pending = () => timers.filter((timer) => !timer.cleared && !timer.fired)
  return {
    service,
    repository,
    broadcast,
    values,
    clock,
    pending,
    setAnswer: (next) => (answer = next),
    // Moves the clock by `seconds` and fires the one pending timer, as the system would.
    async fire(seconds = pending()[0].ms / 1000) {
      const [timer] = pending()
      expect(timer).toBeDefined()
      clock.ms += seconds * 1000
      timer.fired = true
      await timer.step()
    },
    async setVisible(on) {
      doc.visibilityState = on ? 'visible' : 'hidden'
      doc.dispatchEvent(new Event('visibilitychange'))
      await Promise.resolve()
    },
  }
}

describe('youth mode service: counting and refreshing', () => {
  it.each([
    ['500 s left: a minute, then the minute counted', 500, 60_000, 60],
    ['10 s left: just past the end of the budget', 10, 11_000, 11],
    ['0 s left (not yet locked): one second past', 0, 2_000, 2],
  ])('%s', async (_, remainingSeconds, delay, beat) => {
    const page = harness({ answer: status({ remainingSeconds }) })
    await page.service.start()
    expect(page.pending().map((timer) => timer.ms)).toEqual([delay])
    await page.fire()
    expect(page.repository.heartbeat.mock.calls).toEqual([[beat]])
  })

  it('reports at most 90 seconds when the timer came late, then counts from the refresh', async () => {
    const page = harness()
    await page.service.start()
    await page.fire(300)
    await page.fire(60)
    expect(page.repository.heartbeat.mock.calls).toEqual([[90], [60]])
  })

  it('sends the seconds counted so far when the page hides, stops, and starts anew when shown', async () => {
    const page = harness()
    await page.service.start()
    page.clock.ms += 25_000
    await page.setVisible(false)
    expect(page.repository.heartbeat.mock.calls).toEqual([[25]])
    await Promise.resolve()
    expect(page.pending()).toEqual([])

    page.clock.ms += 600_000
    await page.setVisible(true)
    await vi.waitFor(() => expect(page.pending()).toHaveLength(1))
    expect(page.repository.status).toHaveBeenCalledTimes(2)
    // The hidden ten minutes are not counted.
    await page.fire(60)
    expect(page.repository.heartbeat.mock.calls.at(-1)).toEqual([60])
  })

  it('counts nothing while locked yet refreshes every minute, so an unlock shows within one', async () => {
    const page = harness({ answer: status({ lockReason: LockReason.curfew, remainingSeconds: 0 }) })
    await page.service.start()
    expect([page.service.locked.value, page.pending()[0].ms]).toEqual([true, 60_000])
    await page.fire()
    await page.fire()
    expect([page.repository.heartbeat.mock.calls.length, page.repository.status.mock.calls.length]).toEqual([0, 3])

    page.setAnswer(status())
    await page.fire()
    expect(page.service.locked.value).toBe(false)
    await page.fire()
    expect(page.repository.heartbeat.mock.calls).toEqual([[60]])
  })

  it('schedules nothing while youth mode is off, and a failed refresh only reschedules', async () => {
    const page = harness({ answer: status({ enabled: false }) })
    await page.service.start()
    expect(page.pending()).toEqual([])

    page.setAnswer(status())
    await page.service.load()
    page.repository.heartbeat.mockRejectedValueOnce(new Error('offline'))
    await page.fire()
    expect([page.pending().length, page.service.status.value.enabled]).toEqual([1, true])
  })
})

describe('youth mode service: answers and reset', () => {
  it('drops an answer that arrives after a reset, and restores the defaults', async () => {
    const page = harness()
    const late = deferred()
    page.repository.status.mockReturnValueOnce(late.promise)
    const starting = page.service.start()
    page.service.reset()
    late.resolve(status({ usedSeconds: 1200 }))
    await starting
    expect([page.service.loaded.value, page.service.status.value, page.pending()]).toEqual([false, DEFAULT_YOUTH_STATUS, []])
    expect(page.broadcast).not.toHaveBeenCalled()

    // A heartbeat in flight across a reset is dropped too.
    await page.service.start()
    const beat = deferred()
    page.repository.heartbeat.mockReturnValueOnce(beat.promise)
    const firing = page.fire()
    page.service.reset()
    beat.resolve(status({ lockReason: LockReason.dailyLimit }))
    await firing
    expect([page.service.locked.value, page.pending()]).toEqual([false, []])
  })

  it('broadcasts only a change of enabled', async () => {
    const page = harness({ answer: status({ enabled: false }) })
    await page.service.start()
    await page.service.load()
    page.setAnswer(status())
    await page.service.enable('2468', '2468')
    await page.service.load()
    expect(page.broadcast.mock.calls).toEqual([[{ enabled: false }], [{ enabled: true }]])
  })

  it('shows the daily invitation once per local day and chat user; the forced notice once', async () => {
    const page = harness({ answer: status({ enabled: false, promptEnabled: true }) })
    expect(page.service.shouldShowDailyPrompt()).toBe(false) // not loaded yet
    await page.service.start()
    expect(page.service.shouldShowDailyPrompt()).toBe(true)
    page.service.markDailyPromptShown()
    expect([page.service.shouldShowDailyPrompt(), page.values.get('minor_mode_prompt_day_v1::u_1')]).toEqual([false, '2026-03-05'])
    page.values.set('im_user_id', 'u_2')
    expect(page.service.shouldShowDailyPrompt()).toBe(true)
    page.values.set('im_user_id', 'u_1')
    page.clock.ms += 24 * 3600_000
    expect(page.service.shouldShowDailyPrompt()).toBe(true)

    page.setAnswer(status({ forced: true }))
    await page.service.load()
    expect(page.service.shouldShowForcedNotice()).toBe(true)
    page.service.markForcedNoticeShown()
    expect(page.service.shouldShowForcedNotice()).toBe(false)
  })
})

describe('subscribeYouthModeStatus', () => {
  it('passes the loaded value, then each broadcast (true only when exactly true), until unsubscribed', async () => {
    let handler
    const stop = vi.fn()
    const seen = []
    const unsubscribe = subscribeYouthModeStatus((enabled) => seen.push(enabled), {
      repository: { status: async () => status() },
      listenBus: async (event, fn) => {
        expect(event).toBe('zq:minor-mode-status')
        handler = fn
        return stop
      },
    })
    await vi.waitFor(() => expect(seen).toEqual([true]))
    handler({ payload: { enabled: 'true' } })
    handler({ payload: { enabled: true } })
    unsubscribe()
    handler({ payload: { enabled: false } })
    expect([seen, stop.mock.calls.length]).toEqual([[true, false, true], 1])
  })
})
