// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { useRecord } from '../useRecord.js'

// A server whose answers the test releases one by one.
function slowServer() {
  const pending = []
  const fetch = vi.fn((...args) => new Promise((resolve, reject) => pending.push({ args, resolve, reject })))
  return { fetch, pending }
}

describe('useRecord', () => {
  it('applies only the newest answer, passing the arguments on', async () => {
    const server = slowServer()
    const record = useRecord(server.fetch)
    const older = record.load('1')
    const newer = record.load('2')
    expect(record.loading.value).toBe(true)
    server.pending[1].resolve({ id: '2' })
    await expect(newer).resolves.toBe(true)
    server.pending[0].resolve({ id: '1' })
    await expect(older).resolves.toBe(false)
    expect([record.data.value, record.loading.value, server.fetch.mock.calls]).toEqual([{ id: '2' }, false, [['1'], ['2']]])
  })

  it('keeps the record on a failure and tells it; a stale failure tells nothing', async () => {
    const server = slowServer()
    const record = useRecord(server.fetch, { fallback: '获取详情失败' })
    const first = record.load()
    server.pending[0].resolve({ id: '1' })
    await first
    const stale = record.load()
    const failing = record.load()
    server.pending[2].reject(new Error('网络异常'))
    await expect(failing).resolves.toBe(false)
    server.pending[1].reject(new Error('更早的失败'))
    await expect(stale).resolves.toBe(false)
    expect([record.data.value, record.error.value, record.failure.value.message]).toEqual([{ id: '1' }, '网络异常', '网络异常'])
  })

  it('refreshes quietly: no loading state, and a failure shows only while nothing does', async () => {
    const server = slowServer()
    const record = useRecord(server.fetch, { initial: [], fallback: '获取列表失败' })
    const empty = record.refresh()
    expect(record.loading.value).toBe(false)
    server.pending[0].reject(new Error(''))
    await empty
    expect(record.error.value).toBe('获取列表失败')
    const shown = record.load()
    server.pending[1].resolve([1])
    await shown
    const quiet = record.refresh()
    server.pending[2].reject(new Error('超时'))
    await expect(quiet).resolves.toBe(false)
    expect([record.data.value, record.error.value]).toEqual([[1], ''])
  })

  it('drops the subject: the initial value, and the answer on its way ignored', async () => {
    const server = slowServer()
    const record = useRecord(server.fetch, { initial: [] })
    const first = record.load()
    record.drop()
    server.pending[0].resolve([1])
    await expect(first).resolves.toBe(false)
    expect([record.data.value, record.loading.value, record.loaded.value]).toEqual([[], false, false])
  })
})
