// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { LOCK_PASSWORD_ITERATIONS, createLockPasswordRecord, parseLockPasswordRecord, verifyLockPassword } from '../lockPassword.js'

const FAST = { iterations: 1000 }

describe('the lock password record', () => {
  it('is PBKDF2-SHA256 at the current iteration figure, with a 16-byte salt, and verifies', async () => {
    const raw = await createLockPasswordRecord('secret')
    const record = JSON.parse(raw)
    expect(Object.keys(record).sort()).toEqual(['alg', 'hash', 'iterations', 'salt'])
    expect(record).toMatchObject({ alg: 'PBKDF2-SHA256', iterations: LOCK_PASSWORD_ITERATIONS })
    expect(LOCK_PASSWORD_ITERATIONS).toBeGreaterThanOrEqual(600000)
    const parsed = parseLockPasswordRecord(raw)
    expect([parsed.salt.length, parsed.hash.length]).toEqual([16, 32])
    expect(raw).not.toContain('secret')
    expect(await verifyLockPassword('secret', raw)).toBe(true)
  })

  it('salts every record anew', async () => {
    const [a, b] = await Promise.all([createLockPasswordRecord('same', FAST), createLockPasswordRecord('same', FAST)])
    expect(JSON.parse(a).salt).not.toBe(JSON.parse(b).salt)
    expect(JSON.parse(a).hash).not.toBe(JSON.parse(b).hash)
  })

  it.each([
    ['the same characters without the blanks', 'pass word', true],
    ['the same characters with the blanks', '  pass word \t', true],
    ['other inner blanks', 'password', false],
    ['another case', 'Pass word', false],
    ['an empty entry', '   ', false],
  ])('a password set with surrounding blanks: %s', async (_, entry, expected) => {
    const raw = await createLockPasswordRecord('  pass word  ', FAST)
    expect(await verifyLockPassword(entry, raw)).toBe(expected)
  })

  it('refuses to make a record of an empty password', async () => {
    await expect(createLockPasswordRecord('  ', FAST)).rejects.toThrow()
  })

  it.each([
    ['no record', ''],
    ['not JSON', 'salt$hash'],
    ['another algorithm', JSON.stringify({ alg: 'SHA1', iterations: 1, salt: 'AAAA', hash: 'AAAA' })],
    ['an absurd iteration count', JSON.stringify({ alg: 'PBKDF2-SHA256', iterations: 1e12, salt: 'AAAA', hash: 'AAAA' })],
    ['a broken salt', JSON.stringify({ alg: 'PBKDF2-SHA256', iterations: 1000, salt: '%%', hash: 'AAAA' })],
  ])('matches nothing with %s', async (_, raw) => {
    expect(await verifyLockPassword('anything', raw)).toBe(false)
  })
})
