// The real gtk binary under Xvfb: window "main" loads the page from the embedded
// asset table, the page round-trips a command, and a snapshot PNG is written; with the
// stand-in on the configured line, the start-up gate ends on the sign-in view, the
// about window opened from there shows its update pane, the settings and about windows
// show the loading sign while their view's code is held back, and after a sign-in with
// automatic sign-in chosen the next start opens the workspace at its size, centred on
// the screen.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, readFileSync, mkdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { run, start, stopGroup, waitFor } from './process.mjs'
import { installationEnv, seedStore, signInEarlier } from './installation.mjs'
import {
  cropScreen,
  encodePng,
  marksIn,
  pngSize,
  shownGeometries,
  startXvfb,
  viewableWindowsTitled,
  watchToplevels,
  windowGeometry,
  xdotoolOn,
} from './screen.mjs'
import { keepBrowser } from '../e2e/harness.mjs'
import { createStandin } from '../../standin/server.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { scaled } from '../waiting.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
const binary = join(root, 'build', 'quillo')
const productName = JSON.parse(readFileSync(join(root, 'config', 'app-config.json'), 'utf8')).productName

// Four tests sign in first through the headless shell: one Chromium serves them all.
let releaseBrowser = null
before(() => (releaseBrowser = keepBrowser()))
after(() => releaseBrowser?.())

test('window "main" shows the page and answers a command', { timeout: scaled(90_000) }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'quillo-smoke-'))
  const snapshot = join(root, 'test-results', 'smoke', 'main.png')
  mkdirSync(dirname(snapshot), { recursive: true })
  rmSync(snapshot, { force: true })
  try {
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') }
    delete env.DISPLAY
    const { code, output } = await run('xvfb-run', ['-a', '-s', '-screen 0 1280x800x24', binary, '--snapshot', snapshot, '--exit-after-snapshot'], env, 80_000)
    assert.equal(code, 0, output)
    assert.match(output, /snapshot of window "main" written to /)
    const bytes = readFileSync(snapshot)
    assert.deepEqual(pngSize(bytes), { width: 320, height: 530 })
  } finally {
    rmSync(home, { recursive: true, force: true })
  }
})

// Runs the binary under Xvfb against the stand-in on the configured line, the privacy
// consent given (with `store`'s further entries, and a sign-in made first when
// `signedIn`), until it wrote `name` to test-results/smoke/; answers the PNG's size.
// With `whileShown`, the shell keeps running after the snapshot of `window` and is stopped
// once `whileShown({ x, xdotool, output })` is done (the shell's output so far, a function).
// `watch({ x, children })`, when given, is awaited before the shell starts.
// `env` is added to the shell's environment.
async function snapshotWithStandin(
  name,
  args,
  { screen = '1280x800', store = [], signedIn = false, whileShown = null, window = 'main', watch = null, env: extraEnv = {} } = {},
) {
  const settings = settingsFromEnv()
  assert.ok(existsSync(settings.localRuntimeConfigPath), 'no stand-in runtime configuration: run scripts/standin --prepare, then scripts/build')
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const line = new URL(runtime.baseUrls[0])
  const standin = createStandin({
    privateKeyPem: readFileSync(settings.privateKeyPath, 'utf8'),
    demoPassword: settings.demoPassword,
    probePath: runtime.baseUrlProbePath,
    clientIds: [runtime.windowsClientId, runtime.webClientId, runtime.macosClientId].filter(Boolean),
  })
  await standin.listen(Number(line.port), line.hostname)
  const home = mkdtempSync(join(tmpdir(), 'quillo-smoke-'))
  const snapshot = join(root, 'test-results', 'smoke', name)
  mkdirSync(dirname(snapshot), { recursive: true })
  rmSync(snapshot, { force: true })
  const children = []
  try {
    const env = { ...installationEnv(home), ...extraEnv }
    delete env.DISPLAY
    if (signedIn) await signInEarlier(home, { runtime, settings })
    // The privacy consent of a first run was given before.
    await seedStore(env, [['privacy_consent_v1', 'granted'], ...store])
    if (!whileShown) {
      const { code, output } = await run(
        'xvfb-run',
        ['-a', '-s', `-screen 0 ${screen}x24`, binary, '--snapshot', snapshot, ...args, '--exit-after-snapshot'],
        env,
        100_000,
      )
      assert.equal(code, 0, output)
      return { output, size: pngSize(readFileSync(snapshot)) }
    }
    const x = await startXvfb(home, children, { size: screen, env })
    if (watch) await watch({ x, children })
    const quillo = start(binary, ['--snapshot', snapshot, ...args], x.env)
    children.push(quillo)
    const output = () => quillo.output
    await waitFor(
      'the snapshot',
      () => {
        assert.ok(quillo.exitCode === null && quillo.signalCode === null, `quillo exited early:\n${output()}`)
        assert.doesNotMatch(output(), /^snapshot: /m)
        return output().includes(`snapshot of window "${window}" written to `)
      },
      100_000,
      output,
    )
    await whileShown({ x, xdotool: xdotoolOn(x.env), output })
    return { output: output(), size: pngSize(readFileSync(snapshot)) }
  } finally {
    for (const child of children.reverse()) await stopGroup(child)
    await standin.close()
    rmSync(home, { recursive: true, force: true })
  }
}

