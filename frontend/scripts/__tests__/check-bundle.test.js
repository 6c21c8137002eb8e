// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { MAIN_LIMIT_BYTES, TRAY_SHARE_LIMIT, bundleFailures, lazyVueFailures, measureWindows, staticGraph } from '../check-bundle.mjs'

// A build in miniature: one entry, the two window modules, a shared chunk, a lazy view
// per window and a lazily loaded test back door.
const MANIFEST = {
  'index.html': {
    file: 'assets/app.js',
    isEntry: true,
    imports: ['_vue.js'],
    dynamicImports: ['features/windows/login-main.js', 'features/windows/notify-popup.js', 'app/testHooks.js'],
  },
  '_vue.js': { file: 'assets/vue.js' },
  '_style.css': { file: 'assets/asset.css' },
  'features/windows/login-main.js': { file: 'assets/main.js', isDynamicEntry: true, imports: ['index.html', '_vue.js', '_style.css'] },
  'features/windows/notify-popup.js': { file: 'assets/tray.js', isDynamicEntry: true, imports: ['index.html'] },
  'views/Home.vue': { file: 'assets/home.js', isDynamicEntry: true, imports: ['_vue.js'] },
  'views/Tray.vue': { file: 'assets/trayView.js', isDynamicEntry: true, imports: ['_vue.js'] },
  'app/testHooks.js': { file: 'assets/hooks.js', isDynamicEntry: true, imports: ['index.html'] },
}
const KINDS = [
  { kind: 'login-main', views: ['views/Home.vue'] },
  { kind: 'notify-popup', views: ['views/Tray.vue'] },
]
const sized = (bytes, text = '') => text.padEnd(bytes, ' ')

function measure(overrides = {}) {
  const chunks = {
    'assets/app.js': sized(100),
    'assets/vue.js': sized(100),
    'assets/asset.css': sized(5000),
    'assets/main.js': sized(1000),
    'assets/tray.js': sized(20),
    'assets/home.js': sized(300),
    'assets/trayView.js': sized(30),
    'assets/hooks.js': sized(50, 'window.__quilloSpine={}'),
    ...overrides,
  }
  return measureWindows(MANIFEST, KINDS, (file) => chunks[file])
}

describe('the bundle check', () => {
  it('follows static imports only, once each, and fails on a chunk the manifest lacks', () => {
    expect(staticGraph(MANIFEST, ['index.html', 'features/windows/notify-popup.js']).sort()).toEqual([
      '_vue.js',
      'features/windows/notify-popup.js',
      'index.html',
    ])
    expect(() => staticGraph(MANIFEST, ['features/windows/none.js'])).toThrow('features/windows/none.js')
  })

  it('weighs each window by its script chunks, with and without its views', () => {
    expect(measure()).toEqual([
      { kind: 'login-main', bytes: 1200, chunks: 4, withViews: 1500, vue: false, backDoors: [] },
      { kind: 'notify-popup', bytes: 220, chunks: 3, withViews: 250, vue: false, backDoors: [] },
    ])
    expect(bundleFailures(measure())).toEqual([])
  })

  it('lets the main window load up to its limit at start, and not a byte more', () => {
    // Its entry and shared chunk weigh 200 of the 1200; the tray stays within its share.
    const atLimit = { 'assets/main.js': sized(MAIN_LIMIT_BYTES - 200), 'assets/tray.js': sized(1000) }
    expect(bundleFailures(measure(atLimit))).toEqual([])
    expect(bundleFailures(measure({ ...atLimit, 'assets/main.js': sized(MAIN_LIMIT_BYTES - 199) }))).toEqual([
      `login-main loads ${MAIN_LIMIT_BYTES + 1} bytes at start, more than ${MAIN_LIMIT_BYTES}`,
    ])
  })

  it("lets the tray take up to its share of the main window's bytes, and not a byte more", () => {
    // The tray's entry and shared chunk weigh 200 of the main window's 1200, its own module the rest.
    const atLimit = Math.floor(1200 * TRAY_SHARE_LIMIT)
    expect(bundleFailures(measure({ 'assets/tray.js': sized(atLimit - 200) }))).toEqual([])
    expect(bundleFailures(measure({ 'assets/tray.js': sized(atLimit - 199) }))).toEqual([
      `notify-popup loads ${atLimit + 1} bytes, more than ${Math.round(TRAY_SHARE_LIMIT * 100)} % of login-main's 1200`,
    ])
  })

  it.each([
    [
      'a back door name in a chunk a window imports',
      { 'assets/vue.js': sized(100, 'x=1;window.__quilloChat=y') },
      ['login-main loads test back doors: __quilloChat', 'notify-popup loads test back doors: __quilloChat'],
    ],
    [
      'a back door in a view',
      { 'assets/home.js': sized(300, 'globalThis.__quilloComposerHost=null') },
      ['login-main loads test back doors: __quilloComposerHost'],
    ],
    // However few of its bytes: a stray `ref` weighs less than the share would notice.
    ['Vue in a chunk the tray loads at start', { 'assets/vue.js': sized(100, 'function t(e){return e?e.__v_isRef===!0:!1}') }, ['notify-popup loads Vue']],
    ['Vue in the view the tray loads', { 'assets/trayView.js': sized(30, 'n.__v_isVNode') }, ['notify-popup loads Vue']],
    ['Vue in a view of the main window only', { 'assets/home.js': sized(300, 'e.__v_skip=!0') }, []],
  ])('fails on %s', (_, chunks, failures) => {
    const found = bundleFailures(measure(chunks))
    expect(found).toHaveLength(failures.length)
    failures.forEach((failure, i) => expect(found[i]).toContain(failure))
  })

  it('takes names that are no property of the page as no back door, and a testHooks module as one', () => {
    expect(measure({ 'assets/vue.js': sized(100, "const CALLER='__quilloCaller'") })[0].backDoors).toEqual([])
    const manifest = { ...MANIFEST, '_vue.js': { file: 'assets/vue.js', src: 'features/chat/testHooks.js' } }
    expect(measureWindows(manifest, KINDS.slice(0, 1), () => '')[0].backDoors).toEqual(['features/chat/testHooks.js'])
  })

  it('fails on Vue loaded lazily, which pins all of it into the entry, and not on a lazy module of its own', () => {
    const vue = 'node_modules/vue/dist/vue.runtime.esm-bundler.js'
    const manifest = {
      ...MANIFEST,
      [vue]: { file: 'assets/vueAll.js', src: vue, isDynamicEntry: true, imports: ['index.html'] },
      '_runtime-core.js': { file: 'assets/core.js', src: 'node_modules/@vue/runtime-core/dist/runtime-core.esm-bundler.js' },
      'node_modules/vuex-like/index.js': { file: 'assets/other.js', src: 'node_modules/vuex-like/index.js', isDynamicEntry: true },
    }
    expect(lazyVueFailures(MANIFEST)).toEqual([])
    expect(lazyVueFailures(manifest)).toEqual([`${vue} is loaded lazily, which keeps all of Vue in every window: import it statically`])
  })

  it('fails when the main window or the tray has no window module', () => {
    expect(bundleFailures(measure().slice(1))).toEqual(['no window module for login-main'])
  })
})
