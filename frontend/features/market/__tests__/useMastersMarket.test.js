// The market pane's behaviour without mounting: keyword timing, the cached first page,
// filters and the catalogue, newest answers only, history.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { createSearchHistory } from '../composables/searchHistory.js'
import { createMastersMarket } from '../composables/useMastersMarket.js'

const GAMES = [
  { id: '1', label: 'A', zones: [{ id: '11' }, { id: '12' }] },
  { id: '2', label: 'B', zones: [{ id: '21' }] },
]
const rows = (...ids) => ids.map((id) => ({ publicUserId: String(id) }))

function setup({ cached = null } = {}) {
  let subscriber = null
  const repository = {
    page: vi.fn(async () => ({ rows: rows(1, 2), total: 2 })),
    filterableBadges: vi.fn(async () => []),
    listDisplay: vi.fn(async () => ({})),
    cachedListDisplay: () => null,
    cachedFirstPage: () => cached,
  }
  const catalog = { fetchEnabled: vi.fn(async () => GAMES), subscribe: (fn) => ((subscriber = fn), () => {}) }
  const notify = { success: vi.fn(), error: vi.fn() }
  const history = createSearchHistory('masters', { storage: memoryStorage(), keyOf: () => 'h' })
  const market = createMastersMarket({ repository, catalog, history, notify, now: () => Date.now() })
  return { market, repository, catalog, notify, publish: (games) => subscriber(games) }
}
const lastQuery = (env) => env.repository.page.mock.calls.at(-1)[0]