test('the start-up gate shows the sign-in view in the real window', { timeout: scaled(120_000) }, async () => {
  const { output, size } = await snapshotWithStandin('sign-in.png', ['--snapshot-view', 'login'])
  assert.match(output, /snapshot of window "main" written to /)
  assert.deepEqual(size, { width: 320, height: 530 })
})

// Nothing feeds attention before the conversation list does: main's marked page opens the
// popup through its test hook, over sample items, as a hover on the tray icon would.
test('the message attention popup shows beside the tray at its size', { timeout: scaled(120_000) }, async () => {
  const { output, size } = await snapshotWithStandin('desktop-attention-popup.png', ['--snapshot-popup', 'attention', '--snapshot-view', 'notify-popup'])
  assert.match(output, /snapshot of window "message-attention-popup" written to /)
  // 36 + 8 + 60 n + 40 for its three items.
  assert.deepEqual(size, { width: 300, height: 264 })
})

// The popups at their size, named in the system's title bar as their page is.
const popupCases = [
  { popup: 'about', label: 'modal-about', view: 'about-popup', title: '关于我们', from: 'the sign-in view', signedIn: false },
  { popup: 'settings', label: 'modal-settings', view: 'settings-popup', title: '设置', from: 'the workspace', signedIn: true },
]

for (const { popup, label, view, title, from, signedIn } of popupCases) {
  test(`the ${popup} window opens from ${from} at its size, titled "${title}"`, { timeout: scaled(120_000) }, async () => {
    const windowTitle = `${productName} - ${title}`
    const whileShown = async ({ xdotool, output }) => {
      const titled = await waitFor(
        `a window titled "${windowTitle}"`,
        async () => (await viewableWindowsTitled(xdotool, windowTitle)).length || undefined,
        30_000,
        output,
      )
      assert.equal(titled, 1)
    }
    const { output, size } = await snapshotWithStandin(`${popup}.png`, ['--snapshot-popup', popup, '--snapshot-view', view], {
      screen: '1280x1024',
      signedIn,
      whileShown,
      window: label,
    })
    assert.match(output, new RegExp(`snapshot of window "${label}" written to `))
    assert.deepEqual(size, { width: 840, height: 840 })
  })
}

// The view's code in the build the shell embeds (frontend/dist's manifest): the asset's path.
const viewChunk = (module) => {
  const manifest = JSON.parse(readFileSync(join(root, 'frontend', 'dist', '.vite', 'manifest.json'), 'utf8'))
  assert.ok(manifest[module]?.file, `no chunk of ${module} in the build's manifest`)
  return `/${manifest[module].file}`
}

