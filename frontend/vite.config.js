import { availableParallelism } from 'node:os'
import { fileURLToPath } from 'node:url'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import { scaled } from '../tests/waiting.mjs'
import { bundled } from './test/bundledPackages.js'
import { VUE_RUNTIME, lightImports } from './test/lightImports.js'
import { HOOK_TIMEOUT_MS, TEST_TIMEOUT_MS } from './test/limits.js'

const testing = Boolean(process.env.VITEST)

export default defineConfig({
  base: '/',
  plugins: [vue(), ...(testing ? [lightImports()] : [])],
  // Components use <script setup> alone, and production pages carry neither the dev-tools
  // hook nor hydration reports: Vue's runtime leaves that code out of every window.
  define: {
    __VUE_OPTIONS_API__: false,
    __VUE_PROD_DEVTOOLS__: false,
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: false,
  },
  resolve: {
    // Plyr's icon sprite, which its package does not export: the video controls load it
    // from the app's own origin.
    alias: [{ find: /^plyr-sprite\.svg/, replacement: fileURLToPath(new URL('./node_modules/plyr/dist/plyr.svg', import.meta.url)) }],
  },
  // The shell's dev build loads this fixed address.
  server: { port: 5173, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    manifest: true,
    rolldownOptions: {
      output: {
        // Fixed prefixes let the shell's packaging tell entry, chunks and assets apart.
        entryFileNames: 'assets/app-[hash].js',
        chunkFileNames: 'assets/chunk-[hash].js',
        assetFileNames: 'assets/asset-[hash][extname]',
      },
    },
  },
  // Workers are their own bundles, named like the chunks so the shell's packaging takes them.
  worker: {
    format: 'es',
    rolldownOptions: {
      output: { entryFileNames: 'assets/worker-[hash].js', chunkFileNames: 'assets/chunk-[hash].js', assetFileNames: 'assets/asset-[hash][extname]' },
    },
  },
  test: {
    // happy-dom, loaded from one bundled module (test/bundledPackages.js).
    environment: './test/happyDomEnvironment.js',
    // Vitest's own deadlines (5 s a test, 10 s a hook) scale with the machine, set anew for
    // each test file, and so do the waits of vi.waitFor and expect.poll (test/scaledWaits.js).
    testTimeout: scaled(TEST_TIMEOUT_MS),
    hookTimeout: scaled(HOOK_TIMEOUT_MS),
    setupFiles: ['test/scaledWaits.js'],
    globalSetup: ['test/globalSetup.js'],
    // A worker per core (Vitest's default leaves one to its main thread, which mostly
    // waits): on two cores that halves the run.
    maxWorkers: availableParallelism(),
    // Worker threads start a test file sooner than child processes; on two cores the
    // whole run takes about a quarter less.
    pool: 'threads',
    // Components' own styles are applied, so tests can read the colours they compute;
    // that includes a stylesheet a component takes in with <style src>.
    css: { include: [/\.vue/, /[?&]vue&type=style/] },
    include: ['**/*.test.js'],
    // e2e/ holds Playwright suites, which run under their own runner.
    exclude: ['**/node_modules/**', '**/dist/**', 'e2e/**'],
    // Vue without its compiler; axios and jsencrypt each as one bundled module.
    alias: [VUE_RUNTIME, { find: /^axios$/, replacement: bundled('axios') }, { find: /^jsencrypt$/, replacement: bundled('jsencrypt') }],
    server: {
      deps: {
        // The icons' modules import 'vue', which must be the alias above.
        inline: [/lucide-vue-next/],
        // The stand-ins and the bundled packages are plain Node modules: Node loads them as they are.
        external: [/\/standin\//, /\/quillo-vitest\//],
      },
    },
  },
})
