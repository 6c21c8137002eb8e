// The quick entry "找客服". The orders area owns consultations (and imports the market), so
// it plugs its entry in at start-up; until then the entry opens the consultation sheet.
import { OPEN_DETAIL_SHEET_EVENT, raisePageEvent } from '../../app/events.js'

let entry = null

export const customerServiceEntry = {
  provide(fn) {
    entry = typeof fn === 'function' ? fn : null
  },
  run: () => (entry ? entry() : raisePageEvent(OPEN_DETAIL_SHEET_EVENT, { kind: 'customerService' })),
}