// While the shell holds back the view's code (QUILLO_TEST_HOLD_ASSET) the settings and about
// windows are drawn with their frame's title over the shared loading sign, alone in the
// middle of the body, never a bare background; once the code is let through the view takes
// the body. Read from the screen the window is drawn on.
const heldViewModules = { settings: 'features/settings/components/SettingsView.vue', about: 'features/about/components/AboutView.vue' }
const frameHeader = 41 // the frame's header and its bottom line

for (const { popup, label, view, title, signedIn } of popupCases) {
  test(`the ${popup} window shows the loading sign until its view's code arrives, then the view`, { timeout: scaled(150_000) }, async () => {
    const asset = viewChunk(heldViewModules[popup])
    const releaseDir = mkdtempSync(join(tmpdir(), 'quillo-hold-'))
    const release = join(releaseDir, 'release')
    const windowTitle = `${productName} - ${title}`
    const whileShown = async ({ x, xdotool, output }) => {
      await waitFor(`the shell to hold ${asset}`, () => output().includes(`asset hold: ${asset} held`), 30_000, output)
      const [shown] = await waitFor(
        `a window titled "${windowTitle}"`,
        async () => {
          const ids = await viewableWindowsTitled(xdotool, windowTitle)
          return ids.length ? ids : undefined
        },
        30_000,
        output,
      )
      const at = await windowGeometry(xdotool, shown)
      // A few pixels in from the window's edges, which are marks against the desktop.
      const header = { x: at.x + 4, y: at.y + 4, width: at.width - 8, height: frameHeader - 8 }
      const body = { x: at.x + 4, y: at.y + frameHeader + 4, width: at.width - 8, height: at.height - frameHeader - 8 }
      const middle = { x: at.x + at.width / 2, y: at.y + frameHeader + (at.height - frameHeader) / 2 }
      const nearMiddle = ({ box }) => box.left >= middle.x - 80 && box.right <= middle.x + 80 && box.top >= middle.y - 60 && box.bottom <= middle.y + 60
      let seen = null
      const look = () => {
        const screen = x.readScreen()
        seen = { header: marksIn(screen, header), body: marksIn(screen, body), screen }
        return seen
      }
      const saveScreen = (file) => writeFileSync(join(root, 'test-results', 'smoke', file), encodePng(cropScreen(seen.screen, at)))
      const described = () => `window at ${JSON.stringify(at)}, header marks ${seen?.header.count}, body marks ${JSON.stringify(seen?.body)}\n${output()}`
      await waitFor(
        "the frame's title over the loading sign alone in the middle",
        () => {
          const { header: title, body: sign } = look()
          return title.count > 0 && sign.count >= 20 && nearMiddle(sign)
        },
        30_000,
        described,
      )
      saveScreen(`${popup}-loading.png`)
      // Held, it stays so: the view cannot come without its code.
      assert.ok(output().includes(`asset hold: ${asset} held`) && !output().includes(`asset hold: ${asset} released`))
      writeFileSync(release, '')
      await waitFor(`the shell to let ${asset} through`, () => output().includes(`asset hold: ${asset} released`), 30_000, output)
      await waitFor(
        'the view in the body',
        () => {
          const { body: content } = look()
          return content.count >= 200 && !nearMiddle(content)
        },
        30_000,
        described,
      )
      saveScreen(`${popup}-loaded.png`)
    }
    try {
      const { output } = await snapshotWithStandin(`${popup}-held.png`, ['--snapshot-popup', popup, '--snapshot-view', view], {
        screen: '1280x1024',
        signedIn,
        whileShown,
        window: label,
        env: { QUILLO_TEST_HOLD_ASSET: `${asset}:${release}` },
      })
      assert.match(output, new RegExp(`asset hold: ${asset} is held until `))
    } finally {
      rmSync(releaseDir, { recursive: true, force: true })
    }
  })
}

