import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

// A dark-mode media query the test can flip.
function fakeDarkQuery(initiallyDark) {
  const listeners = new Set()
  const query = {
    matches: initiallyDark,
    addEventListener: (_, fn) => listeners.add(fn),
    removeEventListener: (_, fn) => listeners.delete(fn),
  }
  window.matchMedia = () => query
  return (dark) => {
    query.matches = dark
    for (const fn of listeners) fn({ matches: dark })
  }
}

let ui
const root = document.documentElement
const cssVar = (name) => root.style.getPropertyValue(name)

beforeEach(async () => {
  vi.resetModules()
  ui = await import('../ui/uiSettings.js')
})

afterEach(() => {
  delete window.matchMedia
  document.body.innerHTML = ''
  root.removeAttribute('style')
})

describe('loading and storing', () => {
  it.each([
    ['nothing stored', {}, { menuTextEnabled: true, fontFamily: 'Default', fontScale: 1, themeMode: 'system', lightThemeId: 'default' }],
    [
      'valid values',
      { ui_menu_text_enabled: '0', ui_font_family: 'AliFangYuan', ui_font_scale: '1.30', ui_theme_mode: ' Dark ', ui_light_theme_id: 'GREEN' },
      { menuTextEnabled: false, fontFamily: 'AliFangYuan', fontScale: 1.3, themeMode: 'dark', lightThemeId: 'green' },
    ],
    ['a scale above the maximum', { ui_font_scale: '2' }, { fontScale: 1.3 }],
    ['a scale below the minimum', { ui_font_scale: '0.5' }, { fontScale: 0.85 }],
    ['a scale that is not a number', { ui_font_scale: 'abc' }, { fontScale: 1 }],
    [
      'unknown names',
      { ui_font_family: 'Comic', ui_theme_mode: 'sepia', ui_light_theme_id: 'pink' },
      { fontFamily: 'Default', themeMode: 'system', lightThemeId: 'default' },
    ],
  ])('%s', (_, stored, expected) => {
    const settings = ui.loadUiSettings((key) => stored[key] ?? null)
    expect(settings).toMatchObject({ blurEnabled: true, shadowEnabled: true, ...expected })
  })

  it('writes the seven keys, blur and shadow always on, the scale with two decimals', () => {
    const written = {}
    ui.persistUiSettings(
      { blurEnabled: false, menuTextEnabled: false, fontFamily: 'PingFang', fontScale: 1.1, themeMode: 'light', lightThemeId: 'yellow' },
      (k, v) => (written[k] = v),
    )
    expect(written).toEqual({
      ui_blur_enabled: '1',
      ui_shadow_enabled: '1',
      ui_menu_text_enabled: '0',
      ui_font_family: 'PingFang',
      ui_font_scale: '1.10',
      ui_theme_mode: 'light',
      ui_light_theme_id: 'yellow',
    })
  })
})

describe('applying to the document', () => {
  it('writes the root attributes, the palette and its aliases', () => {
    fakeDarkQuery(false)
    ui.applyUiSettingsToDom({ themeMode: 'light', lightThemeId: 'green', fontFamily: 'PingFang', fontScale: 1, menuTextEnabled: false })
    expect(Object.fromEntries([...root.attributes].filter((a) => a.name.startsWith('data-ui-')).map((a) => [a.name, a.value]))).toEqual({
      'data-ui-blur': '1',
      'data-ui-shadow': '1',
      'data-ui-menu-text': '0',
      'data-ui-font-family': 'PingFang',
      'data-ui-font-scale': '1.00',
      'data-ui-theme-mode': 'light',
      'data-ui-theme-resolved': 'light',
      'data-ui-light-theme-id': 'green',
    })
    expect(cssVar('--ui-font-family')).toBe(ui.FONT_FAMILY_STACKS.PingFang)
    expect(cssVar('--theme-primary')).toBe('#13987f')
    expect(cssVar('--left-bg-color')).toBe('#13987f')
    expect(cssVar('--line-color')).toBe('rgba(19, 152, 127, 0.14)')
  })

  it('follows the system between dark and the yellow light theme while the mode is "system"', () => {
    const setSystemDark = fakeDarkQuery(false)
    ui.applyUiSettingsToDom({ themeMode: 'system', lightThemeId: 'yellow' })
    expect(cssVar('--theme-sidebar-bg')).toBe('color-mix(in srgb, #f99b0c 82%, white 18%)')
    setSystemDark(true)
    expect(root.getAttribute('data-ui-theme-resolved')).toBe('dark')
    expect(cssVar('--theme-sidebar-bg')).toBe('#0f172a')
    setSystemDark(false)
    expect(root.getAttribute('data-ui-theme-resolved')).toBe('light')
    expect(cssVar('--theme-sidebar-bg')).toBe('color-mix(in srgb, #f99b0c 82%, white 18%)')
    ui.applyUiSettingsToDom({ themeMode: 'light', lightThemeId: 'yellow' })
    setSystemDark(true)
    expect(root.getAttribute('data-ui-theme-resolved')).toBe('light')
  })

  it('gives every palette the same 48 variables', async () => {
    const themes = await import('../ui/themes.js')
    const names = Object.keys(themes.DEFAULT_LIGHT_THEME)
    expect(names).toHaveLength(48)
    for (const palette of [themes.GREEN_LIGHT_THEME, themes.YELLOW_LIGHT_THEME, themes.DARK_THEME]) expect(Object.keys(palette)).toEqual(names)
    expect(themes.DARK_THEME['--theme-body-bg-image'].match(/radial-gradient\(closest-side, /g)).toHaveLength(5)
  })
})

describe('font scaling', () => {
  function page() {
    document.body.innerHTML = '<div id="a" style="font-size: 10px; line-height: 20px"><span id="b" style="font-size: 20px"></span></div><script></script>'
    return { a: document.getElementById('a'), b: document.getElementById('b') }
  }

  it('scales every element from its own base, so changes never compound', () => {
    fakeDarkQuery(false)
    const { a, b } = page()
    ui.applyUiSettingsToDom({ fontScale: 0.9 })
    expect([a.style.fontSize, a.style.lineHeight, b.style.fontSize]).toEqual(['9px', '18px', '18px'])
    ui.applyUiSettingsToDom({ fontScale: 1.2 })
    expect([a.style.fontSize, a.style.lineHeight, b.style.fontSize]).toEqual(['12px', '24px', '24px'])
    expect(a.getAttribute('data-ui-font-size-base')).toBe('10')
    expect(document.querySelector('script').hasAttribute('data-ui-font-size-base')).toBe(false)
    ui.applyUiSettingsToDom({ fontScale: 1 })
    expect([a.style.fontSize, b.style.fontSize, a.hasAttribute('data-ui-font-size-base')]).toEqual(['', '', false])
  })

  it('scales elements added later once, in the next frame, and not twice when they inherit a scaled size', async () => {
    fakeDarkQuery(false)
    const { a } = page()
    ui.applyUiSettingsToDom({ fontScale: 1.2 })
    const own = document.createElement('p')
    own.style.fontSize = '15px'
    const inherits = document.createElement('em')
    a.append(own, inherits)
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
    await vi.waitFor(() => expect(own.style.fontSize).toBe('18px'))
    expect(inherits.style.fontSize).toBe('12px')
    ui.applyUiSettingsToDom({ fontScale: 1 })
    const late = document.createElement('p')
    late.style.fontSize = '15px'
    a.append(late)
    // The frame that would have scaled it has passed.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
    expect(late.hasAttribute('data-ui-font-size-base')).toBe(false)
  })
})
