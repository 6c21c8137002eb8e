// The accessibility check every flow runs on each screen it opens: axe-core with the
// WCAG 2.0/2.1 A and AA rules and the best practices in the theme shown, and its colour
// rules in the other theme too, failing on any critical or serious violation, and on text whose contrast axe could not
// judge (a badge over an avatar, a tag over a picture) that reads under 4.5:1 (3:1 for
// large text) against the solid colours it is drawn on. Rules switched off are listed
// below, each with its reason.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice']

// Rule id -> why it is off. Keep this the only place rules are switched off.
export const RULES_OFF = {}

const FAILING = new Set(['critical', 'serious'])

// The rules whose verdict a theme can change: the rest read the document's structure, names
// and roles, which are the same in both themes, so the other theme runs only these.
const COLOUR_RULES = ['color-contrast', 'link-in-text-block']

// Runs axe-core on `page` (or the part of it `include` names) and fails with each
// critical or serious violation, its nodes and their selectors, once the page's finite
// animations and transitions have ended. `label` names the screen in the message;
// `include` and `exclude` (CSS selectors) narrow the check to part of the page. Answers
// axe's result for callers that want more. `pausedClock`: the suite has paused the page's
// clock (page.clock.pauseAt), which stops axe's own timers too; axe then runs on the
// browser's real timers, and the page's clock is left where it stands.
export async function expectAccessible(page, label, { include, exclude, pausedClock = false } = {}) {
  if (pausedClock) {
    await realTimers(page, true)
    try {
      return await expectAccessible(page, label, { include, exclude })
    } finally {
      await realTimers(page, false)
    }
  }
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE_SOURCE)
  const shown = await uiSettingsShown(page)
  const result = await checkTheme(page, `${label} (${shown?.resolved ?? 'theme as shown'})`, include, exclude)
  // The other theme, this window only and nothing stored; then the page as it was.
  if (!shown) return result
  await showTheme(page, { ...shown.settings, themeMode: shown.resolved === 'dark' ? 'light' : 'dark' })
  try {
    await checkTheme(page, `${label} (${shown.resolved === 'dark' ? 'light' : 'dark'})`, include, exclude, COLOUR_RULES)
  } finally {
    await showTheme(page, shown.settings)
  }
  return result
}

// Swaps the page's timers for the browser's own (Playwright's clock keeps them) and back.
function realTimers(page, on) {
  return page.evaluate((on) => {
    const real = window.__pwClock?.builtins
    if (!real) return
    if (on) {
      window.__fakeTimers = [window.setTimeout, window.clearTimeout]
      ;[window.setTimeout, window.clearTimeout] = [real.setTimeout, real.clearTimeout]
    } else if (window.__fakeTimers) {
      ;[window.setTimeout, window.clearTimeout] = window.__fakeTimers
      delete window.__fakeTimers
    }
  }, on)
}

async function checkTheme(page, label, include, exclude, rules = null) {
  // A run can overlap a transition that starts while axe reads the page (a toast fading
  // out): what is wrong at rest is wrong on every run, so a failing run is judged again
  // once the page is at rest, and the last run's verdict holds.
  let failing = []
  let faint = []
  let result = null
  for (let attempt = 0; attempt < 3; attempt += 1) {
    await atRest(page)
    result = await runAxe(page, include, exclude, rules)
    failing = result.violations.filter((violation) => FAILING.has(violation.impact))
    faint = await faintUnjudgedText(page, result)
    if (failing.length === 0 && faint.length === 0) break
  }
  const report = failing
    .map((violation) => {
      const nodes = violation.nodes.slice(0, 6).map((node) => `    ${node.target.join(' ')}: ${node.failureSummary?.split('\n').slice(1, 2).join('').trim()}`)
      const more = violation.nodes.length > 6 ? [`    … ${violation.nodes.length - 6} more`] : []
      return [`  ${violation.impact} ${violation.id} (${violation.help})`, ...nodes, ...more].join('\n')
    })
    .concat(faint.map(({ target, ratio, needed, fg, bg }) => `  serious text contrast (own measure) ${target}: ${ratio}:1 under ${needed}:1, ${fg} on ${bg}`))
    .join('\n')
  assert.equal(failing.length + faint.length, 0, `${label}: accessibility violations\n${report}`)
  return result
}

