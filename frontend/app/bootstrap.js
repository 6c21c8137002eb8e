/*
 * What the page does when it loads in a window, in order. Every window runs the
 * same page; its address says which window it is, and the window's own module
 * (features/windows/<kind>.js) says how its root mounts: with Vue, or for the tray's
 * popup in plain DOM, so that window loads no Vue.
 */
import { blockContextMenu, installDevToolsGuard, installFileDropGuard, installInputModality, installStrayCaretGuard } from './pageGuards.js'
import { runtimePlatform } from './platform.js'
import { runtimeSecretConfig } from './runtimeConfig.js'
import { initStorage } from './storage.js'
import { isMarkedForTests } from './testMark.js'
import { applyCurrentWindowProfile } from './windows/current.js'

// At module load of the entry, before anything renders: the guards that must see the
// first input, the platform (detected once).
export function preparePage() {
  installInputModality()
  installStrayCaretGuard()
  installFileDropGuard()
  runtimePlatform()
}

// The spine's test back doors, fetched only by a page marked for tests.
async function exposeTestHooks() {
  if (isMarkedForTests()) (await import('./testHooks.js')).exposeForEndToEndTests()
}

let started = null

// Resolves true once the root view is mounted, false when the runtime
// configuration cannot be loaded or a start step fails: the window then stays empty.
// `prepare` loads and installs what the window shows (its areas) and resolves to the
// window's mount(target), which mounts its root on #app; it runs beside the spine's
// start and ends before the root view mounts, as do the test back doors.
export function bootstrap({ prepare = async () => {} } = {}) {
  if (!started) started = run(prepare)
  return started
}

// Nothing awaits the page's start, so a failure ends here instead of as an unhandled rejection.
async function run(prepare) {
  try {
    return await start(prepare)
  } catch (error) {
    console.error('quillo: the page could not start', error)
    return false
  }
}

async function start(prepare) {
  const preparing = Promise.all([Promise.resolve().then(prepare), exposeTestHooks()])
  // Awaited below; a failure meanwhile is not left unhandled.
  preparing.catch(() => {})
  await initStorage()
  try {
    await runtimeSecretConfig.init()
  } catch {
    return false
  }
  await applyCurrentWindowProfile()
  const [mount] = await preparing
  blockContextMenu()
  installDevToolsGuard()
  mount(document.getElementById('app'))
  document.getElementById('boot-splash')?.remove()
  // The shell's snapshot and benchmark modes wait for this: the page has answered
  // commands over the bridge and shows its first view.
  document.body.dataset.bridgeReady = '1'
  return true
}
