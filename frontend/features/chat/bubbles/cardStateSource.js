// The states of quote and split cards. The orders area owns them (it reaches the chat
// through the workspace, so the chat cannot import it) and plugs its store in at start-up;
// until then cards show no state.
import { shallowRef } from 'vue'

const source = shallowRef(null)

export const cardStateSource = {
  // store: { quoteState(quoteId), splitState(card), seeProgress(card), invalidate(),
  // withdrawQuote(quoteId, fallback) }
  provide(store) {
    source.value = store && typeof store.quoteState === 'function' ? store : null
  },
  quoteState: (quoteId) => source.value?.quoteState(quoteId) ?? '',
  splitState: (card) => source.value?.splitState(card) ?? '',
  seeProgress: (card) => source.value?.seeProgress(card),
  invalidate: () => source.value?.invalidate(),
  // Withdraws an own quote that waits for payment; rejects until the orders area is in.
  withdrawQuote: async (quoteId, fallback) => {
    if (typeof source.value?.withdrawQuote !== 'function') throw new Error('')
    return source.value.withdrawQuote(quoteId, fallback)
  },
}
