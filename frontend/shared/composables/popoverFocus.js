/*
 * `v-popover-focus` on a popover that is a non-modal dialog (a profile card, a picker):
 * when it mounts the focus moves onto it, so its name is heard and Tab goes on inside;
 * when it goes, a focus still inside it (or dropped on the body) goes back to what had it
 * before. `v-popover-focus="false"` leaves the focus alone (the same card embedded in a
 * page).
 */
import { openerOf } from './rovingFocus.js'

const enabled = (binding) => binding.value !== false

export const vPopoverFocus = {
  beforeMount(el, binding) {
    if (!enabled(binding)) return
    el._popoverOpener = openerOf(document.activeElement)
  },
  mounted(el, binding) {
    if (!enabled(binding)) return
    if (!el.hasAttribute('tabindex')) el.tabIndex = -1
    if (!el.contains(document.activeElement)) el.focus({ preventScroll: true })
  },
  beforeUnmount(el) {
    const opener = el._popoverOpener
    el._popoverOpener = null
    const active = document.activeElement
    const dropped = active === null || active === document.body || el.contains(active)
    if (dropped && opener?.isConnected && opener !== document.body) opener.focus({ preventScroll: true })
  },
}
