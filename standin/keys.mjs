// The stand-in's RSA key pair for local runs: the private key stays in a gitignored
// file made on first use; its public half is written into the page's runtime
// configuration, which the build scrambles into the shell.
import { existsSync, linkSync, mkdirSync, readFileSync, unlinkSync, writeFileSync } from 'node:fs'
import { dirname } from 'node:path'
import { generatePrivateKeyPem, publicKeyBase64 } from './crypto.mjs'

export function ensurePrivateKey(path) {
  if (!existsSync(path)) {
    mkdirSync(dirname(path), { recursive: true, mode: 0o700 })
    const temporary = `${path}.${process.pid}.tmp`
    writeFileSync(temporary, generatePrivateKeyPem(), { mode: 0o600 })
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

export function readRuntimeConfig(path) {
  return JSON.parse(readFileSync(path, 'utf8').replace(/^\uFEFF/, ''))
}

// Writes the key into "rsaPublicKeyBase64" when it differs; every other member and the
// file's layout stay as they are. Gives whether the file changed.
export function syncPublicKey(runtimeConfigPath, publicKey) {
  const original = readFileSync(runtimeConfigPath, 'utf8')
  const config = JSON.parse(original.replace(/^\uFEFF/, ''))
  if (config.rsaPublicKeyBase64 === publicKey) return false
  const member = /("rsaPublicKeyBase64"\s*:\s*)"(?:[^"\\]|\\.)*"/
  const updated = member.test(original)
    ? original.replace(member, (_, head) => `${head}${JSON.stringify(publicKey)}`)
    : `${JSON.stringify({ ...config, rsaPublicKeyBase64: publicKey }, null, 2)}\n`
  writeFileSync(runtimeConfigPath, updated)
  return true
}

export function prepareKeys({ privateKeyPath, runtimeConfigPath }) {
  const privateKeyPem = ensurePrivateKey(privateKeyPath)
  const publicKey = publicKeyBase64(privateKeyPem)
  const changed = syncPublicKey(runtimeConfigPath, publicKey)
  return { privateKeyPem, publicKey, changed }
}
