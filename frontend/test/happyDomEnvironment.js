// Vitest's happy-dom environment, with happy-dom read from its bundle (test/bundledPackages.js).
import { pathToFileURL } from 'node:url'
import { populateGlobal } from 'vitest/runtime'
import { bundled } from './bundledPackages.js'

// Node's own import: the bundle is a plain Node module, not source for Vite to transform.
const nativeImport = new Function('url', 'return import(url)')

export default {
  name: 'happy-dom',
  viteEnvironment: 'client',
  async setup(global, { happyDOM = {} }) {
    const { GlobalWindow } = await nativeImport(pathToFileURL(bundled('happy-dom')).href)
    const win = new GlobalWindow({
      ...happyDOM,
      console: global.console,
      url: happyDOM.url || 'http://localhost:3000',
      settings: { ...happyDOM.settings, disableErrorCapturing: true },
    })
    const { keys, originals } = populateGlobal(global, win, {
      bindFunctions: true,
      additionalKeys: ['Request', 'Response', 'MessagePort', 'fetch', 'Headers', 'AbortController', 'AbortSignal', 'URL', 'URLSearchParams', 'FormData'],
    })
    return {
      async teardown(global) {
        await win.happyDOM.abort()
        win.close()
        keys.forEach((key) => delete global[key])
        originals.forEach((value, key) => (global[key] = value))
      },
    }
  },
}
