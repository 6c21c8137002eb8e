// @vitest-environment node
// The chat card states: asks of one tick batched by 50, answers fresh for 30 s, late answers
// of a dropped generation ignored, and recent progress cards emptying the store once.
import { describe, expect, it, vi } from 'vitest'
import { CARD_STATE_FRESH_MS, createCardStates, splitCardOf } from '../stores/cardStates.js'

function setup() {
  let clock = 1_000_000
  const queued = []
  const repository = {
    quotes: vi.fn(async (ids) => new Map(ids.map((id) => [id, 'SENT']))),
    splits: vi.fn(async (cards) => cards.map((card) => (card.invitee ? 'ACCEPTED' : 'PENDING'))),
  }
  const store = createCardStates({ repository, now: () => clock, defer: (fn) => queued.push(fn) })
  const tick = async () => {
    await Promise.all(queued.splice(0).map((fn) => fn()))
  }
  return { store, repository, tick, advance: (ms) => (clock += ms), now: () => clock }
}

describe('the card states', () => {
  it('batches the asks of one tick by 50 and asks again only when stale', async () => {
    const { store, repository, tick, advance } = setup()
    const ids = Array.from({ length: 120 }, (_, index) => String(index + 1))
    for (const id of ids) expect(store.quoteState(id)).toBe('')
    store.quoteState('1')
    store.quoteState('../1')
    await tick()
    expect(repository.quotes.mock.calls.map(([batch]) => batch.length)).toEqual([50, 50, 20])
    expect(store.quoteState('7')).toBe('SENT')
    advance(CARD_STATE_FRESH_MS - 1)
    store.quoteState('7')
    await tick()
    expect(repository.quotes).toHaveBeenCalledTimes(3)
    advance(1)
    expect(store.quoteState('7')).toBe('SENT')
    await tick()
    expect(repository.quotes.mock.calls[3][0]).toEqual(['7'])
  })

  it('asks split states in the order of the cards, with invitee and time only when set', async () => {
    const { store, repository, tick } = setup()
    store.splitState({ orderId: '5', slotNo: 1 })
    store.splitState({ orderId: '5', slotNo: 2, invitee: 'p2', invitedAt: 1700 })
    store.splitState({ orderId: 'x', slotNo: 1 })
    await tick()
    expect(repository.splits.mock.calls[0][0]).toEqual([
      { orderId: '5', slotNo: 1 },
      { orderId: '5', slotNo: 2, invitee: 'p2', invitedAt: 1700 },
    ])
    expect([store.splitState({ orderId: '5', slotNo: 1 }), store.splitState({ orderId: '5', slotNo: 2, invitee: 'p2', invitedAt: 1700 })]).toEqual([
      'PENDING',
      'ACCEPTED',
    ])
    expect(splitCardOf({ orderId: '5', slotNo: 0 })).toBeNull()
  })

  it('drops everything on a recent progress card once, and ignores answers of before', async () => {
    const { store, repository, tick, now } = setup()
    store.quoteState('9')
    const pending = tick()
    store.seeProgress({ orderId: '5', action: 'QUOTE_PAID', atMs: now() - 1000 })
    await pending
    expect(store.quoteState('9')).toBe('')
    await tick()
    expect(store.quoteState('9')).toBe('SENT')
    const asked = repository.quotes.mock.calls.length
    for (const card of [
      { orderId: '5', action: 'QUOTE_PAID', atMs: now() - 1000 },
      { orderId: '5', action: 'START', atMs: now() },
      { orderId: '5', action: 'SPLIT_ACCEPTED', atMs: now() - 3 * 60_000 },
    ])
      store.seeProgress(card)
    expect(store.quoteState('9')).toBe('SENT')
    store.seeProgress({ orderId: '5', action: 'split_accepted', atMs: now() })
    expect(store.quoteState('9')).toBe('')
    await tick()
    expect(repository.quotes).toHaveBeenCalledTimes(asked + 1)
  })
})
