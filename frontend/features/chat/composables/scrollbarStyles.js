/*
 * OverlayScrollbars styles a viewport without content with a rule ending in `> *`. A rule
 * like that makes every change of the viewport's state attribute (set and cleared on each
 * update and scroll) restyle the viewport's whole subtree: with a long message history
 * that is thousands of elements a frame. The message list's viewport always holds its
 * content, so that part of the rule is dropped from the page's style sheets.
 */
const VIEWPORT_STATE = 'data-overlayscrollbars-viewport'

// The selector list without its parts that reach every child of a stateful viewport.
export function withoutSubtreeParts(selectorText) {
  const parts = String(selectorText ?? '')
    .split(',')
    .map((part) => part.trim())
  // The last compound after a child combinator is universal: `> *`, `> *:not(…)` or `> :not(…)`.
  const kept = parts.filter((part) => !(part.includes(VIEWPORT_STATE) && />\s*(\*|:not\()[^>\s]*$/.test(part)))
  return kept.length === parts.length ? selectorText : kept.join(', ')
}

// Answers how many rules changed; sheets of other origins are skipped.
export function dropSubtreeRestyles(doc = typeof document === 'undefined' ? null : document) {
  let changed = 0
  for (const sheet of doc?.styleSheets ?? []) {
    let rules
    try {
      rules = sheet.cssRules
    } catch {
      continue
    }
    for (let i = rules.length - 1; i >= 0; i--) {
      const selector = rules[i].selectorText
      if (!selector?.includes(VIEWPORT_STATE)) continue
      const next = withoutSubtreeParts(selector)
      if (next === selector) continue
      const declarations = rules[i].style.cssText
      sheet.deleteRule(i)
      if (next) sheet.insertRule(`${next} { ${declarations} }`, i)
      changed += 1
    }
  }
  return changed
}

// Once a page, after the first list mounted: later lists find the rules changed.
let dropped = false
export function dropSubtreeRestylesOnce() {
  if (!dropped) dropped = dropSubtreeRestyles() > 0
}
