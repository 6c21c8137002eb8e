// Body encryption of the marketplace API: a fresh AES-256 key per request (ECB, PKCS#7,
// Base64 on the wire), wrapped with the server's RSA public key (PKCS#1 v1.5).
import AES from 'crypto-js/aes'
import Base64 from 'crypto-js/enc-base64'
import Utf8 from 'crypto-js/enc-utf8'
import ECB from 'crypto-js/mode-ecb'
import Pkcs7 from 'crypto-js/pad-pkcs7'
import { JSEncrypt } from 'jsencrypt'

const KEY_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'
export const RSA_FAILED = 'RSA encryption failed for AES key'

export function generateAesKey(length = 32) {
  const values = new Uint32Array(length)
  globalThis.crypto.getRandomValues(values)
  let key = ''
  for (const value of values) key += KEY_ALPHABET[value % KEY_ALPHABET.length]
  return key
}

const cipherOptions = { mode: ECB, padding: Pkcs7 }

export function encryptWithAes(plainText, key) {
  return AES.encrypt(Utf8.parse(plainText), Utf8.parse(key), cipherOptions).ciphertext.toString(Base64)
}

export function decryptWithAes(cipherBase64, key) {
  const ciphertext = Base64.parse(String(cipherBase64).trim())
  return AES.decrypt({ ciphertext }, Utf8.parse(key), cipherOptions).toString(Utf8)
}

export function encryptJsonBody(value, key) {
  return encryptWithAes(JSON.stringify(value), key)
}

export function toPublicKeyPem(publicKeyBase64) {
  const body = String(publicKeyBase64 ?? '').replace(/\s+/g, '')
  const lines = body.match(/.{1,64}/g) ?? []
  return ['-----BEGIN PUBLIC KEY-----', ...lines, '-----END PUBLIC KEY-----'].join('\n')
}

export function encryptAesKeyWithRsaKey(key, publicKeyBase64) {
  let wrapped
  try {
    const rsa = new JSEncrypt()
    rsa.setPublicKey(toPublicKeyPem(publicKeyBase64))
    wrapped = rsa.encrypt(Base64.stringify(Utf8.parse(key)))
  } catch {
    wrapped = false
  }
  if (!wrapped) throw new Error(RSA_FAILED)
  return wrapped
}

// At most this many keys are wrapped ahead of need.
export const MAX_SPARE_KEYS = 4

// The object the request layer uses; the public key is read when a key is wrapped, so a
// configuration loaded later applies.
export function createApiCrypto(publicKeyBase64) {
  // Keys wrapped ahead of need, each with the public key that wrapped it; each goes to
  // one request only.
  let spares = []

  const freshWrappedKey = (publicKey) => {
    const key = generateAesKey()
    return { key, wrapped: encryptAesKeyWithRsaKey(key, publicKey), publicKey }
  }

  return {
    generateAesKey,
    encryptWithAes,
    decryptWithAes,
    encryptJsonBody,
    encryptAesKeyWithRsa: (key) => encryptAesKeyWithRsaKey(key, publicKeyBase64()),

    // A new key and its wrapped form for one request: one prepared ahead when there is
    // one under the current public key, otherwise made now.
    takeWrappedKey() {
      const publicKey = publicKeyBase64()
      spares = spares.filter((spare) => spare.publicKey === publicKey)
      const { key, wrapped } = spares.shift() ?? freshWrappedKey(publicKey)
      return { key, wrapped }
    },

    // Wraps keys for the next `count` requests while the page waits on something else
    // (the RSA step is the costly part of an encrypted request). A key that cannot be
    // wrapped is left for the request, which then fails with the reason.
    prepareWrappedKeys(count) {
      const publicKey = publicKeyBase64()
      spares = spares.filter((spare) => spare.publicKey === publicKey)
      const wanted = Math.min(Math.max(0, Math.trunc(Number(count) || 0)), MAX_SPARE_KEYS)
      try {
        while (spares.length < wanted) spares.push(freshWrappedKey(publicKey))
      } catch {
        // the request that needs a key reports it
      }
      return spares.length
    },
  }
}
