// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { usePagedList } from '../usePagedList.js'

// A server whose answers the test releases one by one.
function pagedServer() {
  const pending = []
  const loadPage = vi.fn((pageNum, pageSize) => new Promise((resolve, reject) => pending.push({ pageNum, pageSize, resolve, reject })))
  const answer = (index, ids, total) => pending[index].resolve({ rows: ids.map((id) => ({ id })), total })
  return { loadPage, pending, answer }
}

const ids = (list) => list.rows.value.map((row) => row.id)
const scrolled = (remaining) => ({ target: { scrollHeight: 1000, clientHeight: 400, scrollTop: 600 - remaining } })

describe('usePagedList', () => {
  it('loads the next page near the end only, one at a time, and drops rows already shown', async () => {
    const server = pagedServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 3 })
    const first = list.reload()
    server.answer(0, [1, 2, 3], 7)
    await first
    list.onScroll(scrolled(121))
    expect(server.loadPage).toHaveBeenCalledTimes(1)
    list.onScroll(scrolled(120))
    list.onScroll(scrolled(0))
    expect(server.loadPage.mock.calls).toEqual([
      [1, 3],
      [2, 3],
    ])
    // A row arrived at the head meanwhile: the second page repeats row 3.
    server.answer(1, [3, 4, 5], 8)
    await vi.waitFor(() => expect(list.loading.value).toBe(false))
    expect(ids(list)).toEqual([1, 2, 3, 4, 5])
    expect([list.total.value, list.finished.value]).toEqual([8, false])
  })

  it('tells a next page from a first one, and a reset drops what is on its way', async () => {
    const server = pagedServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 2 })
    const first = list.reload()
    expect([list.loading.value, list.loadingMore.value]).toEqual([true, false])
    server.answer(0, [1, 2], 6)
    await first
    const more = list.loadMore()
    expect([list.loading.value, list.loadingMore.value]).toEqual([true, true])
    list.reset()
    server.answer(1, [3, 4], 6)
    await expect(more).resolves.toBe(false)
    expect([ids(list), list.total.value, list.lastPage.value, list.loading.value, list.loadingMore.value]).toEqual([[], 0, null, false, false])
  })

  it.each([
    ['a short page', [7, 8], 0],
    ['the total reached', [7, 8, 9], 6],
  ])('stops after %s', async (_, lastIds, total) => {
    const server = pagedServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 3 })
    const first = list.reload()
    server.answer(0, [4, 5, 6], total)
    await first
    const second = list.loadMore()
    server.answer(1, lastIds, total)
    await second
    expect(list.finished.value).toBe(true)
    await expect(list.loadMore()).resolves.toBe(false)
    expect(server.loadPage).toHaveBeenCalledTimes(2)
  })

  it('shows a first page known beforehand as page 1, dropping what was on its way', async () => {
    const server = pagedServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 2 })
    const first = list.reload()
    list.show({ rows: [{ id: 1 }, { id: 1 }, { id: 2 }], total: 5 })
    server.answer(0, [7, 8], 9)
    expect(await first).toBe(false)
    expect([ids(list), list.total.value, list.loadedPages.value, list.loading.value, list.finished.value]).toEqual([[1, 2], 5, 1, false, false])
    const more = list.loadMore()
    server.answer(1, [2, 3], 5)
    await more
    expect(server.loadPage.mock.calls.at(-1)).toEqual([2, 2])
    expect(ids(list)).toEqual([1, 2, 3])
  })

  it('drops the answers of loads a reload replaced and keeps the rows until it answers', async () => {
    const server = pagedServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 2 })
    const first = list.reload()
    server.answer(0, ['a', 'b'], 10)
    await first
    const older = list.loadMore()
    const newer = list.reload()
    expect(ids(list)).toEqual(['a', 'b'])
    server.answer(2, ['x', 'y'], 2)
    server.answer(1, ['c', 'd'], 10)
    await expect(older).resolves.toBe(false)
    await expect(newer).resolves.toBe(true)
    expect(ids(list)).toEqual(['x', 'y'])
    expect([list.total.value, list.finished.value, list.loading.value]).toEqual([2, true, false])
  })

  it('keeps the rows on a failure, shows it, and loads again after it', async () => {
    const server = pagedServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 2 })
    const first = list.reload()
    server.answer(0, [1, 2], 5)
    await first
    const failing = list.loadMore()
    server.pending[1].reject(new Error('网络异常'))
    await expect(failing).rejects.toThrow('网络异常')
    expect(ids(list)).toEqual([1, 2])
    expect(list.error.value.message).toBe('网络异常')
    list.onScroll(scrolled(0))
    expect(server.loadPage).toHaveBeenLastCalledWith(2, 2)
    expect(list.error.value).toBeNull()
  })

  it('checks each page against every row kept so far, and against the rows as the owner left them', async () => {
    const server = pagedServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 2 })
    const step = async (index, pageIds, reload = false) => {
      const load = reload ? list.reload() : list.loadMore()
      server.answer(index, pageIds, 0)
      await load
    }
    await step(0, [1, 2], true)
    await step(1, [3, 4])
    // A page repeating a row from two pages back adds only its new row.
    await step(2, [1, 5])
    expect(ids(list)).toEqual([1, 2, 3, 4, 5])
    // The owner dropped a row (an unfollow): a page bringing it again shows it again.
    list.rows.value = list.rows.value.filter((row) => row.id !== 4)
    await step(3, [4, 6])
    expect(ids(list)).toEqual([1, 2, 3, 5, 4, 6])
    // A reload starts over.
    await step(4, [6, 7], true)
    expect(ids(list)).toEqual([6, 7])
  })
})

