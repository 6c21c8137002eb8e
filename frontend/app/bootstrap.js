/*
 * What the page does when it loads in a window, in order. Every window runs the
 * same page; its address says which window it is.
 */
import { createApp } from 'vue'
import App from './App.vue'
import { blockContextMenu, installDevToolsGuard } from './pageGuards.js'
import { runtimeSecretConfig } from './runtimeConfig.js'
import { initStorage } from './storage.js'
import { applyCurrentWindowProfile } from './windows.js'

export const UNAUTHORIZED_EVENT = 'zq:unauthorized'

// The request layer's handler for a lost sign-in: the root view listens for it.
export function raiseUnauthorized() {
  window.dispatchEvent(new Event(UNAUTHORIZED_EVENT))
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
