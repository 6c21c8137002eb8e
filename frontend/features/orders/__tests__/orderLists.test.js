// @vitest-environment node
// The lists' tabs, counts and pages, the card's proof slots, and the hall's polling and signals.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cursorPages } from '../composables/useServiceOrderList.js'
import { HALL_CHANNEL_POLL_MS, HALL_POLL_MS, createProviderOrderHall } from '../composables/useProviderOrderHall.js'
import { proofSlots } from '../orderRows.js'
import { badgeText, buyerEntryCounts, chosenTab, listSummary, tabCounts, tabQuery } from '../orderTabs.js'
import { serviceOrderOf } from '../serviceOrderRecord.js'

describe('tabs', () => {
  it.each([
    ['buyer', 'todo', { side: 'buyer', statuses: ['PENDING_PAYMENT'] }],
    ['buyer', 'ongoing', { side: 'buyer', excludeStatuses: ['PENDING_PAYMENT', 'REVIEW', 'COMPLETED', 'DISPUTE', 'CANCELLED', 'REFUNDED'] }],
    [
      'provider',
      'ongoing',
      {
        side: 'provider',
        excludeStatuses: [
          'PENDING_PAYMENT',
          'WAITING_ACCEPT',
          'SUBMITTED',
          'REVIEW',
          'COMPLETED',
          'DISPUTE',
          'CANCELLED',
          'REFUNDED',
          'PENDING_DISPATCH',
          'HALL_OPEN',
        ],
      },
    ],
    ['provider', 'done', { side: 'provider', statuses: ['REVIEW', 'COMPLETED'] }],
  ])('%s %s queries', (side, key, query) => {
    expect(tabQuery(side, key)).toEqual(query)
  })

  const counts = { PENDING_DISPATCH: 2, HALL_OPEN: 1, WAITING_ACCEPT: 3, IN_SERVICE: 4, SUBMITTED: 5, MYSTERY: 1, REVIEW: 150 }
  it.each([
    ['buyer', { todo: 0, ongoing: 2 + 1 + 3 + 4 + 5 + 1, review: 150, done: 0, after: 0, closed: 0 }],
    ['provider', { todo: 3, ongoing: 4 + 1, confirm: 5, done: 150, after: 0, closed: 0 }],
  ])('%s counts (providers skip dispatch and hall orders; unknown ones are ongoing)', (side, expected) => {
    expect(tabCounts(side, counts)).toEqual(expected)
  })

  it.each([
    [0, ''],
    [7, '7'],
    [99, '99'],
    [100, '99+'],
  ])('badge of %i', (count, text) => {
    expect(badgeText(count)).toBe(text)
  })

  it.each([
    ['an empty default jumps to the first tab with orders', { todo: 0, ongoing: 0, review: 2, done: 5 }, 'ongoing', false, 'review'],
    ['a tab with orders stays', { todo: 3, ongoing: 1 }, 'ongoing', false, 'ongoing'],
    ['an asked tab stays even when empty', { todo: 3, ongoing: 0 }, 'ongoing', true, 'ongoing'],
    ['nothing anywhere stays', {}, 'ongoing', false, 'ongoing'],
  ])('%s', (_, counts, current, explicit, expected) => {
    expect(chosenTab('buyer', counts, current, explicit)).toBe(expected)
  })

  it('sums the summaries and the "me" figures', () => {
    const provider = tabCounts('provider', counts)
    expect(listSummary('provider', provider)).toEqual({
      headline: { label: '待处理', value: 8 },
      tiles: [
        { label: '待接', value: 3 },
        { label: '服务中', value: 5 },
      ],
      chip: '待确认 5',
    })
    expect(listSummary('buyer', tabCounts('buyer', counts), counts).chip).toBe('待确认 5')
    expect(buyerEntryCounts({ PENDING_PAYMENT: 1, ACCEPTED: 2, REVIEW: 3 })).toEqual({ unpaid: 1, inService: 2, awaitingReview: 3 })
  })
})

describe('cursor pages', () => {
  it('asks each page with the cursor of the one before and ends without one', async () => {
    const answers = { '': { rows: Array(20).fill({}), nextCursor: 'c1' }, c1: { rows: Array(3).fill({}), nextCursor: '' } }
    const asked = []
    const pages = cursorPages(async (cursor) => (asked.push(cursor), answers[cursor]))
    expect((await pages.loadPage(1)).total).toBe(0)
    expect((await pages.loadPage(2)).total).toBe(23)
    pages.reset()
    await pages.loadPage(1)
    expect(asked).toEqual(['', 'c1', ''])
  })
})

