// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { readableInk } from '../readableInk.js'

describe('readableInk', () => {
  it.each([
    ['#4c1d95', '#ffffff'],
    ['#f59e0b', '#000000'],
    ['#10b981', '#000000'],
    ['#1d4ed8', '#ffffff'],
    ['#fff', '#000000'],
    ['rgb(0, 0, 0)', '#ffffff'],
    [undefined, '#ffffff'],
  ])('%s takes %s', (fill, ink) => {
    expect(readableInk(fill)).toBe(ink)
  })
})
