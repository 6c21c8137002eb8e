/*
 * Arrow keys inside a composite widget with one Tab stop (tabs, listbox, menu, radio
 * group): the arrows of its orientation move to the previous or next item, wrapping,
 * Home and End to the first and last. Tabs and radio groups also select the item they
 * move to.
 */

const KEYS = {
  horizontal: { ArrowLeft: -1, ArrowRight: 1 },
  vertical: { ArrowUp: -1, ArrowDown: 1 },
  both: { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1 },
}

// The index `key` moves to from `index` among `count` items, or -1 for a key the
// widget leaves alone.
export function rovingIndex(key, index, count, { orientation = 'vertical', wrap = true } = {}) {
  if (count <= 0) return -1
  if (key === 'Home') return 0
  if (key === 'End') return count - 1
  const step = KEYS[orientation]?.[key]
  if (!step) return -1
  if (index < 0) return step > 0 ? 0 : count - 1
  const next = index + step
  if (wrap) return (next + count) % count
  return Math.min(count - 1, Math.max(0, next))
}

// Moves the focus among `items` (elements, in order; disabled ones left out) for a
// keydown `event`; `activate` also clicks the item, for tabs and radio groups. Answers
// whether the key was taken.
export function moveFocusByKey(event, items, { orientation = 'vertical', wrap = true, activate = false } = {}) {
  if (event.altKey || event.ctrlKey || event.metaKey || event.isComposing) return false
  const list = [...items].filter((item) => item && !item.disabled)
  const current = list.findIndex((item) => item === event.target || item.contains(event.target))
  // A field inside the widget (a menu's inline editor) keeps its own arrows.
  const field = event.target instanceof Element && (event.target.matches('input, textarea, select') || event.target.isContentEditable)
  if (current < 0 && field) return false
  const next = rovingIndex(event.key, current, list.length, { orientation, wrap })
  if (next < 0) return false
  event.preventDefault()
  const item = list[next]
  item.focus()
  if (activate && next !== current) item.click()
  return true
}

// The items of each composite role, how the arrows move among them and which state marks
// the one holding the Tab stop (menus have none: the focus moves in when they open).
const WIDGETS = {
  tablist: { item: '[role="tab"]', options: { orientation: 'horizontal', activate: true }, current: 'aria-selected' },
  radiogroup: { item: '[role="radio"]', options: { orientation: 'both', activate: true }, current: 'aria-checked' },
  listbox: { item: '[role="option"]', options: { orientation: 'vertical' }, current: 'aria-selected' },
  menu: { item: '[role="menuitem"]', options: { orientation: 'vertical' }, current: null },
}

// The element a dialog or popover opened from `active` gives the focus back to: an item of
// a menu (which closes as the dialog opens) hands over to what opened the menu.
export const openerOf = (active) => (active instanceof Element ? active.closest('[role="menu"]')?._rovingOpener : null) ?? active

const widgetOf = (el) => WIDGETS[el.getAttribute('role')]
const itemsOf = (el) => [...el.querySelectorAll(widgetOf(el)?.item ?? ':not(*)')]

// One Tab stop: the current item (else the first enabled); none in a menu.
function syncTabStops(el) {
  const widget = widgetOf(el)
  if (!widget) return
  const items = itemsOf(el)
  const stop = widget.current ? (items.find((item) => item.getAttribute(widget.current) === 'true') ?? items.find((item) => !item.disabled)) : null
  for (const item of items) item.tabIndex = item === stop ? 0 : -1
}

/*
 * `v-roving-focus` on an element with role tablist, radiogroup, listbox or menu: the
 * arrows, Home and End move among its items and a single Tab stop follows the current
 * one. A menu takes the focus on its first item when it mounts and gives it back to what
 * had it (its opener) when it goes; `v-roving-focus="close"` also closes a menu on Tab.
 */
export const vRovingFocus = {
  beforeMount(el) {
    el._rovingOpener = document.activeElement
  },
  mounted(el, binding) {
    el._rovingKeydown = (event) => {
      const widget = widgetOf(el)
      if (!widget) return
      if (event.key === 'Tab' && el.getAttribute('role') === 'menu' && typeof binding.value === 'function') {
        event.preventDefault()
        binding.value()
        return
      }
      moveFocusByKey(event, itemsOf(el), widget.options)
    }
    el.addEventListener('keydown', el._rovingKeydown)
    syncTabStops(el)
    if (el.getAttribute('role') === 'menu')
      itemsOf(el)
        .find((item) => !item.disabled)
        ?.focus()
  },
  updated(el) {
    syncTabStops(el)
  },
  // Only a focus still in the menu goes back: an item may have moved it on (a dialog it
  // opened, a field), and the page would otherwise drop it on the body.
  beforeUnmount(el) {
    const opener = el._rovingOpener
    el._rovingOpener = null
    if (el.getAttribute('role') === 'menu' && el.contains(document.activeElement) && opener?.isConnected && opener !== document.body)
      opener.focus({ preventScroll: true })
  },
  unmounted(el) {
    el.removeEventListener('keydown', el._rovingKeydown)
  },
}
