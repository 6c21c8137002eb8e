/*
 * The one themed tooltip of the page, in place of the engine's `title` boxes:
 * `v-tip="'文本'"` or `v-tip="{ text, sides }"` on an element. It shows beside the
 * element after a short rest of the mouse (at once on keyboard focus), never under the
 * pointer (placement.js) and never takes a click; a press, a key, a scroll, the window
 * losing focus or an open menu hides it. An element without a name of its own (no text,
 * no aria-label) is given the text as its aria-label.
 */
import { TOOLTIP_SIDES, placeTooltip } from './placement.js'
import './tooltip.css'

export const TOOLTIP_DELAY_MS = 450
const OPEN_MENU = '[role="menu"], [role="listbox"][data-popup-open]'

let host = null
let current = null // { el, pointer }
let timer = null

function hostElement() {
  if (host?.isConnected) return host
  host = document.createElement('div')
  host.className = 'zq-tooltip'
  host.setAttribute('role', 'tooltip')
  host.setAttribute('aria-hidden', 'true')
  host.dataset.testid = 'tooltip'
  host.hidden = true
  document.body.append(host)
  return host
}

function hide() {
  clearTimeout(timer)
  timer = null
  current = null
  if (!host) return
  host.classList.remove('shown')
  host.hidden = true
}

function show(el, pointer) {
  const config = el.__zqTip
  if (!config?.text || !el.isConnected || document.querySelector(OPEN_MENU)) return hide()
  const tip = hostElement()
  tip.textContent = config.text
  tip.hidden = false
  const box = tip.getBoundingClientRect()
  const place = placeTooltip({
    anchor: el.getBoundingClientRect(),
    size: { width: box.width, height: box.height },
    viewport: { width: window.innerWidth, height: window.innerHeight },
    pointer,
    sides: config.sides,
  })
  if (!place) return hide()
  current = { el, pointer }
  tip.dataset.side = place.side
  tip.style.transform = `translate(${place.x}px, ${place.y}px)`
  tip.classList.add('shown')
}

function schedule(el, pointer, delay) {
  clearTimeout(timer)
  timer = setTimeout(() => {
    timer = null
    show(el, pointer)
  }, delay)
}

// Page-wide: anything the user does elsewhere ends the tooltip.
let installed = false
function installGlobalHiders() {
  if (installed) return
  installed = true
  for (const type of ['pointerdown', 'keydown', 'wheel']) window.addEventListener(type, hide, true)
  window.addEventListener('scroll', hide, true)
  window.addEventListener('blur', hide)
}

function onEnter(event) {
  if (event.pointerType && event.pointerType !== 'mouse') return
  schedule(event.currentTarget, { x: event.clientX, y: event.clientY }, TOOLTIP_DELAY_MS)
}
function onMove(event) {
  if (timer !== null) schedule(event.currentTarget, { x: event.clientX, y: event.clientY }, TOOLTIP_DELAY_MS)
}
function onLeave(event) {
  if (timer !== null || current?.el === event.currentTarget) hide()
}
function onFocus(event) {
  const el = event.currentTarget
  if (el.matches?.(':focus-visible')) schedule(el, null, 0)
}

function configOf(value) {
  if (value && typeof value === 'object') return { text: String(value.text ?? '').trim(), sides: value.sides ?? TOOLTIP_SIDES }
  return { text: String(value ?? '').trim(), sides: TOOLTIP_SIDES }
}

function applyName(el, text) {
  // The text stays readable on the element (tests, the accessibility tree's description).
  if (text) el.dataset.tip = text
  else delete el.dataset.tip
  const ownName = el.hasAttribute('aria-labelledby') || (el.hasAttribute('aria-label') && el.dataset.tipLabel === undefined) || el.textContent.trim() !== ''
  if (ownName) return
  if (text) {
    el.setAttribute('aria-label', text)
    el.dataset.tipLabel = ''
  } else if (el.dataset.tipLabel !== undefined) {
    el.removeAttribute('aria-label')
    delete el.dataset.tipLabel
  }
}

export const vTip = {
  mounted(el, binding) {
    installGlobalHiders()
    el.__zqTip = configOf(binding.value)
    applyName(el, el.__zqTip.text)
    el.addEventListener('pointerenter', onEnter)
    el.addEventListener('pointermove', onMove)
    el.addEventListener('pointerleave', onLeave)
    el.addEventListener('focus', onFocus)
    el.addEventListener('blur', onLeave)
  },
  updated(el, binding) {
    el.__zqTip = configOf(binding.value)
    applyName(el, el.__zqTip.text)
    if (current?.el === el) show(el, current.pointer)
  },
  beforeUnmount(el) {
    if (current?.el === el || timer !== null) hide()
    el.removeEventListener('pointerenter', onEnter)
    el.removeEventListener('pointermove', onMove)
    el.removeEventListener('pointerleave', onLeave)
    el.removeEventListener('focus', onFocus)
    el.removeEventListener('blur', onLeave)
    delete el.__zqTip
  },
}

// For tests: the tooltip shown now, or null.
export const shownTooltip = () => (host && !host.hidden ? host : null)
