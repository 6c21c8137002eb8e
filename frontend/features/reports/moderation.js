// What any view may do with reports: open the report dialog (a window event the dialog
// of the main window hears) and show or hide the one ban detail the ban dialog shows.
import { shallowRef } from 'vue'
import { REPORT_DIALOG_OPEN_EVENT, raisePageEvent } from '../../app/events.js'

export const banDetailSlot = shallowRef(null)

export function openBanDetail(detail) {
  banDetailSlot.value = detail && typeof detail === 'object' ? detail : null
}

export function closeBanDetail() {
  banDetailSlot.value = null
}

export function openReportDialog(context) {
  raisePageEvent(REPORT_DIALOG_OPEN_EVENT, context)
}
