// What the benchmarks that drive the shell against the stand-in share: whole-number
// options, the median, the report of a missed goal, a stand-in of their own on a free
// loopback port, so two runs on one machine (or a run beside the e2e suites) never meet on
// the configured line, and the shell signed in as the demo account.
import { existsSync, readFileSync } from 'node:fs'
import { createAdminClient } from '../standin/adminClient.mjs'
import { withLoopbackPort } from '../standin/keys.mjs'
import { createStandin } from '../standin/server.mjs'
import { settingsFromEnv } from '../standin/settings.mjs'

// A time goal missed: listed by bench/run under its table; it fails no run, since
// timings move with the machine's load.
export function missedGoal(what) {
  console.log(`#missed\t${what}`)
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN
}

export function intOption(argv, name, fallback) {
  const at = argv.indexOf(name)
  if (at < 0) return fallback
  const value = Number(argv[at + 1])
  if (!Number.isInteger(value) || value < 1) throw new Error(`${name} needs a positive whole number, got ${argv[at + 1] ?? 'nothing'}`)
  return value
}

// This process's stand-in (admin API on) on a free port of the configured loopback host.
// QUILLO_STANDIN_PORT names it for the harness, which moves the pages' runtime
// configuration onto it; `runtime` and `line` already point there. The process ends when
// the key or the runtime configuration is missing.
export async function benchStandin() {
  const settings = settingsFromEnv()
  if (!existsSync(settings.privateKeyPath) || !existsSync(settings.localRuntimeConfigPath)) {
    console.error('no stand-in key or runtime configuration: run scripts/standin --prepare, then scripts/build')
    process.exit(1)
  }
  const configured = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const own = createStandin({
    privateKeyPem: readFileSync(settings.privateKeyPath, 'utf8'),
    demoPassword: settings.demoPassword,
    probePath: configured.baseUrlProbePath,
    clientIds: [configured.windowsClientId, configured.webClientId, configured.macosClientId].filter(Boolean),
    admin: true,
  })
  const port = new URL(await own.listen(0, new URL(configured.baseUrls[0]).hostname)).port
  process.env.QUILLO_STANDIN_PORT = port
  const runtime = withLoopbackPort(configured, port)
  const line = new URL(runtime.baseUrls[0])
  const standin = { ...createAdminClient(line.origin), close: () => own.close() }
  return { settings, runtime, line, standin }
}

// The shell started under `home`, signed in as `username` through the sign-in view; answers
// the harness and the main window's page. Call after benchStandin: the harness reads the
// stand-in's line when it loads.
export async function signedInBenchShell({ home, settings, username = 'demo' }) {
  const { Harness } = await import('../tests/e2e/harness.mjs')
  const { okValue, submitPassword, viewShown } = await import('../tests/e2e/marketplace.mjs')
  const shell = new Harness()
  await shell.start({ home })
  await shell.ready
  okValue(await shell.invoke('main', 'set_auth_storage_value', { key: 'privacy_consent_v1', value: 'granted' }))
  const page = await shell.page('main')
  await viewShown(page, 'login')
  await submitPassword(page, { username, password: settings.demoPassword })
  await viewShown(page, 'home')
  return { shell, page }
}
