// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { coverGradient } from '../coverGradient.js'

describe('coverGradient', () => {
  it('draws a cover per user locally, the same for the same seed', () => {
    expect(coverGradient('u1')).toBe(coverGradient('u1'))
    expect(coverGradient('u1')).toMatch(/^linear-gradient\(\d+deg, #[0-9A-F]{6}, #[0-9A-F]{6}\)$/)
    expect(coverGradient('u1')).not.toMatch(/https?:/)
  })
})
