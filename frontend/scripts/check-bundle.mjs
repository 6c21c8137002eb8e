#!/usr/bin/env node
// Usage: node scripts/check-bundle.mjs [dist]
// Reads the build's manifest (dist/.vite/manifest.json) and prints, per kind of window,
// the script bytes its entry loads statically: the entry chunk, the window's own module
// (features/windows/<kind>.js) and every chunk they import statically; and beside it the
// bytes with the views the window shows (its first and later views, each with its static
// imports). Fails when the main window's start takes more than MAIN_LIMIT_BYTES, when the
// tray popup's entry takes more than TRAY_SHARE_LIMIT of the main window's, when the tray loads any of Vue (at start or with its view), when Vue is loaded
// lazily anywhere (a lazy import of Vue keeps every export it has in the chunk every
// window loads), or when any window's graph holds a test back door (a testHooks module, a smoke
// walk or a window.__quilloX name), which only pages marked for tests may fetch.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs'
import { join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { WINDOW_KINDS } from '../app/windows/kinds.js'

export const MAIN_KIND = 'login-main'
export const TRAY_KIND = 'notify-popup'
// The tray fits in a fifth because it is drawn without Vue (whose runtime alone is 15 % of
// the main window's entry): what it loads is what every window needs to start (bridge,
// storage, window kinds, the interface settings and their palettes) and its own small view.
export const TRAY_SHARE_LIMIT = 0.2
// What the main window may load before it draws: the sign-in view's and the workspace
// frame's code; the areas that fill the workspace and each section's view come later.
export const MAIN_LIMIT_BYTES = 450_000

// What the harness reads: properties of the page's global object.
const BACK_DOOR_NAME = /\b(?:window|globalThis|self)\.(__quillo[A-Z]\w*)/g
// Test hooks, and the smoke tests' walks (test/smokeWalks/).
const BACK_DOOR_MODULE = /(^|\/)testHooks\.js$|(^|\/)test\/smokeWalks\//

// The manifest keys of a graph: the roots and everything they import statically.
export function staticGraph(manifest, roots) {
  const seen = new Set()
  const visit = (key) => {
    if (seen.has(key)) return
    if (!manifest[key]) throw new Error(`the manifest has no chunk ${key}`)
    seen.add(key)
    for (const next of manifest[key].imports ?? []) visit(next)
  }
  roots.forEach(visit)
  return [...seen]
}

// Vue's flags on what it makes (refs, reactive objects, virtual nodes), which minifying
// keeps: a chunk with any of Vue's reactivity or rendering holds one, wherever the
// bundler put it.
const VUE_CODE = /__v_(?:isRef|isReactive|isReadonly|isShallow|isVNode|raw|skip)\b/

// What a graph of chunks weighs, which back doors it holds and whether it holds Vue.
// readChunk(file) -> text.
function weigh(manifest, graph, readChunk) {
  let bytes = 0
  let vue = false
  const backDoors = new Set()
  for (const key of graph) {
    const { file, src } = manifest[key]
    if (!file.endsWith('.js')) continue
    const text = readChunk(file)
    bytes += Buffer.byteLength(text)
    vue ||= VUE_CODE.test(text)
    if (src && BACK_DOOR_MODULE.test(src)) backDoors.add(src)
    for (const [, name] of text.matchAll(BACK_DOOR_NAME)) backDoors.add(name)
  }
  return { bytes, vue, backDoors }
}

// kinds: [{ kind, views: [manifest keys of the components of the views it shows] }].
// -> [{ kind, bytes, chunks, withViews, vue (with its views), backDoors }]
export function measureWindows(manifest, kinds, readChunk) {
  const entries = Object.keys(manifest).filter((key) => manifest[key].isEntry)
  if (entries.length !== 1) throw new Error(`expected one entry chunk, found ${entries.length}`)
  return kinds.map(({ kind, views }) => {
    const graph = staticGraph(manifest, [entries[0], `features/windows/${kind}.js`])
    const entry = weigh(manifest, graph, readChunk)
    const shown = weigh(manifest, staticGraph(manifest, [...graph, ...views]), readChunk)
    return { kind, bytes: entry.bytes, chunks: graph.length, withViews: shown.bytes, vue: shown.vue, backDoors: [...shown.backDoors].sort() }
  })
}

// The rules over the figures: a list of failures, empty when the build passes.
export function bundleFailures(windows) {
  const failures = []
  const byKind = new Map(windows.map((window) => [window.kind, window]))
  for (const kind of [MAIN_KIND, TRAY_KIND]) if (!byKind.has(kind)) failures.push(`no window module for ${kind}`)
  const main = byKind.get(MAIN_KIND)
  const tray = byKind.get(TRAY_KIND)
  if (main && main.bytes > MAIN_LIMIT_BYTES) failures.push(`${MAIN_KIND} loads ${main.bytes} bytes at start, more than ${MAIN_LIMIT_BYTES}`)
  if (main && tray && tray.bytes > main.bytes * TRAY_SHARE_LIMIT) {
    const limit = `${Math.round(TRAY_SHARE_LIMIT * 100)} %`
    failures.push(`${TRAY_KIND} loads ${tray.bytes} bytes, more than ${limit} of ${MAIN_KIND}'s ${main.bytes}`)
  }
  if (tray?.vue) failures.push(`${TRAY_KIND} loads Vue, which its window is drawn without: a module it loads imports 'vue'`)
  for (const window of windows) {
    if (window.backDoors.length > 0) failures.push(`${window.kind} loads test back doors: ${window.backDoors.join(', ')}`)
  }
  return failures
}

// Vue's own packages, which a lazy import() would pin whole into the entry chunk.
const VUE_MODULE = /^node_modules\/(?:vue|@vue\/[^/]+)\//

export function lazyVueFailures(manifest) {
  return Object.entries(manifest)
    .filter(([key, chunk]) => chunk.isDynamicEntry && VUE_MODULE.test(chunk.src ?? key))
    .map(([key]) => `${key} is loaded lazily, which keeps all of Vue in every window: import it statically`)
}

export function formatFigures(windows) {
  const main = windows.find((window) => window.kind === MAIN_KIND)
  const width = Math.max(...windows.map((window) => window.kind.length))
  return windows.map((window) => {
    const share = main ? ` ${((window.bytes / main.bytes) * 100).toFixed(1).padStart(5)}% of ${MAIN_KIND}` : ''
    const withViews = main ? ` ${((window.withViews / main.withViews) * 100).toFixed(1).padStart(5)}%` : ''
    return `${window.kind.padEnd(width)} ${String(window.bytes).padStart(9)} bytes in ${String(window.chunks).padStart(3)} chunks${share}; with its views ${String(window.withViews).padStart(9)}${withViews}`
  })
}

// The module of each view, as the areas register it: `'<view>': () => import('./<file>.vue')`,
// or a view drawn without Vue (the tray's) `import('./<file>.js')`.
const VIEW_LOADER = /['"]?([\w-]+)['"]?\s*:\s*\(\)\s*=>\s*import\(\s*['"](\.[^'"]+\.(?:vue|js))['"]\s*\)/g

function viewModules(frontend) {
  const found = new Map()
  const visit = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name)
      if (entry.isDirectory()) {
        if (entry.name !== '__tests__') visit(path)
      } else if (entry.name.endsWith('.js')) {
        for (const [, view, file] of readFileSync(path, 'utf8').matchAll(VIEW_LOADER)) {
          found.set(view, relative(frontend, resolve(dir, file)).split('\\').join('/'))
        }
      }
    }
  }
  visit(join(frontend, 'features'))
  return found
}

