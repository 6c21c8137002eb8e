import { describe, expect, it } from 'vitest'
import { dropSubtreeRestyles, withoutSubtreeParts } from '../scrollbarStyles.js'

const NO_CONTENT = '[data-overlayscrollbars-viewport~=noContent]:not(#osFakeId)'

describe('scrollbar rules that restyle a whole list', () => {
  it.each([
    [`${NO_CONTENT}::before, ${NO_CONTENT} > *:not(#osFakeId)`, `${NO_CONTENT}::before`],
    [`${NO_CONTENT}>*:not(#osFakeId)`, ''],
    [`${NO_CONTENT} > :not(#osFakeId)`, ''],
    // Narrow children and other attributes stay.
    ['[data-overlayscrollbars-viewport~=measuring]:not(#osFakeId) > .os-scrollbar', null],
    ['html[data-overlayscrollbars-viewport~=scrollbarHidden] > body', null],
    ['.msg-list > *', null],
  ])('%s', (selector, expected) => {
    expect(withoutSubtreeParts(selector)).toBe(expected ?? selector)
  })

  it('rewrites or drops them in the page and leaves the other rules', () => {
    const style = document.createElement('style')
    style.textContent = `${NO_CONTENT}::after, ${NO_CONTENT} > *:not(#osFakeId) { display: none } ${NO_CONTENT} > * { width: 1px } .msg-slot { color: red }`
    document.head.append(style)
    try {
      expect(dropSubtreeRestyles(document)).toBe(2)
      const selectors = [...style.sheet.cssRules].map((rule) => rule.selectorText)
      expect(selectors).toHaveLength(2)
      expect(selectors[1]).toBe('.msg-slot')
      expect(selectors[0]).not.toMatch(/>/)
      expect(dropSubtreeRestyles(document)).toBe(0)
    } finally {
      style.remove()
    }
  })
})
