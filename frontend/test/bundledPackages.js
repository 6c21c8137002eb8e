// Packages that tests load from one bundled module each. Every test file runs in a fresh
// worker, which would otherwise read and compile each package's own modules again: some
// 600 for happy-dom (a window's environment is ready in about a third of the time), dozens
// for axios, and jsencrypt's through Vite's module runner. A bundle is made once (see
// `bundled` for its name), before the workers start (test/globalSetup.js), from the same entry and
// with the same Node conditions the tests resolved before.
import { createHash } from 'node:crypto'
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'

const require = createRequire(import.meta.url)

// Package -> its ES module entry.
const ENTRIES = { 'happy-dom': 'lib/index.js', jsencrypt: 'lib/index.js', axios: 'index.js' }

const packageDir = (name) => dirname(require.resolve(`${name}/package.json`))
const version = (name) => require(`${name}/package.json`).version

// A bundle is named by its package's version, Vite's, and this file's text, so a change to
// any of them makes a new one rather than reusing what an older recipe made.
const RECIPE = createHash('sha256')
  .update(readFileSync(new URL(import.meta.url)))
  .update(version('vite'))
  .digest('hex')
  .slice(0, 12)

export const bundled = (name) => join(tmpdir(), 'quillo-vitest', `${name}-${version(name)}-${RECIPE}.mjs`)

async function bundle(name) {
  const file = bundled(name)
  if (existsSync(file)) return
  const { build } = await import('vite')
  // Concurrent runs each build into their own folder and rename: a reader never sees half a file.
  mkdirSync(dirname(file), { recursive: true })
  const outDir = mkdtempSync(`${file}-`)
  try {
    await build({
      configFile: false,
      logLevel: 'warn',
      ssr: { noExternal: true, target: 'node' },
      build: {
        ssr: join(packageDir(name), ENTRIES[name]),
        outDir,
        minify: false,
        emptyOutDir: false,
        copyPublicDir: false,
        reportCompressedSize: false,
        rolldownOptions: { output: { format: 'es', entryFileNames: 'bundle.mjs', codeSplitting: false } },
      },
    })
    renameSync(join(outDir, 'bundle.mjs'), file)
  } finally {
    rmSync(outDir, { recursive: true, force: true })
  }
}

export async function bundlePackages() {
  for (const name of Object.keys(ENTRIES)) await bundle(name)
}
