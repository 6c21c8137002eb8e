// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { formatBytes } from '../sizes.js'

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [-5, '0 B'],
    ['x', '0 B'],
    [Number.NaN, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [10239, '10.0 KB'],
    [10240, '10 KB'],
    [1024 * 1024 - 1, '1024 KB'],
    [1024 * 1024, '1.0 MB'],
    [10 * 1024 * 1024 - 1, '10.0 MB'],
    [10 * 1024 * 1024, '10 MB'],
    [1024 ** 3, '1.0 GB'],
    [25.5 * 1024 ** 3, '25.5 GB'],
  ])('%s bytes read %s', (bytes, expected) => expect(formatBytes(bytes)).toBe(expected))
})
