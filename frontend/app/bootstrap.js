/*
 * What the page does when it loads in a window, in order. Every window runs the
 * same page; its address says which window it is.
 */
import { createApp } from 'vue'
import App from './App.vue'
import { blockContextMenu, installDevToolsGuard, installFileDropGuard, installInputModality } from './pageGuards.js'
import { runtimePlatform } from './platform.js'
import { runtimeSecretConfig } from './runtimeConfig.js'
import { initStorage } from './storage.js'
import { exposeForEndToEndTests } from './testHooks.js'
import { applyCurrentWindowProfile } from './windows/index.js'

// At module load of the entry, before anything renders: the guards that must see the
// first input, the platform (detected once), the harness's hooks.
export function preparePage() {
  installInputModality()
  installFileDropGuard()
  runtimePlatform()
  exposeForEndToEndTests()
}

function mountApp() {
  const app = createApp(App)
  app.mount('#app')
  document.getElementById('boot-splash')?.remove()
  return app
}

let started = null

// Resolves true once the root view is mounted, false when the runtime
// configuration cannot be loaded or a start step fails: the window then stays empty.
export function bootstrap({ mount = mountApp } = {}) {
  if (!started) started = run(mount)
  return started
}

// Nothing awaits the page's start, so a failure ends here instead of as an unhandled rejection.
async function run(mount) {
  try {
    return await start(mount)
  } catch (error) {
    console.error('quillo: the page could not start', error)
    return false
  }
}

async function start(mount) {
  await initStorage()
  try {
    await runtimeSecretConfig.init()
  } catch {
    return false
  }
  await applyCurrentWindowProfile()
  blockContextMenu()
  installDevToolsGuard()
  mount()
  // The shell's snapshot and benchmark modes wait for this: the page has answered
  // commands over the bridge and shows its first view.
  document.body.dataset.bridgeReady = '1'
  return true
}
