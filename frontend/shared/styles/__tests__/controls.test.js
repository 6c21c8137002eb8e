// @vitest-environment node
// The stylesheet's token defaults are the default light palette, alias for alias: a rule that
// reads a token without a fallback then looks the same before the palette is applied.
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'
import { DEFAULT_LIGHT_THEME, THEME_ALIASES } from '../../../app/ui/themes.js'
import { FONT_FAMILY_STACKS } from '../../../app/ui/uiSettings.js'

const sheet = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '..', 'controls.css'), 'utf8')

describe('controls.css', () => {
  it('defines every token of the default palette once, with its value', () => {
    const root = sheet.match(/:root \{([^}]*)\}/)[1]
    const declared = Object.fromEntries([...root.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map(([, name, value]) => [name, value.replace(/\s+/g, ' ').trim()]))
    const expected = { ...DEFAULT_LIGHT_THEME, ...Object.fromEntries(THEME_ALIASES.map(([alias, source]) => [alias, `var(${source})`])) }
    expect(declared).toEqual(expected)
  })

  it('starts on the default font stack', () => {
    expect(sheet.match(/--ui-font-family:\s*([^;]+);/)[1]).toBe(FONT_FAMILY_STACKS.Default)
  })

  it('holds the one spinner keyframe', () => {
    expect(sheet.match(/@keyframes [\w-]+/g)).toEqual(['@keyframes ui-spin'])
  })
})