describe('the market pane', () => {
  beforeEach(() => vi.useFakeTimers({ now: 10_000_000 }))
  afterEach(() => vi.useRealTimers())

  it('sends nothing for a keyword typed and cleared within 350 ms, and the trimmed one after 350 ms', async () => {
    const env = setup()
    await env.market.mount()
    env.repository.page.mockClear()
    env.market.type('ab')
    await vi.advanceTimersByTimeAsync(200)
    env.market.type('')
    await vi.advanceTimersByTimeAsync(5000)
    expect(env.repository.page).not.toHaveBeenCalled()
    expect(env.market.state.history).toEqual([])

    env.market.type('  Ab ')
    await vi.advanceTimersByTimeAsync(349)
    expect(env.repository.page).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(lastQuery(env)).toMatchObject({ pageNum: 1, keyword: 'Ab' })
    expect(env.market.state.history).toEqual([])
    await vi.advanceTimersByTimeAsync(1650)
    expect(env.market.state.history).toEqual(['Ab'])
  })

  it.each([
    ['fresh: shown and kept', 599_999, 0],
    ['older than 10 minutes: shown at once, then reloaded quietly', 600_000, 1],
  ])('shows a cached first page %s', async (_, age, loads) => {
    const env = setup({ cached: { rows: rows(7), total: 30, savedAt: Date.now() - age } })
    let release
    env.repository.page.mockImplementationOnce(() => new Promise((resolve) => (release = resolve)))
    const mounted = env.market.mount()
    expect(env.market.state.rows).toEqual(rows(7))
    expect(env.repository.page).toHaveBeenCalledTimes(loads)
    if (loads) {
      expect(env.market.state.loading).toBe('quiet')
      release({ rows: rows(8), total: 1 })
    }
    await mounted
    expect(env.market.state.rows).toEqual(loads ? rows(8) : rows(7))
  })

  it('clears the zone on a game change and drops a game or zone the catalogue loses', async () => {
    const env = setup()
    await env.market.mount()
    env.market.setFilters({ gameId: '1', zoneId: '12' })
    expect(lastQuery(env)).toMatchObject({ gameId: '1', zoneId: '12' })
    env.market.setFilters({ gameId: '2' })
    expect(env.market.state.filters).toMatchObject({ gameId: '2', zoneId: '' })

    env.market.setFilters({ gameId: '1', zoneId: '11' })
    env.publish([{ id: '1', zones: [{ id: '12' }] }, GAMES[1]])
    expect(env.market.state.filters).toMatchObject({ gameId: '1', zoneId: '' })
    env.publish([GAMES[1]])
    expect(env.market.state.filters.gameId).toBe('')
    expect(lastQuery(env)).toMatchObject({ gameId: '', zoneId: '' })
  })

  it('applies only the newest answer and keeps a grid with rows on failure', async () => {
    const env = setup()
    await env.market.mount()
    const answers = []
    env.repository.page.mockImplementation(() => new Promise((resolve, reject) => answers.push({ resolve, reject })))
    env.market.setFilters({ gender: 'MALE' })
    env.market.setFilters({ gender: 'FEMALE' })
    answers[1].resolve({ rows: rows(5), total: 1 })
    answers[0].resolve({ rows: rows(4), total: 1 })
    await vi.advanceTimersByTimeAsync(0)
    expect(env.market.state.rows).toEqual(rows(5))

    env.market.setFilters({ gender: '' })
    answers[2].reject(new Error('大神服务维护中'))
    await vi.advanceTimersByTimeAsync(0)
    expect(env.market.state.rows).toEqual(rows(5))
    expect(env.market.state.error).toBe('')
    expect(env.notify.error).toHaveBeenCalledWith('大神服务维护中')
  })

  it('shows the error state for an empty grid and appends further pages without repeats', async () => {
    const env = setup()
    env.repository.page.mockRejectedValueOnce(new Error('down'))
    await env.market.mount()
    expect(env.market.state.error).toBe('down')
    env.repository.page.mockResolvedValueOnce({ rows: rows(1, 2), total: 3 })
    await env.market.retry()
    env.repository.page.mockResolvedValueOnce({ rows: rows(2, 3), total: 3 })
    await env.market.loadMore()
    expect(env.market.state.rows).toEqual(rows(1, 2, 3))
    expect(lastQuery(env).pageNum).toBe(2)
    expect(env.market.hasMore.value).toBe(false)
  })

  it('drops a next page asked before the filters changed, and ends on an empty page while rows are missing', async () => {
    const env = setup()
    env.repository.page.mockResolvedValueOnce({ rows: rows(1, 2), total: 5 })
    await env.market.mount()
    const answers = []
    env.repository.page.mockImplementation(() => new Promise((resolve) => answers.push(resolve)))
    const more = env.market.loadMore()
    expect(env.market.state.loading).toBe('more')
    env.market.setFilters({ gender: 'MALE' })
    answers[1]({ rows: rows(9), total: 2 })
    answers[0]({ rows: rows(3, 4), total: 5 })
    await more
    await vi.advanceTimersByTimeAsync(0)
    expect(env.market.state.rows).toEqual(rows(9))
    expect(env.market.state.loading).toBe('')
    expect(env.market.hasMore.value).toBe(true)

    const last = env.market.loadMore()
    answers[2]({ rows: [], total: 2 })
    await last
    expect(env.market.hasMore.value).toBe(false)
    expect(env.notify.error).not.toHaveBeenCalled()
  })

  it('reloads on coming back only after 30 s, and youth mode clears the filters without a request', async () => {
    const env = setup()
    await env.market.mount()
    env.repository.page.mockClear()
    await vi.advanceTimersByTimeAsync(29_999)
    await env.market.comeBack()
    expect(env.repository.page).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    await env.market.comeBack()
    expect(env.repository.page).toHaveBeenCalledTimes(1)

    env.market.setFilters({ serviceType: 'COACHING' })
    env.market.type('x')
    env.repository.page.mockClear()
    env.market.enterYouthMode()
    await vi.advanceTimersByTimeAsync(5000)
    expect(env.repository.page).not.toHaveBeenCalled()
    expect(env.market.filtered.value).toBe(false)
  })
})

describe('the search history', () => {
  it('keeps the newest ten, case-insensitively unique', () => {
    const history = createSearchHistory('masters', { storage: memoryStorage(), keyOf: () => 'h' })
    for (let i = 1; i <= 11; i += 1) history.add(`w${i}`)
    expect(history.add(' W3 ')).toEqual(['W3', 'w11', 'w10', 'w9', 'w8', 'w7', 'w6', 'w5', 'w4', 'w2'])
    expect(history.remove('w11')).toHaveLength(9)
    expect(history.clear()).toEqual([])
    expect(history.list()).toEqual([])
  })
})
