// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { DARK_THEME, DEFAULT_LIGHT_THEME, GREEN_LIGHT_THEME, YELLOW_LIGHT_THEME } from '../ui/themes.js'

// WCAG 2 relative luminance and contrast ratio of two #rrggbb colours.
function luminance(hex) {
  const channels = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16) / 255)
  const [r, g, b] = channels.map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
  return 0.2126 * r + 0.7152 * g + 0.0722 * b
}
function contrast(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x)
  return (light + 0.05) / (dark + 0.05)
}

const PALETTES = [
  ['default light', DEFAULT_LIGHT_THEME],
  ['green light', GREEN_LIGHT_THEME],
  ['yellow light', YELLOW_LIGHT_THEME],
  ['dark', DARK_THEME],
]
const hexes = (value) => value.match(/#[0-9a-f]{6}\b/gi) ?? []

describe('contrast of the palettes', () => {
  it('knows the ratio of well-known pairs', () => {
    expect(contrast('#ffffff', '#000000')).toBeCloseTo(21, 5)
    expect(contrast('#ffffff', '#ffffff')).toBeCloseTo(1, 5)
    // The old soft text on white, short of 4.5.
    expect(contrast('#94a3b8', '#ffffff')).toBeCloseTo(2.56, 2)
  })

  // Every fill a primary button is drawn with: the primary, its strong (hover) shade and
  // each stop of its gradient, under the text ink meant for it.
  it.each(PALETTES)('%s: the primary buttons’ text reads at 4.5:1 on each of their fills', (_, palette) => {
    const ink = palette['--theme-on-primary']
    const fills = [palette['--theme-primary'], palette['--theme-primary-strong'], ...hexes(palette['--theme-primary-gradient'])]
    expect(fills).toHaveLength(4)
    for (const fill of fills) expect([fill, contrast(ink, fill)]).toEqual([fill, expect.toSatisfy((ratio) => ratio >= 4.5)])
  })

  // The brand colour as text sits on plain surfaces and on the primary's own tints.
  it.each(PALETTES)('%s: the primary text reads at 4.5:1 on the surfaces and on the primary tints over them', (_, palette) => {
    const over = (tint, under) => {
      const [r, g, b, a] = tint.match(/[\d.]+/g).map(Number)
      const base = [1, 3, 5].map((at) => parseInt(under.slice(at, at + 2), 16))
      return `#${[r, g, b]
        .map((c, i) =>
          Math.round(c * a + base[i] * (1 - a))
            .toString(16)
            .padStart(2, '0'),
        )
        .join('')}`
    }
    const text = palette['--theme-primary-soft-text']
    for (const surface of ['--theme-surface-bg', '--theme-surface-muted', '--theme-card-muted-bg', '--theme-workspace-bg'])
      for (const under of [
        palette[surface],
        over(palette['--theme-primary-soft'], palette[surface]),
        over(palette['--theme-primary-soft-strong'], palette[surface]),
      ])
        expect([surface, under, contrast(text, under) >= 4.5]).toEqual([surface, under, true])
  })

  // Badges, danger buttons and tags draw white text on the danger fill.
  it.each(PALETTES)('%s: white text reads at 4.5:1 on the danger fill', (_, palette) => {
    expect(contrast('#ffffff', palette['--theme-danger-fill'])).toBeGreaterThanOrEqual(4.5)
  })

  it.each(PALETTES)('%s: body, muted and soft text read at 4.5:1 on the surfaces', (_, palette) => {
    for (const text of ['--theme-text-primary', '--theme-text-secondary', '--theme-text-muted', '--theme-text-soft'])
      for (const surface of ['--theme-surface-bg', '--theme-surface-muted', '--theme-card-muted-bg', '--theme-workspace-bg'])
        expect([text, surface, contrast(palette[text], palette[surface]) >= 4.5]).toEqual([text, surface, true])
  })
})
