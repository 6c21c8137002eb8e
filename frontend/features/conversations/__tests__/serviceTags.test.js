// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createServiceTagLoader } from '../stores/serviceTags.js'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('the service tag loader', () => {
  it('collects ids for 30 ms, asks in chunks of 200 one after the other, never twice', async () => {
    let active = 0
    let most = 0
    const repository = {
      serviceTags: vi.fn(async (ids) => {
        most = Math.max(most, ++active)
        await new Promise((resolve) => setTimeout(resolve, 10))
        active -= 1
        return new Map(ids.filter((id) => id.endsWith('7')).map((id) => [id, ['COMPANION']]))
      }),
    }
    const loader = createServiceTagLoader({ repository })
    const ids = Array.from({ length: 450 }, (_, i) => `u${i}`)
    loader.ensureLoaded(ids.slice(0, 300))
    loader.ensureLoaded([...ids.slice(250), '', null, 'u1'])
    await vi.advanceTimersByTimeAsync(29)
    expect(repository.serviceTags).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(100)
    await loader.settled()
    expect(repository.serviceTags.mock.calls.map(([chunk]) => chunk.length)).toEqual([200, 200, 50])
    expect(most).toBe(1)
    expect(loader.serviceTypesFor('u7')).toEqual(['COMPANION'])
    expect(loader.serviceTypesFor('u8')).toEqual([])
    loader.ensureLoaded(['u7', 'u8'])
    await vi.advanceTimersByTimeAsync(100)
    expect(repository.serviceTags).toHaveBeenCalledTimes(3)
  })

  it('releases ids of a failed chunk so a later request asks again; clear forgets everything', async () => {
    const repository = {
      serviceTags: vi
        .fn()
        .mockRejectedValueOnce(new Error('down'))
        .mockResolvedValue(new Map([['a', ['COACHING']]])),
    }
    const loader = createServiceTagLoader({ repository })
    loader.ensureLoaded(['a'])
    await vi.advanceTimersByTimeAsync(30)
    await loader.settled()
    expect(loader.serviceTypesFor('a')).toBeUndefined()
    loader.ensureLoaded(['a'])
    await vi.advanceTimersByTimeAsync(30)
    await loader.settled()
    expect(loader.serviceTypesFor('a')).toEqual(['COACHING'])
    loader.clear()
    expect(loader.serviceTypesFor('a')).toBeUndefined()
  })
})
