// The marketplace's body encryption on the server's side, with node:crypto alone (the
// page uses crypto-js and JSEncrypt, so a fault on either side shows in the tests).
import { constants, createCipheriv, createDecipheriv, createPrivateKey, createPublicKey, generateKeyPairSync, privateDecrypt } from 'node:crypto'

const BASE64 = /^[A-Za-z0-9+/]+={0,2}$/
const WRAPPED_KEY_TEXT = /^[A-Za-z0-9+/]{43}=$/ // Base64 of 32 bytes

export function generatePrivateKeyPem() {
  const { privateKey } = generateKeyPairSync('rsa', { modulusLength: 2048 })
  return privateKey.export({ type: 'pkcs8', format: 'pem' })
}

// Base64 of the DER SubjectPublicKeyInfo: the form the runtime configuration carries.
export function publicKeyBase64(privateKeyPem) {
  return createPublicKey(createPrivateKey(privateKeyPem)).export({ type: 'spki', format: 'der' }).toString('base64')
}

// Unwraps the "encrypt-key" header: RSAES-PKCS1-v1_5 over the Base64 text of the 32
// key bytes. Node refuses PKCS#1 v1.5 private decryption, so the padding is removed
// here from the raw result. Every failure gives null alike, so nothing tells a caller
// which check failed.
export function createKeyUnwrapper(privateKeyPem) {
  const key = createPrivateKey(privateKeyPem)
  const size = key.asymmetricKeyDetails.modulusLength / 8
  return function unwrap(wrappedBase64) {
    const text = String(wrappedBase64 ?? '').trim()
    if (!BASE64.test(text)) return null
    let block = Buffer.from(text, 'base64')
    if (block.length === 0 || block.length > size) return null
    if (block.length < size) block = Buffer.concat([Buffer.alloc(size - block.length), block])
    let encoded
    try {
      encoded = privateDecrypt({ key, padding: constants.RSA_NO_PADDING }, block)
    } catch {
      return null
    }
    let separator = -1
    for (let i = 2; i < encoded.length; i++) {
      if (encoded[i] === 0) {
        separator = i
        break
      }
    }
    // 0x00 0x02, at least eight non-zero padding bytes, 0x00, the message.
    if (encoded[0] !== 0 || encoded[1] !== 2 || separator < 10) return null
    const message = encoded.subarray(separator + 1).toString('latin1')
    if (!WRAPPED_KEY_TEXT.test(message)) return null
    return Buffer.from(message, 'base64')
  }
}

export function aesEncrypt(key, plainText) {
  const cipher = createCipheriv('aes-256-ecb', key, null)
  return Buffer.concat([cipher.update(plainText, 'utf8'), cipher.final()]).toString('base64')
}

const strictUtf8 = new TextDecoder('utf-8', { fatal: true })

// Throws on anything that is not Base64 of a well-padded ciphertext of UTF-8 text.
export function aesDecrypt(key, cipherBase64) {
  const text = String(cipherBase64).trim()
  if (!BASE64.test(text)) throw new Error('not base64')
  const decipher = createDecipheriv('aes-256-ecb', key, null)
  const plain = Buffer.concat([decipher.update(Buffer.from(text, 'base64')), decipher.final()])
  return strictUtf8.decode(plain)
}
