/*
 * Font scaling: every element keeps its own unscaled font size and line height
 * (measured once) and is set to base x scale, so changing the scale never
 * compounds.
 */

export const FONT_SIZE_BASE_ATTR = 'data-ui-font-size-base'
export const LINE_HEIGHT_BASE_ATTR = 'data-ui-line-height-base'

const SKIPPED_TAGS = new Set(['SCRIPT', 'STYLE', 'LINK', 'META'])
const SKIPPED_INPUT_TYPES = new Set(['checkbox', 'radio', 'range'])

function isTarget(element) {
  if (SKIPPED_TAGS.has(element.tagName)) return false
  if (element.tagName === 'INPUT' && SKIPPED_INPUT_TYPES.has(String(element.type).toLowerCase())) return false
  return true
}

function targetsOf(root) {
  const all = [root, ...root.querySelectorAll('*')]
  return all.filter(isTarget)
}

// A length in pixels above 0, or null ("normal", empty and other units do not count).
function pixels(value) {
  const text = String(value ?? '').trim()
  if (!text.endsWith('px')) return null
  const number = Number.parseFloat(text)
  return Number.isFinite(number) && number > 0 ? number : null
}

const baseOf = (element, attr) => {
  const value = Number.parseFloat(element?.getAttribute?.(attr) ?? '')
  return Number.isFinite(value) && value > 0 ? value : null
}

// A value measured on an element that merely inherits it from an already scaled
// parent is that parent's scaled value: the element takes the parent's base
// instead, or text added under a scaled container would be scaled twice.
function measure(element, attr, computed, parentComputed) {
  const value = pixels(computed)
  if (value === null) return null
  const parent = element.parentElement
  const parentBase = baseOf(parent, attr)
  if (parentBase !== null && parentComputed !== undefined && pixels(parentComputed) === value) return parentBase
  return value
}

function recordBases(element, view) {
  const hasFont = element.hasAttribute(FONT_SIZE_BASE_ATTR)
  const hasLine = element.hasAttribute(LINE_HEIGHT_BASE_ATTR)
  if (hasFont && hasLine) return
  const style = view.getComputedStyle(element)
  const parent = element.parentElement
  const parentStyle = parent ? view.getComputedStyle(parent) : null
  if (!hasFont) {
    const base = measure(element, FONT_SIZE_BASE_ATTR, style.fontSize, parentStyle?.fontSize)
    if (base !== null) element.setAttribute(FONT_SIZE_BASE_ATTR, String(base))
  }
  if (!hasLine) {
    const base = measure(element, LINE_HEIGHT_BASE_ATTR, style.lineHeight, parentStyle?.lineHeight)
    if (base !== null) element.setAttribute(LINE_HEIGHT_BASE_ATTR, String(base))
  }
}

const px = (value) => `${value.toFixed(3)}px`

export function applyFontScaleToSubtree(root, scale) {
  const view = root.ownerDocument?.defaultView
  if (!view) return
  const targets = targetsOf(root)
  // Measure everything before scaling anything: a child must not read a size
  // its parent already scaled in this pass.
  for (const element of targets) recordBases(element, view)
  for (const element of targets) {
    const fontBase = baseOf(element, FONT_SIZE_BASE_ATTR)
    if (fontBase !== null) element.style.fontSize = px(fontBase * scale)
    const lineBase = baseOf(element, LINE_HEIGHT_BASE_ATTR)
    if (lineBase !== null) element.style.lineHeight = px(lineBase * scale)
  }
}

export function removeFontScale(root) {
  const scaled = [root, ...root.querySelectorAll(`[${FONT_SIZE_BASE_ATTR}], [${LINE_HEIGHT_BASE_ATTR}]`)]
  for (const element of scaled) {
    if (element.hasAttribute(FONT_SIZE_BASE_ATTR)) element.style.removeProperty('font-size')
    if (element.hasAttribute(LINE_HEIGHT_BASE_ATTR)) element.style.removeProperty('line-height')
    element.removeAttribute(FONT_SIZE_BASE_ATTR)
    element.removeAttribute(LINE_HEIGHT_BASE_ATTR)
  }
}

// Scales what is added to the body later, batched into one animation frame.
export class FontScaleObserver {
  #observer = null
  #pending = new Set()
  #frame = null
  #body
  #readScale

  constructor(body, readScale) {
    this.#body = body
    this.#readScale = readScale
  }

  get active() {
    return this.#observer !== null
  }

  start() {
    if (this.#observer) return
    const view = this.#body.ownerDocument.defaultView
    this.#observer = new view.MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) if (node.nodeType === 1) this.#pending.add(node)
      }
      if (this.#pending.size > 0 && this.#frame === null) {
        this.#frame = view.requestAnimationFrame(() => this.#flush())
      }
    })
    this.#observer.observe(this.#body, { childList: true, subtree: true })
  }

  stop() {
    this.#observer?.disconnect()
    this.#observer = null
    if (this.#frame !== null) this.#body.ownerDocument.defaultView.cancelAnimationFrame(this.#frame)
    this.#frame = null
    this.#pending.clear()
  }

  #flush() {
    this.#frame = null
    const added = [...this.#pending].filter((element) => element.isConnected)
    this.#pending.clear()
    const scale = this.#readScale()
    if (!(scale > 0) || scale === 1) return
    for (const element of added) {
      if (added.some((other) => other !== element && other.contains(element))) continue
      applyFontScaleToSubtree(element, scale)
    }
  }
}
