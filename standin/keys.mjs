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

// Writes the template with the key in "rsaPublicKeyBase64" to outputPath when that file
// does not already hold exactly this text; the template's other members and layout are
// kept. Gives whether the output changed.
export function syncPublicKey(templatePath, outputPath, publicKey) {
  const original = readFileSync(templatePath, 'utf8')
  const config = JSON.parse(original.replace(/^\uFEFF/, ''))
  const member = /("rsaPublicKeyBase64"\s*:\s*)"(?:[^"\\]|\\.)*"/
  const updated = member.test(original)
    ? original.replace(member, (_, head) => `${head}${JSON.stringify(publicKey)}`)
    : `${JSON.stringify({ ...config, rsaPublicKeyBase64: publicKey }, null, 2)}\n`
  if (existsSync(outputPath) && readFileSync(outputPath, 'utf8') === updated) return false
  mkdirSync(dirname(outputPath), { recursive: true, mode: 0o700 })
  const temporary = `${outputPath}.${process.pid}.tmp`
  writeFileSync(temporary, updated)
  renameSync(temporary, outputPath)
  return true
}

export function prepareKeys(settings) {
  const { privateKeyPath, runtimeConfigPath, localRuntimeConfigPath } = settings
  const privateKeyPem = ensurePrivateKey(privateKeyPath)
  const publicKey = publicKeyBase64(privateKeyPem)
  const changed = syncPublicKey(runtimeConfigPath, localRuntimeConfigPath, publicKey)
  return { privateKeyPem, publicKey, changed, chatSigKey: chatSigKey(settings) }
}
