// @vitest-environment node
// Node, not happy-dom: the build script runs this codec under plain Node.
import { describe, expect, it } from 'vitest'
import { decodeRuntimeSecret, encodeRuntimeSecret } from '../runtimeSecret.js'

describe('runtime secret codec', () => {
  it.each([
    ['Chinese JSON', '{"name":"奎洛","items":["设置","关于"]}'],
    ['empty text', ''],
    ['astral characters', '{"emoji":"🦊𠀀"}'],
    ['a leading byte order mark', '\uFEFF{"a":1}'],
    ['long text', JSON.stringify({ blob: 'x'.repeat(5000), n: 1 })],
  ])('round-trips %s', (_, text) => {
    const payload = encodeRuntimeSecret(text)
    expect(payload).toMatch(/^[0-9a-f]*$/)
    expect(payload.length).toBe(2 * new TextEncoder().encode(text).length)
    expect(decodeRuntimeSecret(payload)).toBe(text)
  })

  it('keeps the payload format stable', () => {
    // Payloads baked into earlier builds must keep decoding.
    expect(encodeRuntimeSecret('{"a":"奎洛"}')).toBe('8285bc332b4da4c67c39663fe8d6')
  })

  it('hides repeated plaintext', () => {
    const payload = encodeRuntimeSecret('aaaaaaaa')
    expect(new Set(payload.match(/../g)).size).toBeGreaterThan(1)
    expect(payload).not.toContain('61')
  })

  it.each([
    ['surrounding whitespace and a newline', (p) => `  ${p}\r\n`],
    ['upper-case hex', (p) => p.toUpperCase()],
  ])('decodes despite %s', (_, alter) => {
    const text = '{"k":"值"}'
    expect(decodeRuntimeSecret(alter(encodeRuntimeSecret(text)))).toBe(text)
  })

  it.each([undefined, null, '', '   \n'])('decodes %j as empty text', (payload) => {
    expect(decodeRuntimeSecret(payload)).toBe('')
  })

  it.each([
    ['odd length', 'abc'],
    ['non-hex characters', 'zz'],
    ['inner whitespace', 'ab cd'],
    ['a sign prefix', '-1ab'],
    // The payload is reversed: dropping its first two characters drops the last byte.
    ['a truncated UTF-8 sequence', encodeRuntimeSecret('é').slice(2)],
    ['text cut inside a UTF-8 sequence', encodeRuntimeSecret('a奎').slice(2)],
  ])('rejects %s', (_, payload) => {
    expect(() => decodeRuntimeSecret(payload)).toThrow(new Error('invalid runtime secret payload'))
  })

  it('encodes only strings', () => {
    expect(() => encodeRuntimeSecret({ a: 1 })).toThrow(TypeError)
  })
})
