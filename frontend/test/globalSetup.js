// Once per Vitest run: the stand-ins' RSA key pair, handed to every test file
// (test/standin.js), so no file waits on making a key of its own; and the bundled packages
// (test/bundledPackages.js), made before any worker needs it.
import { generateKeyPairSync } from 'node:crypto'
import { bundlePackages } from './bundledPackages.js'

export default async function setup(project) {
  await bundlePackages()
  const { privateKey, publicKey } = generateKeyPairSync('rsa', { modulusLength: 2048 })
  project.provide('standinKeyPair', {
    privateKeyPem: privateKey.export({ type: 'pkcs8', format: 'pem' }),
    publicKeyBase64: publicKey.export({ type: 'spki', format: 'der' }).toString('base64'),
  })
}
