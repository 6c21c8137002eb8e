// What the benchmarks that drive the shell against the stand-in share: whole-number
// options and the stand-in on the line the build configured.
import { existsSync, readFileSync } from 'node:fs'
import { settingsFromEnv } from '../standin/settings.mjs'
import { standinOnLine } from '../tests/e2e/marketplace.mjs'

export function intOption(argv, name, fallback) {
  const at = argv.indexOf(name)
  if (at < 0) return fallback
  const value = Number(argv[at + 1])
  if (!Number.isInteger(value) || value < 1) throw new Error(`${name} needs a positive whole number, got ${argv[at + 1] ?? 'nothing'}`)
  return value
}

// The stand-in on the configured line (one already serving there, else our own); the
// process ends when the key or the runtime configuration is missing.
export async function benchStandin() {
  const settings = settingsFromEnv()
  if (!existsSync(settings.privateKeyPath) || !existsSync(settings.localRuntimeConfigPath)) {
    console.error('no stand-in key or runtime configuration: run scripts/standin --prepare, then scripts/build')
    process.exit(1)
  }
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const line = new URL(runtime.baseUrls[0])
  const standin = await standinOnLine(line, { privateKeyPem: readFileSync(settings.privateKeyPath, 'utf8'), runtime, demoPassword: settings.demoPassword })
  return { settings, runtime, line, standin }
}