function windowKinds(frontend) {
  const modules = viewModules(frontend)
  return WINDOW_KINDS.map(({ kind, view, laterViews = [] }) => ({
    kind,
    views: [view, ...laterViews.map((later) => later.view)].map((name) => {
      if (!modules.has(name)) throw new Error(`no component found for view ${name} of ${kind}`)
      return modules.get(name)
    }),
  }))
}

function main(argv) {
  const frontend = fileURLToPath(new URL('..', import.meta.url))
  const dist = resolve(argv[0] ?? join(frontend, 'dist'))
  const manifestFile = join(dist, '.vite', 'manifest.json')
  if (!existsSync(manifestFile) || !statSync(manifestFile).isFile()) {
    process.stderr.write(`check-bundle: no build manifest at ${manifestFile}; build the front end first\n`)
    return 2
  }
  const manifest = JSON.parse(readFileSync(manifestFile, 'utf8'))
  const windows = measureWindows(manifest, windowKinds(frontend), (file) => readFileSync(join(dist, file), 'utf8'))
  process.stdout.write('Script bytes each kind of window loads statically (entry + window module + static imports):\n')
  for (const line of formatFigures(windows)) process.stdout.write(`  ${line}\n`)
  const failures = [...bundleFailures(windows), ...lazyVueFailures(manifest)]
  for (const failure of failures) process.stderr.write(`check-bundle: ${failure}\n`)
  return failures.length === 0 ? 0 : 1
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) process.exitCode = main(process.argv.slice(2))
