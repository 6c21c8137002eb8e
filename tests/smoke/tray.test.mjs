// The real gtk binary under Xvfb with an XEmbed system tray (Debian's trayer): the tray icon's
// pixels show inside the tray, and a left click on the icon maps window "main" again after it
// was unmapped from outside, the way a window manager iconifies a window.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { binary } from './installation.mjs'
import { start, stopGroup, waitFor } from './process.mjs'
import { encodePng, startTrayer, startXvfb, trayIconOnScreen, trayerMissing, viewableWindowsTitled, xdotoolOn } from './screen.mjs'
import { scaled } from '../waiting.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
const screenshotPath = join(root, 'test-results', 'smoke', 'tray.png')
// Window "main" carries the product name as its title.
const mainTitle = JSON.parse(readFileSync(join(root, 'config', 'app-config.json'), 'utf8')).productName

test('a left click on the tray icon shows window "main" again', { skip: trayerMissing, timeout: scaled(180_000) }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'quillo-tray-'))
  mkdirSync(dirname(screenshotPath), { recursive: true })
  rmSync(screenshotPath, { force: true })
  const children = []
  try {
    const x = await startXvfb(home, children)
    const env = { ...x.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') }
    const xdotool = xdotoolOn(env)
    const panel = await startTrayer(env, xdotool, children)

    const snapshot = join(home, 'main.png')
    const quillo = start(binary, ['--snapshot', snapshot], env)
    children.push(quillo)
    await waitFor(
      'the snapshot of window "main"',
      () => {
        assert.equal(quillo.exitCode, null, `quillo exited early:\n${quillo.output}`)
        return quillo.output.includes('snapshot of window "main" written to ')
      },
      80_000,
      () => quillo.output,
    )

    // 1. The icon's pixels inside the tray's area of the screen.
    const { screen, centre } = await trayIconOnScreen(xdotool, panel, x.readScreen, () => quillo.output)
    writeFileSync(screenshotPath, encodePng(screen))

    // 2. "main" unmapped from outside, then a left click on the icon's centre.
    const visibleMain = () => viewableWindowsTitled(xdotool, mainTitle)
    const [main] = await waitFor(
      'window "main" to be viewable',
      async () => {
        const shown = await visibleMain()
        return shown.length > 0 && shown
      },
      10_000,
    )
    assert.equal((await xdotool('windowunmap', main)).code, 0)
    await waitFor('window "main" to be unmapped', async () => (await visibleMain()).length === 0, 10_000)
    assert.equal((await xdotool('mousemove', String(centre.x), String(centre.y), 'click', '1')).code, 0)
    await waitFor(
      'window "main" to be viewable after the click',
      async () => (await visibleMain()).includes(main),
      10_000,
      () => quillo.output,
    )
    assert.equal(quillo.exitCode, null, `quillo exited early:\n${quillo.output}`)
  } finally {
    for (const child of children.reverse()) await stopGroup(child)
    rmSync(home, { recursive: true, force: true })
  }
})
