// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { audioBubbleLayout, imageBoxSize, messageStateIcon, videoBoxSize } from '../bubbleLayout.js'

describe('bubble sizes', () => {
  it.each([
    [200, 600, { width: 200, height: 320 }],
    [1000, 500, { width: 320, height: 160 }],
    [100, 80, { width: 100, height: 80 }],
    [50, 400, { width: 180, height: 320 }],
    [100, 240, { width: 180, height: 320 }],
    [100, 239, { width: 100, height: 239 }],
    [250, 600, { width: 250, height: 320 }],
    [500, 1200, { width: 320, height: 320 }],
    [2000, 2000, { width: 320, height: 320 }],
    [300, 700, { width: 137, height: 320 }],
    [1000, 10, { width: 320, height: 3 }],
    [320, 320, { width: 320, height: 320 }],
    [0, 10, null],
    [-5, 10, null],
  ])('a picture of %d x %d', (w, h, box) => {
    expect(imageBoxSize(w, h)).toEqual(box)
  })

  it.each([
    [160, 90, { width: 320, height: 180 }],
    [15, 200, null],
    [200, 15, null],
    [16, 16, { width: 260, height: 260 }],
    [180, 320, { width: 146, height: 260 }],
    [1920, 1080, { width: 320, height: 180 }],
    [0, 0, null],
  ])('a video cover of %d x %d', (w, h, box) => {
    expect(videoBoxSize(w, h)).toEqual(box)
  })

  it.each([
    [3, 8, '3"'],
    [60, 17, '60"'],
    [0, 7, '0"'],
    [1, 8, '1"'],
    [4, 8, '4"'],
    [5, 9, '5"'],
    [2.4, 8, '2"'],
    [36, 16, '36"'],
    [37, 17, '37"'],
    [300, 17, '300"'],
  ])('a %d-second voice has %d bars', (seconds, bars, duration) => {
    const layout = audioBubbleLayout(seconds, '9:05')
    expect([layout.bars.length, layout.duration]).toEqual([bars, duration])
    expect(layout.bars.slice(0, 8)).toEqual([4, 8, 12, 16, 8, 12, 4, 4].slice(0, Math.min(8, bars)))
    expect(layout.width).toBeGreaterThanOrEqual(148)
    expect(layout.width).toBeLessThanOrEqual(320)
  })

  it.each([
    [{ isSelf: false, status: 'sending' }, {}, ''],
    [{ isSelf: true, status: 'unSend' }, {}, 'sending'],
    [{ isSelf: true, status: 'fail' }, {}, 'failed'],
    [{ isSelf: true, status: 'success', isPeerRead: true }, { showReadStatus: true }, 'read'],
    [{ isSelf: true, status: 'success' }, { showReadStatus: true }, 'sent'],
    [{ isSelf: true, status: 'success' }, { showReadStatus: false }, ''],
    [{ isSelf: true, status: 'success' }, { conversationKind: 'group', showReadStatus: true }, ''],
  ])('state icon of %j with %j', (message, options, icon) => {
    expect(messageStateIcon(message, options)).toBe(icon)
  })
})
