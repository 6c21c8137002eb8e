// @vitest-environment node
// The page's crypto-js/JSEncrypt side against the stand-in's node:crypto side.
import { generateKeyPairSync } from 'node:crypto'
import { describe, expect, it } from 'vitest'
import { aesDecrypt, aesEncrypt, createKeyUnwrapper } from '../../../standin/crypto.mjs'
import {
  MAX_SPARE_KEYS,
  RSA_FAILED,
  createApiCrypto,
  decryptWithAes,
  encryptAesKeyWithRsaKey,
  encryptJsonBody,
  encryptWithAes,
  generateAesKey,
  toPublicKeyPem,
} from '../apiCrypto.js'

const { privateKey, publicKey } = generateKeyPairSync('rsa', { modulusLength: 2048 })
const PRIVATE_PEM = privateKey.export({ type: 'pkcs8', format: 'pem' })
const PUBLIC_B64 = publicKey.export({ type: 'spki', format: 'der' }).toString('base64')
const unwrap = createKeyUnwrapper(PRIVATE_PEM)

describe('apiCrypto', () => {
  it('makes 32-character keys of the 62-letter alphabet, never the same twice', () => {
    const keys = Array.from({ length: 50 }, () => generateAesKey())
    for (const key of keys) expect(key).toMatch(/^[A-Za-z0-9]{32}$/)
    expect(new Set(keys).size).toBe(keys.length)
    expect(generateAesKey(8)).toHaveLength(8)
  })

  it('encrypts as AES-256-ECB with PKCS#7, as node:crypto does, both ways', () => {
    const key = generateAesKey()
    const json = JSON.stringify({ username: '演示', password: 'pa"ss\\word', n: 1 })
    expect(aesDecrypt(Buffer.from(key), encryptWithAes(json, key))).toBe(json)
    expect(decryptWithAes(aesEncrypt(Buffer.from(key), json), key)).toBe(json)
    expect(decryptWithAes(encryptJsonBody({ a: [1, '二'] }, key), key)).toBe('{"a":[1,"二"]}')
    // A block-sized text gets a whole block of padding.
    expect(Buffer.from(encryptWithAes('x'.repeat(16), key), 'base64')).toHaveLength(32)
  })

  it('wraps the Base64 of the key with RSA PKCS#1 v1.5, freshly each time', () => {
    const key = generateAesKey()
    const first = encryptAesKeyWithRsaKey(key, PUBLIC_B64)
    const second = encryptAesKeyWithRsaKey(key, PUBLIC_B64)
    expect(first).not.toBe(second)
    expect(unwrap(first).toString('latin1')).toBe(key)
    expect(unwrap(second).toString('latin1')).toBe(key)
  })

  it('puts the public key into PEM lines of 64 characters', () => {
    const lines = toPublicKeyPem(PUBLIC_B64).split('\n')
    expect(lines[0]).toBe('-----BEGIN PUBLIC KEY-----')
    expect(lines.at(-1)).toBe('-----END PUBLIC KEY-----')
    expect(lines.slice(1, -2).every((line) => line.length === 64)).toBe(true)
    expect(lines.slice(1, -1).join('')).toBe(PUBLIC_B64)
  })

  it.each([
    ['no key', ''],
    ['a malformed key', 'not-a-key'],
  ])('fails with the fixed text for %s', (_, key) => {
    expect(() => encryptAesKeyWithRsaKey(generateAesKey(), key)).toThrow(RSA_FAILED)
  })

  it('reads the configured key when it wraps, so a later configuration applies', () => {
    let configured = ''
    const apiCrypto = createApiCrypto(() => configured)
    expect(() => apiCrypto.encryptAesKeyWithRsa('k'.repeat(32))).toThrow(RSA_FAILED)
    configured = PUBLIC_B64
    expect(unwrap(apiCrypto.encryptAesKeyWithRsa('k'.repeat(32))).toString()).toBe('k'.repeat(32))
  })
})

describe('keys wrapped ahead of need', () => {
  const other = generateKeyPairSync('rsa', { modulusLength: 2048 })
  const OTHER_B64 = other.publicKey.export({ type: 'spki', format: 'der' }).toString('base64')
  const unwrapOther = createKeyUnwrapper(other.privateKey.export({ type: 'pkcs8', format: 'pem' }))

  it('gives each prepared key to one request only, then makes new ones', () => {
    const apiCrypto = createApiCrypto(() => PUBLIC_B64)
    expect(apiCrypto.prepareWrappedKeys(2)).toBe(2)
    const taken = Array.from({ length: 3 }, () => apiCrypto.takeWrappedKey())
    expect(new Set(taken.map((pair) => pair.key)).size).toBe(3)
    for (const { key, wrapped } of taken) expect(unwrap(wrapped).toString('latin1')).toBe(key)
  })

  it('drops keys wrapped under a public key that has changed since', () => {
    let configured = PUBLIC_B64
    const apiCrypto = createApiCrypto(() => configured)
    apiCrypto.prepareWrappedKeys(2)
    configured = OTHER_B64
    const { key, wrapped } = apiCrypto.takeWrappedKey()
    expect(unwrapOther(wrapped).toString('latin1')).toBe(key)
  })

  it.each([
    ['a bounded number', () => PUBLIC_B64, 50, MAX_SPARE_KEYS],
    ['none for a count that is no number', () => PUBLIC_B64, 'x', 0],
    ['none, quietly, without a usable public key', () => 'not-a-key', 2, 0],
  ])('prepares %s', (_, publicKey, count, prepared) => {
    const apiCrypto = createApiCrypto(publicKey)
    expect(apiCrypto.prepareWrappedKeys(count)).toBe(prepared)
  })

  it('still fails with the fixed text when a request needs a key it cannot wrap', () => {
    const apiCrypto = createApiCrypto(() => '')
    apiCrypto.prepareWrappedKeys(2)
    expect(() => apiCrypto.takeWrappedKey()).toThrow(RSA_FAILED)
  })
})
