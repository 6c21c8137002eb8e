// happy-dom as a single module. Its package is some 600 modules, and every test file runs in
// a fresh worker that would read and compile them all again; from one bundle a window is
// ready in about a third of the time. Bundled once per happy-dom version, before the
// workers start (test/globalSetup.js); test/happyDomEnvironment.js loads it.
import { existsSync, mkdirSync, mkdtempSync, renameSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'

const require = createRequire(import.meta.url)
const { version } = require('happy-dom/package.json')

export const HAPPY_DOM_BUNDLE = join(tmpdir(), 'quillo-vitest', `happy-dom-${version}.mjs`)

export async function bundleHappyDom() {
  if (existsSync(HAPPY_DOM_BUNDLE)) return
  const { build } = await import('vite')
  // Concurrent runs each build into their own folder and rename: a reader never sees half a file.
  mkdirSync(dirname(HAPPY_DOM_BUNDLE), { recursive: true })
  const outDir = mkdtempSync(`${HAPPY_DOM_BUNDLE}-`)
  try {
    await build({
      configFile: false,
      logLevel: 'warn',
      ssr: { noExternal: true, target: 'node' },
      build: {
        ssr: require.resolve('happy-dom'),
        outDir,
        minify: false,
        copyPublicDir: false,
        reportCompressedSize: false,
        rolldownOptions: { output: { format: 'es', entryFileNames: 'happy-dom.mjs', codeSplitting: false } },
      },
    })
    renameSync(join(outDir, 'happy-dom.mjs'), HAPPY_DOM_BUNDLE)
  } finally {
    rmSync(outDir, { recursive: true, force: true })
  }
}
