// The market's "找客服": an open consultation whose staff member is online is taken up
// again (its chat, else its sheet); otherwise the "customerService" sheet starts a new one.
// One run at a time.
import { OPEN_C2C_EVENT, OPEN_DETAIL_SHEET_EVENT, raisePageEvent } from '../../app/events.js'
import { toast } from '../../app/ui/toast.js'
import { isAwaitingReception, isConsultation, isOpen } from './quotes/quoteRecord.js'
import { quoteRepository } from './quotes/quoteRepository.js'

export const EntryText = Object.freeze({
  staffOffline: '原客服已离线，选好游戏后为你换一位在线客服',
  connected: '已为你接通订单客服，客服接待后会在这里回复你',
})

/**
 * deps: { repository ({ mine }), openSheet(target), openChat(userID), notify }.
 * Answers what it did: "chat", "quote" or "sheet" (null while a run is going).
 */
export function createCustomerServiceEntry({
  repository = quoteRepository,
  openSheet = (target) => raisePageEvent(OPEN_DETAIL_SHEET_EVENT, target),
  openChat = (userID) => raisePageEvent(OPEN_C2C_EVENT, { userID }),
  notify = toast,
} = {}) {
  let running = false
  return async function enterCustomerService() {
    if (running) return null
    running = true
    try {
      let open = []
      try {
        open = (await repository.mine()).filter((quote) => isConsultation(quote) && isOpen(quote))
      } catch {
        // without the list a new consultation is the way in
      }
      const winner = open.find((quote) => !quote.csOffline)
      if (!winner) {
        if (open.length) notify.info(EntryText.staffOffline)
        openSheet({ kind: 'customerService' })
        return 'sheet'
      }
      if (winner.issuerImUserId) {
        if (isAwaitingReception(winner)) notify.info(EntryText.connected)
        openChat(winner.issuerImUserId)
        return 'chat'
      }
      openSheet({ kind: 'quote', quoteId: winner.id })
      return 'quote'
    } finally {
      running = false
    }
  }
}

export const enterCustomerService = createCustomerServiceEntry()
