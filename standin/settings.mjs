// Settings of a local stand-in run, from the environment. The defaults serve local runs
// and tests on loopback only; none of them is a secret of any real deployment.
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..')

export const DEFAULTS = Object.freeze({
  host: '127.0.0.1',
  port: 18080,
  // Private RSA key of the body encryption; made on first run (gitignored folder).
  privateKeyPath: join(REPO_ROOT, '.standin', 'rsa-private.pem'),
  // The tracked template of the page's runtime configuration: the probe path and client
  // ids are read from here.
  runtimeConfigPath: join(REPO_ROOT, 'config', 'runtime-config.local.json'),
  // The template plus this stand-in's public key; the build prefers it to the template.
  localRuntimeConfigPath: join(REPO_ROOT, '.standin', 'runtime-config.json'),
  // HMAC key of chat user signatures, made on first run beside the private key.
  chatSigKeyName: 'chat-sig.key',
  chatAppId: 1400000001,
  chatSigTtlSeconds: 7 * 24 * 3600,
  // Password of the seeded demo accounts "demo" and "demo2" (local runs only).
  demoPassword: 'quillo-demo',
  accessTtlSeconds: 7200,
  refreshTtlSeconds: 30 * 24 * 3600,
  uploadLimitBytes: 20 * 1024 * 1024,
})

function positiveInt(value, fallback, name) {
  if (value === undefined || value === '') return fallback
  const parsed = Number(value)
  if (!Number.isInteger(parsed) || parsed <= 0) throw new Error(`${name} must be a positive integer, got "${value}"`)
  return parsed
}

// scrypt's N: a power of two from 2 up; unset keeps the stand-in's own.
function hashCost(value) {
  if (value === undefined || value === '') return undefined
  const parsed = Number(value)
  if (!Number.isInteger(parsed) || parsed < 2 || (parsed & (parsed - 1)) !== 0) {
    throw new Error(`QUILLO_STANDIN_PASSWORD_HASH_COST must be a power of two from 2 up, got "${value}"`)
  }
  return parsed
}

// The message names the variable only, never its value.
function chatKeyText(value) {
  if (value === undefined || value === '') return undefined
  if (value.length < 32) throw new Error('QUILLO_STANDIN_CHAT_SIG_KEY must hold at least 32 characters')
  return value
}

export function settingsFromEnv(env = process.env) {
  // 0: any free port (parallel test runs); the stand-in prints the one it got.
  const port = env.QUILLO_STANDIN_PORT === '0' ? 0 : positiveInt(env.QUILLO_STANDIN_PORT, DEFAULTS.port, 'QUILLO_STANDIN_PORT')
  if (port > 65535) throw new Error(`QUILLO_STANDIN_PORT out of range: ${port}`)
  return {
    host: DEFAULTS.host,
    port,
    privateKeyPath: env.QUILLO_STANDIN_PRIVATE_KEY || DEFAULTS.privateKeyPath,
    runtimeConfigPath: env.QUILLO_STANDIN_RUNTIME_CONFIG || DEFAULTS.runtimeConfigPath,
    localRuntimeConfigPath: env.QUILLO_STANDIN_LOCAL_RUNTIME_CONFIG || DEFAULTS.localRuntimeConfigPath,
    demoPassword: env.QUILLO_STANDIN_DEMO_PASSWORD || DEFAULTS.demoPassword,
    accessTtlMs: 1000 * positiveInt(env.QUILLO_STANDIN_ACCESS_TTL_S, DEFAULTS.accessTtlSeconds, 'QUILLO_STANDIN_ACCESS_TTL_S'),
    refreshTtlMs: 1000 * positiveInt(env.QUILLO_STANDIN_REFRESH_TTL_S, DEFAULTS.refreshTtlSeconds, 'QUILLO_STANDIN_REFRESH_TTL_S'),
    uploadLimitBytes: positiveInt(env.QUILLO_STANDIN_UPLOAD_LIMIT, DEFAULTS.uploadLimitBytes, 'QUILLO_STANDIN_UPLOAD_LIMIT'),
    allowedOrigins: env.QUILLO_STANDIN_ORIGINS
      ? env.QUILLO_STANDIN_ORIGINS.split(',')
          .map((o) => o.trim())
          .filter(Boolean)
      : undefined,
    chatSigKeyPath: env.QUILLO_STANDIN_CHAT_SIG_KEY_PATH || join(dirname(env.QUILLO_STANDIN_PRIVATE_KEY || DEFAULTS.privateKeyPath), DEFAULTS.chatSigKeyName),
    chatSigKey: chatKeyText(env.QUILLO_STANDIN_CHAT_SIG_KEY),
    chatAppId: positiveInt(env.QUILLO_STANDIN_CHAT_APP_ID, DEFAULTS.chatAppId, 'QUILLO_STANDIN_CHAT_APP_ID'),
    chatSigTtlMs: 1000 * positiveInt(env.QUILLO_STANDIN_CHAT_SIG_TTL_S, DEFAULTS.chatSigTtlSeconds, 'QUILLO_STANDIN_CHAT_SIG_TTL_S'),
    captchaEnabled: env.QUILLO_STANDIN_CAPTCHA === '1',
    passwordHashCost: hashCost(env.QUILLO_STANDIN_PASSWORD_HASH_COST),
    admin: env.QUILLO_STANDIN_ADMIN === '1',
    log: env.QUILLO_STANDIN_LOG === '1',
  }
}
