// Once per Vitest run: the stand-ins' RSA key pair, handed to every test file
// (test/standin.js), so no file waits on making a key of its own.
import { generateKeyPairSync } from 'node:crypto'

export default function setup(project) {
  const { privateKey, publicKey } = generateKeyPairSync('rsa', { modulusLength: 2048 })
  project.provide('standinKeyPair', {
    privateKeyPem: privateKey.export({ type: 'pkcs8', format: 'pem' }),
    publicKeyBase64: publicKey.export({ type: 'spki', format: 'der' }).toString('base64'),
  })
}
