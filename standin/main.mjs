#!/usr/bin/env node
// Runs the stand-in marketplace on loopback until SIGTERM or SIGINT.
//   node standin/main.mjs            prepare the keys, then serve
//   node standin/main.mjs --prepare  only make the key pair and write the public key
import { prepareKeys, readRuntimeConfig } from './keys.mjs'
import { settingsFromEnv } from './settings.mjs'

function fatal(message) {
  process.stderr.write(`standin: ${message}\n`)
  process.exit(1)
}

const args = process.argv.slice(2)
if (args.some((arg) => arg !== '--prepare')) fatal(`unknown argument: ${args.join(' ')}`)

let settings
let keys
try {
  settings = settingsFromEnv()
  keys = prepareKeys(settings)
} catch (error) {
  fatal(error.message)
}
if (keys.changed) {
  process.stdout.write(`standin: wrote the public key into ${settings.localRuntimeConfigPath}; rebuild the client to use it\n`)
}
if (args.includes('--prepare')) process.exit(0)

// Loaded only to serve, so --prepare works before the packages are installed.
let server
try {
  server = await import('./server.mjs')
} catch (error) {
  if (error.code !== 'ERR_MODULE_NOT_FOUND') throw error
  fatal(`its packages are missing (run scripts/setup, or npm ci in standin/): ${error.message}`)
}

const runtimeConfig = readRuntimeConfig(settings.runtimeConfigPath)
const clientIds = ['webClientId', 'windowsClientId', 'macosClientId'].map((name) => String(runtimeConfig[name] ?? '').trim()).filter(Boolean)

const standin = server.createStandin({
  privateKeyPem: keys.privateKeyPem,
  demoPassword: settings.demoPassword,
  probePath: String(runtimeConfig.baseUrlProbePath ?? '').trim() || '/health',
  clientIds,
  accessTtlMs: settings.accessTtlMs,
  refreshTtlMs: settings.refreshTtlMs,
  uploadLimitBytes: settings.uploadLimitBytes,
  chatSigKey: keys.chatSigKey,
  chatAppId: settings.chatAppId,
  chatSigTtlMs: settings.chatSigTtlMs,
  captchaEnabled: settings.captchaEnabled,
  ...(settings.passwordHashCost ? { passwordHashCost: settings.passwordHashCost } : {}),
  ...(settings.allowedOrigins ? { allowedOrigins: settings.allowedOrigins } : {}),
  admin: settings.admin,
  log: settings.log,
})

try {
  const origin = await standin.listen(settings.port, settings.host)
  process.stdout.write(`standin: listening on ${origin}\n`)
} catch (error) {
  fatal(`cannot listen on ${settings.host}:${settings.port}: ${error.message}`)
}

let stopping = false
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, async () => {
    if (stopping) return
    stopping = true
    await standin.close()
    process.stdout.write('standin: stopped\n')
    process.exit(0)
  })
}