describe('proof slots on a card', () => {
  const order = (status, proofs = []) => serviceOrderOf({ id: '1', status, orderKind: 'COMPANION', proofs })
  it.each([
    ['WAITING_ACCEPT', [], []],
    ['ACCEPTED', [], ['开黑截图 待传', '结束截图 未上传']],
    ['IN_SERVICE', [{ kind: 'START' }], ['开黑截图', '结束截图 待传']],
    ['SUBMITTED', [{ kind: 'START' }], ['开黑截图', '结束截图 未上传']],
    ['COMPLETED', [{ kind: 'START' }, { kind: 'END' }], ['开黑截图', '结束截图']],
  ])('%s', (status, proofs, texts) => {
    expect(proofSlots(order(status, proofs)).map((slot) => slot.text)).toEqual(texts)
  })
})

describe('the order hall', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  function setup({ joins = true } = {}) {
    let signal = null
    let reconnected = null
    const repository = {
      hall: vi.fn(async () => [serviceOrderOf({ id: '9', status: 'HALL_OPEN' })]),
      hallChannel: vi.fn(async () => ({ groupId: 'hall-g', scopes: ['g1#COACHING'] })),
      leaveHall: vi.fn(async () => {}),
    }
    const chat = { joinRealtimeChannel: vi.fn(async () => joins), leaveRealtimeChannel: vi.fn(async () => {}) }
    const signals = {
      onSignal: (handler) => ((signal = handler), () => (signal = null)),
      onReconnected: (handler) => ((reconnected = handler), () => (reconnected = null)),
    }
    const hall = createProviderOrderHall({ repository, chat, signals })
    return { hall, repository, chat, send: (s) => signal?.(s), reconnect: () => reconnected?.() }
  }

  it('polls every 20 s, every 60 s once the channel is joined, and stops when hidden', async () => {
    const { hall, repository } = setup({ joins: false })
    hall.show()
    await vi.advanceTimersByTimeAsync(HALL_POLL_MS * 2)
    expect(repository.hall).toHaveBeenCalledTimes(3)
    hall.hide()
    expect(repository.leaveHall).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(HALL_CHANNEL_POLL_MS)
    expect(repository.hall).toHaveBeenCalledTimes(3)

    const joined = setup()
    joined.hall.show()
    await vi.advanceTimersByTimeAsync(HALL_POLL_MS * 2)
    expect(joined.repository.hall).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(HALL_CHANNEL_POLL_MS)
    expect(joined.repository.hall).toHaveBeenCalledTimes(2)
  })

  it.each([
    ['an opening in a scope of the channel', { groupId: 'hall-g', event: 'OPEN', gameId: 'g1', serviceType: 'coaching' }, 1],
    ['an opening elsewhere', { groupId: 'hall-g', event: 'OPEN', gameId: 'g2', serviceType: 'COACHING' }, 0],
    ['a listed order closing', { groupId: 'hall-g', event: 'CLOSED', orderId: '9' }, 1],
    ['an unlisted order closing', { groupId: 'hall-g', event: 'CLOSED', orderId: '10' }, 0],
    ['a signal through another channel', { groupId: 'other', event: 'OPEN', gameId: 'g1', serviceType: 'COACHING' }, 0],
  ])('%s reloads %i time(s), 800 ms later and once for a burst', async (_, signal, reloads) => {
    const { hall, repository, send } = setup()
    hall.show()
    await vi.advanceTimersByTimeAsync(0)
    send(signal)
    send(signal)
    await vi.advanceTimersByTimeAsync(799)
    expect(repository.hall).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(repository.hall).toHaveBeenCalledTimes(1 + reloads)
  })

  it('runs a load asked during a load once more after it', async () => {
    const { hall, repository } = setup()
    let release
    repository.hall.mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve([]))))
    const first = hall.load()
    hall.load()
    hall.load()
    release()
    await first
    expect(repository.hall).toHaveBeenCalledTimes(2)
  })

  it('leaves the channel and the hall when disposed', async () => {
    const { hall, repository, chat, reconnect } = setup()
    hall.show()
    await vi.advanceTimersByTimeAsync(0)
    reconnect()
    await vi.advanceTimersByTimeAsync(0)
    expect(repository.hall).toHaveBeenCalledTimes(2)
    hall.dispose()
    expect(chat.leaveRealtimeChannel).toHaveBeenCalledWith('hall-g')
    expect(repository.leaveHall).toHaveBeenCalledTimes(1)
  })
})