describe('usePagedList, numbered', () => {
  it('shows one page at a time, applies only the page asked for last, and reloads the current page', async () => {
    const server = pagedServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 2, numbered: true })
    expect(list.pageCount.value).toBe(1)
    const first = list.reload()
    server.answer(0, [1, 2], 5)
    await first
    expect([list.page.value, list.pageCount.value]).toEqual([1, 3])
    // Two quick jumps: the first answers last and is dropped.
    const second = list.goTo(2)
    const third = list.goTo(3)
    expect(ids(list)).toEqual([1, 2])
    server.answer(2, [5], 5)
    server.answer(1, [3, 4], 5)
    await expect(second).resolves.toBe(false)
    await expect(third).resolves.toBe(true)
    expect([ids(list), list.page.value, list.loading.value]).toEqual([[5], 3, false])
    list.reload()
    list.goTo(9)
    expect(server.loadPage.mock.calls.slice(3)).toEqual([
      [3, 2],
      [3, 2],
    ])
  })

  it('keeps the loading state and a shown list through a quiet load that fails, but shows the failure of an empty one', async () => {
    const server = pagedServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 2, numbered: true })
    const empty = list.reload({ quiet: true })
    expect(list.loading.value).toBe(false)
    server.pending[0].reject(new Error('网络异常'))
    await expect(empty).rejects.toThrow('网络异常')
    expect(list.error.value.message).toBe('网络异常')
    const shown = list.reload()
    expect(list.error.value).toBeNull()
    server.answer(1, [1, 2], 2)
    await shown
    const quiet = list.reload({ quiet: true })
    server.pending[2].reject(new Error('超时'))
    await expect(quiet).rejects.toThrow('超时')
    expect([ids(list), list.error.value]).toEqual([[1, 2], null])
  })
})

describe('usePagedList, cursor', () => {
  // A server answering cursor pages; `answer(index, ids, nextCursor, finished)`.
  function cursorServer() {
    const pending = []
    const loadPage = vi.fn((cursor, pageSize) => new Promise((resolve, reject) => pending.push({ cursor, pageSize, resolve, reject })))
    const answer = (index, pageIds, nextCursor, finished = false) => pending[index].resolve({ rows: pageIds.map((id) => ({ id })), nextCursor, finished })
    return { loadPage, pending, answer }
  }

  it('follows the cursor, drops rows already shown, and keeps the cursor through a failure', async () => {
    const server = cursorServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 2, cursor: true })
    const first = list.reload()
    server.answer(0, [1, 2], 'c2')
    await first
    const failed = list.loadMore()
    server.pending[1].reject(new Error('断网'))
    await expect(failed).rejects.toThrow('断网')
    expect([list.nextCursor.value, list.finished.value]).toEqual(['c2', false])
    const again = list.loadMore()
    server.answer(2, [2, 3], 'c4')
    await again
    expect(ids(list)).toEqual([1, 2, 3])
    expect(server.loadPage.mock.calls.map(([cursor]) => cursor)).toEqual(['', 'c2', 'c2'])
  })

  it.each([
    ['says it is finished', [3], 'c9', true],
    ['gives no next cursor', [3], '', false],
    ['brings no rows', [], 'c9', false],
  ])('ends at an answer that %s', async (_, pageIds, nextCursor, finishedFlag) => {
    const server = cursorServer()
    const list = usePagedList({ loadPage: server.loadPage, pageSize: 2, cursor: true })
    const first = list.reload()
    server.answer(0, pageIds, nextCursor, finishedFlag)
    await first
    expect(list.finished.value).toBe(true)
    await expect(list.loadMore()).resolves.toBe(false)
  })

  it('hands each current answer to an owner that keeps the rows, and drops a replaced one', async () => {
    const server = cursorServer()
    const applied = []
    const list = usePagedList({ loadPage: server.loadPage, cursor: true, applyPage: (answer, { replace }) => applied.push([answer.rows.length, replace]) })
    const first = list.reload()
    server.answer(0, [1, 2], 'c2')
    await first
    const more = list.loadMore()
    const reload = list.reload()
    server.answer(1, [3], 'c3')
    server.answer(2, [1], 'c1')
    await expect(more).resolves.toBe(false)
    await expect(reload).resolves.toBe(true)
    expect([applied, list.rows.value, list.nextCursor.value]).toEqual([
      [
        [2, true],
        [1, true],
      ],
      [],
      'c1',
    ])
  })
})