// The interface settings the page shows, read from the root's attributes; null in a
// page without the test hooks.
function uiSettingsShown(page) {
  return page.evaluate(() => {
    const root = document.documentElement.dataset
    if (typeof window.__quilloSpine?.applyUiSettingsToDom !== 'function' || !root.uiThemeResolved) return null
    return {
      resolved: root.uiThemeResolved,
      settings: {
        themeMode: root.uiThemeMode,
        lightThemeId: root.uiLightThemeId,
        fontFamily: root.uiFontFamily,
        fontScale: Number(root.uiFontScale),
        menuTextEnabled: root.uiMenuText !== '0',
      },
    }
  })
}

async function showTheme(page, settings) {
  const resolved = await page.evaluate((settings) => {
    window.__quilloSpine.applyUiSettingsToDom(settings)
    return document.documentElement.dataset.uiThemeResolved
  }, settings)
  await page.waitForFunction((resolved) => document.documentElement.dataset.uiThemeResolved === resolved, resolved)
}

// Text axe left undecided on colour contrast, measured here: its colour over the solid
// colours behind it, up to the first opaque one. Text over a picture or a gradient (no
// solid colour to measure against) stays undecided.
function faintUnjudgedText(page, result) {
  const undecided = result.incomplete.find((rule) => rule.id === 'color-contrast')
  if (!undecided) return []
  return page.evaluate(
    (targets) => {
      const rgba = (text) => {
        const parts = text.match(/[\d.]+/g)?.map(Number) ?? [0, 0, 0, 0]
        return { r: parts[0], g: parts[1], b: parts[2], a: parts[3] ?? 1 }
      }
      const over = (top, under) => ({
        r: top.r * top.a + under.r * (1 - top.a),
        g: top.g * top.a + under.g * (1 - top.a),
        b: top.b * top.a + under.b * (1 - top.a),
        a: 1,
      })
      const luminance = ({ r, g, b }) => {
        const [R, G, B] = [r, g, b].map((c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
        return 0.2126 * R + 0.7152 * G + 0.0722 * B
      }
      const hex = ({ r, g, b }) => `#${[r, g, b].map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')}`
      const faint = []
      for (const target of targets) {
        const el = document.querySelector(target)
        if (!el) continue
        const layers = []
        let solid = null
        for (let node = el; node && node.nodeType === 1; node = node.parentElement) {
          const style = getComputedStyle(node)
          const fill = rgba(style.backgroundColor)
          if (fill.a > 0) layers.push(fill)
          if (fill.a >= 1) {
            solid = layers.pop()
            break
          }
          if (style.backgroundImage !== 'none') break
        }
        if (!solid) continue
        const bg = layers.reverse().reduce((under, top) => over(top, under), solid)
        const style = getComputedStyle(el)
        const fg = over(rgba(style.color), bg)
        const [light, dark] = [luminance(fg), luminance(bg)].sort((x, y) => y - x)
        const ratio = (light + 0.05) / (dark + 0.05)
        const size = parseFloat(style.fontSize)
        const needed = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700) ? 3 : 4.5
        if (ratio < needed) faint.push({ target, ratio: Math.round(ratio * 100) / 100, needed, fg: hex(fg), bg: hex(bg) })
      }
      return faint
    },
    undecided.nodes.map((node) => node.target.at(-1)).filter((target) => typeof target === 'string'),
  )
}

// Colours are judged at rest: a dialog fading in is half transparent. Endless and
// scroll-linked animations never end; one that outlasts a few seconds is judged as is.
async function atRest(page) {
  await page
    .waitForFunction(
      () =>
        document
          .getAnimations()
          .every(
            (animation) =>
              animation.playState !== 'running' || animation.timeline !== document.timeline || animation.effect?.getComputedTiming().iterations === Infinity,
          ),
      null,
      { timeout: 5000 },
    )
    .catch(() => {})
}

// `rules`: only these rule ids (still within the tags); null runs every rule the tags name.
function runAxe(page, include, exclude, rules) {
  return page.evaluate(
    ([tags, off, include, exclude, rules]) => {
      const context = include || exclude ? { include: include ? [include] : undefined, exclude: exclude ? [exclude] : [] } : document
      return window.axe.run(context, {
        runOnly: rules ? { type: 'rule', values: rules } : { type: 'tag', values: tags },
        rules: Object.fromEntries(off.map((id) => [id, { enabled: false }])),
        resultTypes: ['violations', 'incomplete'],
      })
    },
    [TAGS, Object.keys(RULES_OFF), include ?? null, exclude ?? null, rules?.filter((id) => !(id in RULES_OFF)) ?? null],
  )
}
