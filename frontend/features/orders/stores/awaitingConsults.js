/*
 * The consultations waiting for reception, for order-service staff: buyer chat id -> quote
 * id. One load at a time; a refresh asked for during a load runs once more afterwards, and
 * only the newest answer applies. Without the role the map is empty and nothing is asked.
 * The conversation list marks these buyers "待接待"; `receive` takes up a buyer's waiting
 * consultation when the staff member opens that buyer's chat (the chat's order tools ask;
 * the service then sends the staff member's welcome). Every reception, this one, the
 * workbench list's and the quote sheet's "接待", ends in `accepted`: the buyer leaves the
 * map, quote listeners hear of it, the platform notices' revision moves (its followers
 * reload) and the staff member is told.
 */
import { shallowReactive, watch } from 'vue'
import { ORDER_QUOTES_CHANGED_EVENT, raisePageEvent } from '../../../app/events.js'
import { toast } from '../../../app/ui/toast.js'
import { errorMessage } from '../../../api/envelope.js'
import { bumpNoticeRevision } from '../../notices/index.js'
import { staffCapabilitiesStore } from '../../../session/roles/roleStores.js'
import { QuoteText } from '../quotes/quoteDetail.js'
import { QuoteFallback, quoteRepository } from '../quotes/quoteRepository.js'

export const AWAITING_REFRESH_DELAY_MS = 800
// The service's answer to receiving a consultation received already.
const ALREADY_RECEIVED = 409

/**
 * deps (all optional): repository ({ awaitingAccept, accept }), isOrderService(),
 * setTimeout, clearTimeout, notify, changed() (a quote changed), bump() (the notice revision).
 */
export function createAwaitingConsults(deps = {}) {
  const repository = deps.repository ?? quoteRepository
  const isOrderService = deps.isOrderService ?? (() => staffCapabilitiesStore.isOrderService === true)
  const later = deps.setTimeout ?? ((fn, ms) => setTimeout(fn, ms))
  const cancel = deps.clearTimeout ?? ((id) => clearTimeout(id))
  const notify = deps.notify ?? toast
  const changed = deps.changed ?? (() => raisePageEvent(ORDER_QUOTES_CHANGED_EVENT))
  const bump = deps.bump ?? bumpNoticeRevision

  const state = shallowReactive({ map: new Map() })
  let running = null
  let again = false
  let asked = 0
  let soonTimer = null

  const clear = () => {
    if (state.map.size) state.map = new Map()
  }

  async function load() {
    const mine = (asked += 1)
    try {
      const map = await repository.awaitingAccept()
      if (mine === asked && isOrderService()) state.map = map
    } catch {
      // a failed load keeps what was there
    }
  }

  function refresh() {
    if (!isOrderService()) {
      asked += 1
      again = false
      clear()
      return running ?? Promise.resolve()
    }
    if (running) {
      again = true
      return running
    }
    running = load().finally(() => {
      running = null
      if (again) {
        again = false
        refresh()
      }
    })
    return running
  }

  // Debounced: many list moves in a burst ask once.
  function refreshSoon() {
    if (soonTimer !== null) cancel(soonTimer)
    soonTimer = later(() => {
      soonTimer = null
      refresh()
    }, AWAITING_REFRESH_DELAY_MS)
  }

  const awaiting = (buyerChatId) => state.map.get(buyerChatId) ?? ''

  function remove(buyerChatId) {
    if (!state.map.has(buyerChatId)) return
    const next = new Map(state.map)
    next.delete(buyerChatId)
    state.map = next
  }

  // After the service accepted the buyer's consultation, on whichever path; `message` is
  // the path's own success text.
  function accepted(buyerChatId, message = QuoteText.received) {
    remove(buyerChatId)
    changed()
    bump()
    notify.success(message)
  }

  // Receives the buyer's waiting consultation, one request per consultation at a time. A
  // load under way is waited for, so a chat opened as the list first loads still receives.
  // The map lags the service (its refresh follows list moves by 800 ms), so a buyer it does
  // not know yet is received by the id `known()` answers: the consultation the chat read as
  // it opened, when that one waits for reception ('' otherwise).
  // A conflict means it was received already (elsewhere, or a stale map): quietly dropped.
  const receiving = new Set()
  async function receive(buyerChatId, known = null) {
    if (!awaiting(buyerChatId) && running) await running
    const quoteId = awaiting(buyerChatId) || (known ? await known() : '')
    if (!quoteId || receiving.has(quoteId) || !isOrderService()) return false
    receiving.add(quoteId)
    try {
      await repository.accept(quoteId)
      accepted(buyerChatId, QuoteText.receivedInChat)
      return true
    } catch (error) {
      if (error?.code === ALREADY_RECEIVED) {
        remove(buyerChatId)
        changed()
      } else notify.error(errorMessage(error, QuoteFallback.accept))
      void refresh()
      return false
    } finally {
      receiving.delete(quoteId)
    }
  }

  function reset() {
    asked += 1
    again = false
    if (soonTimer !== null) cancel(soonTimer)
    soonTimer = null
    clear()
  }

  // Follows the role: loads when it comes, empties when it goes. Answers the stop.
  function start(role = () => isOrderService()) {
    const stop = watch(role, () => refresh(), { immediate: true })
    return () => {
      stop()
      reset()
    }
  }

  return { state, refresh, refreshSoon, awaiting, remove, accepted, receive, reset, start }
}

export const awaitingConsults = createAwaitingConsults()