// After the automatic sign-in the window grows to the workspace and is centred again; a
// centre taken on the size the window had before the resize arrived leaves it where the
// smaller window was, its right edge off the screen. `size`: the workspace's size, the
// stored one (the shell restores it before the page loads, so the snapshot has it too) or
// 92 % of the screen without one (the page grows the window through the minimum size,
// 980 x 680, after the view shows: only the window is checked).
const workspaceCases = [
  {
    name: 'the stored size',
    screen: { width: 1600, height: 1000 },
    stored: { width: 1440, height: 900 },
    size: { width: 1440, height: 900 },
    png: 'workspace.png',
  },
  { name: 'the default size', screen: { width: 1440, height: 900 }, stored: null, size: { width: 1324, height: 828 }, png: 'workspace-default.png' },
]

for (const { name, screen, stored, size: workspace, png } of workspaceCases) {
  test(`a stored automatic sign-in opens the workspace in the real window at ${name}, centred on the screen`, { timeout: scaled(150_000) }, async () => {
    // The size the workspace stored while the user last had it open; the shell restores
    // it before the page loads.
    const store = stored ? [['ui_main_window_size_', JSON.stringify(stored)]] : []
    const whileShown = async ({ xdotool, output }) => {
      const [main] = await viewableWindowsTitled(xdotool, productName)
      assert.ok(main, `window "main" is not viewable:\n${output()}`)
      // The workspace shows before the window system has applied its size, and the move
      // that centres it follows that size: wait for both.
      const expected = { x: Math.floor((screen.width - workspace.width) / 2), y: Math.floor((screen.height - workspace.height) / 2) }
      let at = null
      const centred = () => Math.abs(at.x - expected.x) <= 2 && Math.abs(at.y - expected.y) <= 2
      await waitFor(
        `window "main" at ${workspace.width} x ${workspace.height}, centred at ${expected.x},${expected.y}`,
        async () => {
          at = await windowGeometry(xdotool, main)
          return at.width === workspace.width && at.height === workspace.height && centred()
        },
        30_000,
        () => `window "main" at ${JSON.stringify(at)} on a ${screen.width} x ${screen.height} screen\n${output()}`,
      )
      assert.ok(
        at.x >= 0 && at.y >= 0 && at.x + at.width <= screen.width && at.y + at.height <= screen.height,
        `window "main" is not wholly on the screen: ${JSON.stringify(at)}`,
      )
      // Every place the window was shown at is in the X server's events up to the one that
      // left it where it is now: wait for that one, then none of the grown ones may be astray.
      let seen = null
      await waitFor(
        'the events that centred window "main"',
        () => {
          seen = shownGeometries(toplevels.events(), Number(main))
          return seen.now.mapped && ['x', 'y', 'width', 'height'].every((key) => seen.now[key] === at[key])
        },
        15_000,
        () => `window "main" at ${JSON.stringify(at)}, its events: ${JSON.stringify(seen)}\n${toplevels.output()}`,
      )
      const astray = seen.shown.filter(
        (shown) =>
          shown.width === workspace.width && shown.height === workspace.height && (Math.abs(shown.x - expected.x) > 2 || Math.abs(shown.y - expected.y) > 2),
      )
      assert.deepEqual(astray, [], `the grown window was drawn off centre first: ${JSON.stringify(seen.shown)}`)
    }
    // Every create, move, resize and map of the top-level windows from before the shell starts.
    let toplevels = null
    const watch = async ({ x, children }) => {
      toplevels = await watchToplevels(x.env, children)
    }
    const { output, size } = await snapshotWithStandin(png, ['--snapshot-view', 'home'], {
      screen: `${screen.width}x${screen.height}`,
      store,
      signedIn: true,
      whileShown,
      watch,
    })
    assert.match(output, /snapshot of window "main" written to /)
    if (stored) assert.deepEqual(size, workspace)
  })
}
