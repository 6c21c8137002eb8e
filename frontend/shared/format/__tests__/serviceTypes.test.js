// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { serviceTypeColor, serviceTypeLabel, serviceTypeTag } from '../serviceTypes.js'

describe('service types', () => {
  it.each([
    ['COMPANION', '陪', '#EC4899'],
    [' companion ', '陪', '#EC4899'],
    ['COACHING', '练', '#FF6B35'],
    ['coaching', '练', '#FF6B35'],
    ['', '练', '#FF6B35'],
    [null, '练', '#FF6B35'],
    ['OTHER', '练', '#FF6B35'],
  ])('%j is %s in %s', (type, label, color) => {
    expect(serviceTypeLabel(type)).toBe(label)
    expect(serviceTypeTag(type)).toBe(label)
    expect(serviceTypeColor(type)).toBe(color)
  })
})
