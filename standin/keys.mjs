// The stand-in's RSA key pair for local runs: the private key stays in a gitignored
// file made on first use; its public half goes into a local copy of the page's runtime
// configuration (gitignored, beside the key), which the build scrambles into the shell
// in place of the tracked template.
import { randomBytes } from 'node:crypto'
import { existsSync, linkSync, mkdirSync, readFileSync, renameSync, unlinkSync, writeFileSync } from 'node:fs'
import { dirname } from 'node:path'
import { generatePrivateKeyPem, publicKeyBase64 } from './crypto.mjs'

// A secret file made on first use, readable by its owner only.
function ensureSecretFile(path, make) {
  if (!existsSync(path)) {
    mkdirSync(dirname(path), { recursive: true, mode: 0o700 })
    const temporary = `${path}.${process.pid}.tmp`
    writeFileSync(temporary, make(), { mode: 0o600 })
    try {
      // A link fails when the name exists, so of two first runs at once one key stays.
      linkSync(temporary, path)
    } catch (error) {
      if (error.code !== 'EEXIST') throw error
    } finally {
      unlinkSync(temporary)
    }
  }
  return readFileSync(path, 'utf8')
}

export const ensurePrivateKey = (path) => ensureSecretFile(path, generatePrivateKeyPem)

// The HMAC key of chat user signatures: from the environment when given, else a file made
// beside the private key. It never leaves the stand-in's settings and is never logged.
export function chatSigKey({ chatSigKey: given, chatSigKeyPath }) {
  if (given) return Buffer.from(given, 'utf8')
  const key = Buffer.from(ensureSecretFile(chatSigKeyPath, () => `${randomBytes(32).toString('base64')}\n`).trim(), 'base64')
  if (key.length < 16) throw new Error(`the chat signature key file ${chatSigKeyPath} is malformed; delete it to make a new one`)
  return key
}

export function readRuntimeConfig(path) {
  return JSON.parse(readFileSync(path, 'utf8').replace(/^\uFEFF/, ''))
}

// A runtime configuration whose loopback lines (API, chat socket, weather widget) use
// `port`; other lines stay as they are.
export function withLoopbackPort(config, port) {
  const moved = (address) => {
    let url
    try {
      url = new URL(address)
    } catch {
      return address
    }
    if (url.hostname !== '127.0.0.1' && url.hostname !== 'localhost') return address
    url.port = String(port)
    return address.endsWith('/') ? url.href : url.href.replace(/\/$/, '')
  }
  return {
    ...config,
    ...(Array.isArray(config.baseUrls) ? { baseUrls: config.baseUrls.map(moved) } : {}),
    ...(typeof config.imSocketUrl === 'string' ? { imSocketUrl: moved(config.imSocketUrl) } : {}),
    ...Object.fromEntries(
      ['weatherBaseUrl', 'weatherIconBaseUrl'].filter((name) => typeof config[name] === 'string').map((name) => [name, moved(config[name])]),
    ),
  }
}

const sameJson = (a, b) => JSON.stringify(a) === JSON.stringify(b)

// Writes the template with the key in "rsaPublicKeyBase64" to outputPath when that file
// does not already hold exactly this text. With a `port` (not 0, which is only known once
// listening) the loopback lines point at it, so the build reaches the stand-in where it
// listens; the template's layout is kept unless those lines had to move. Gives whether
// the output changed.
export function syncPublicKey(templatePath, outputPath, publicKey, { port = 0 } = {}) {
  const original = readFileSync(templatePath, 'utf8')
  const config = JSON.parse(original.replace(/^\uFEFF/, ''))
  const moved = port ? withLoopbackPort(config, port) : config
  const member = /("rsaPublicKeyBase64"\s*:\s*)"(?:[^"\\]|\\.)*"/
  const updated =
    member.test(original) && sameJson(moved, config)
      ? original.replace(member, (_, head) => `${head}${JSON.stringify(publicKey)}`)
      : `${JSON.stringify({ ...moved, rsaPublicKeyBase64: publicKey }, null, 2)}\n`
  if (existsSync(outputPath) && readFileSync(outputPath, 'utf8') === updated) return false
  mkdirSync(dirname(outputPath), { recursive: true, mode: 0o700 })
  const temporary = `${outputPath}.${process.pid}.tmp`
  writeFileSync(temporary, updated)
  renameSync(temporary, outputPath)
  return true
}

export function prepareKeys(settings) {
  const { privateKeyPath, runtimeConfigPath, localRuntimeConfigPath, port } = settings
  const privateKeyPem = ensurePrivateKey(privateKeyPath)
  const publicKey = publicKeyBase64(privateKeyPem)
  const changed = syncPublicKey(runtimeConfigPath, localRuntimeConfigPath, publicKey, { port })
  return { privateKeyPem, publicKey, changed, chatSigKey: chatSigKey(settings) }
}
