// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

let toast

beforeEach(async () => {
  vi.useFakeTimers()
  vi.resetModules()
  ;({ toast } = await import('../ui/toast.js'))
})

afterEach(() => vi.useRealTimers())

const shown = () => toast.state.items.map((item) => `${item.kind}:${item.message}`)

describe('toast', () => {
  it('keeps at most three, dropping the oldest at once', () => {
    toast.info('一')
    toast.success('二')
    toast.warning('三')
    toast.error('四')
    expect(shown()).toEqual(['success:二', 'warning:三', 'error:四'])
    vi.advanceTimersByTime(2000)
    expect(shown()).toEqual([])
  })

  it('restarts the timer of a toast pushed again instead of showing a copy', () => {
    toast.error('网络异常')
    vi.advanceTimersByTime(1500)
    toast.error(' 网络异常 ')
    toast.info('网络异常')
    expect(shown()).toEqual(['error:网络异常', 'info:网络异常'])
    vi.advanceTimersByTime(1999)
    expect(shown()).toEqual(['error:网络异常', 'info:网络异常'])
    vi.advanceTimersByTime(1)
    expect(shown()).toEqual([])
  })

  it.each([
    [100, 600],
    [null, 2000],
    [5000, 5000],
  ])('a duration of %s stays %i ms', (durationMs, stays) => {
    toast.info('提示', { durationMs })
    vi.advanceTimersByTime(stays - 1)
    expect(shown()).toHaveLength(1)
    vi.advanceTimersByTime(1)
    expect(shown()).toHaveLength(0)
  })

  it('ignores an empty message and moves the whole stack with a placement', () => {
    expect(toast.success('   ')).toBeNull()
    expect(shown()).toEqual([])
    toast.info('a')
    toast.info('b', { placement: 'top-right' })
    expect(toast.state.placement).toBe('top-right')
    toast.setPlacement('sideways')
    expect(toast.state.placement).toBe('top-right')
  })

  it('removes a toast by id and cancels its timer', () => {
    const id = toast.warning('x')
    toast.remove(id)
    expect(shown()).toEqual([])
    toast.warning('x')
    vi.advanceTimersByTime(1999)
    expect(shown()).toEqual(['warning:x'])
  })
})
