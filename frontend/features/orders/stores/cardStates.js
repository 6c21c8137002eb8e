/*
 * The states of the quote and split cards shown in chats. Cards ask as they render; the
 * asks of one tick go together, at most 50 to a request. An answer stays fresh for 30 s;
 * everything is dropped when an order or quote changes, when the business notices change,
 * or when a recent progress card tells of a paid quote or a split move.
 */
import { shallowReactive } from 'vue'
import { ApiPath } from '../../../api/apiPath.js'
import { decodeData, objects, text, toApiError } from '../../../api/envelope.js'
import { http } from '../../../api/http.js'
import { isQuoteId } from '../quotes/quoteRecord.js'
import { isOrderId } from '../serviceOrderRecord.js'

export const CARD_STATE_FRESH_MS = 30_000
export const CARD_STATE_BATCH = 50
export const PROGRESS_RECENT_MS = 2 * 60_000

const FALLBACK = '获取卡片状态失败'

export function createCardStateRepository(api) {
  const call = async (send, decode) => {
    try {
      return decode(decodeData((await send()).data, FALLBACK))
    } catch (error) {
      throw toApiError(error, FALLBACK)
    }
  }
  return {
    // quote id -> status
    quotes: (ids) =>
      call(
        () => api.get(ApiPath.orderQuoteCardStates, { params: { ids: ids.join(',') } }),
        (data) => new Map(objects(data).map((row) => [text(row.quoteId), text(row.status).toUpperCase()])),
      ),
    // states in the order of the cards
    splits: (cards) =>
      call(
        () => api.post(ApiPath.orderSplitCardStates, { cards }),
        (data) => objects(data).map((row) => text(row.state).toUpperCase()),
      ),
  }
}

// The split card's key and request row; invitee and time only when the card has them.
export function splitCardOf(card) {
  const orderId = text(card?.orderId)
  const slotNo = Number(card?.slotNo)
  if (!isOrderId(orderId) || !Number.isInteger(slotNo) || slotNo < 1) return null
  const row = { orderId, slotNo }
  if (text(card.invitee)) row.invitee = text(card.invitee)
  if (card.invitedAt !== null && card.invitedAt !== undefined) row.invitedAt = card.invitedAt
  return { key: `${orderId}#${slotNo}#${row.invitee ?? ''}#${row.invitedAt ?? ''}`, row }
}

/**
 * deps (all optional): repository ({ quotes, splits }), now(), defer(fn) (one tick).
 */
export function createCardStates(deps = {}) {
  const repository = deps.repository ?? createCardStateRepository(http)
  const now = deps.now ?? (() => Date.now())
  const defer = deps.defer ?? ((fn) => queueMicrotask(fn))

  // Reading `revision` makes a card follow its state.
  const state = shallowReactive({ revision: 0 })
  const quotes = new Map() // quote id -> { value, at }
  const splits = new Map() // split key -> { value, at }
  const asking = { quotes: new Set(), splits: new Map() }
  const inFlight = new Set() // keys asked and not answered yet
  let scheduled = false
  let generation = 0
  const seenProgress = new Set()

  const fresh = (entry) => entry && now() - entry.at < CARD_STATE_FRESH_MS

  function schedule() {
    if (scheduled) return
    scheduled = true
    defer(flush)
  }

  // Answers of a generation already dropped are ignored, their keys included.
  function store(target, key, flightKey, value, mine) {
    if (mine !== generation) return
    inFlight.delete(flightKey)
    target.set(key, { value, at: now() })
  }
  const unask = (key, mine) => mine === generation && inFlight.delete(key)

  function flush() {
    scheduled = false
    const mine = generation
    const quoteIds = [...asking.quotes]
    const splitCards = [...asking.splits.entries()]
    asking.quotes.clear()
    asking.splits.clear()
    const sends = []
    for (let start = 0; start < quoteIds.length; start += CARD_STATE_BATCH) {
      const ids = quoteIds.slice(start, start + CARD_STATE_BATCH)
      sends.push(
        repository.quotes(ids).then(
          (answer) => ids.forEach((id) => store(quotes, id, `q${id}`, answer.get(id) ?? '', mine)),
          () => ids.forEach((id) => unask(`q${id}`, mine)),
        ),
      )
    }
    for (let start = 0; start < splitCards.length; start += CARD_STATE_BATCH) {
      const batch = splitCards.slice(start, start + CARD_STATE_BATCH)
      sends.push(
        repository.splits(batch.map(([, row]) => row)).then(
          (answer) => batch.forEach(([key], index) => store(splits, key, key, answer[index] ?? '', mine)),
          () => batch.forEach(([key]) => unask(key, mine)),
        ),
      )
    }
    return Promise.all(sends).then(() => {
      if (mine === generation) state.revision += 1
    })
  }

  // The quote's status ('' until known); asks for it when missing or stale.
  function quoteState(quoteId) {
    void state.revision
    const id = text(quoteId)
    if (!isQuoteId(id)) return ''
    const entry = quotes.get(id)
    if (!fresh(entry) && !inFlight.has(`q${id}`)) {
      inFlight.add(`q${id}`)
      asking.quotes.add(id)
      schedule()
    }
    return entry?.value ?? ''
  }

  function splitState(card) {
    void state.revision
    const split = splitCardOf(card)
    if (!split) return ''
    const entry = splits.get(split.key)
    if (!fresh(entry) && !inFlight.has(split.key)) {
      inFlight.add(split.key)
      asking.splits.set(split.key, split.row)
      schedule()
    }
    return entry?.value ?? ''
  }

  function invalidate() {
    generation += 1
    quotes.clear()
    splits.clear()
    inFlight.clear()
    asking.quotes.clear()
    asking.splits.clear()
    state.revision += 1
  }

  // A progress card telling of a paid quote or a split move, written in the last two
  // minutes, empties the store once per order, action and time.
  function seeProgress(card) {
    const action = text(card?.action).toUpperCase()
    if (action !== 'QUOTE_PAID' && !action.startsWith('SPLIT_')) return
    const at = Number(card?.atMs)
    if (!Number.isFinite(at) || Math.abs(now() - at) > PROGRESS_RECENT_MS) return
    const key = `${text(card.orderId)}#${action}#${at}`
    if (seenProgress.has(key)) return
    seenProgress.add(key)
    invalidate()
  }

  return { state, quoteState, splitState, invalidate, seeProgress }
}

export const cardStates = createCardStates()
