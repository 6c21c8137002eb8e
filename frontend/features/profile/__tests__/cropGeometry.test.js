// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { clampOffset, cropFileName, frameSize, outputSize, renderCrop, shownSize, sourceRect } from '../cropGeometry.js'

// A canvas that records what was drawn and encodes nothing.
function fakeCanvas() {
  const canvas = {
    width: 0,
    height: 0,
    draws: [],
    getContext: () => ({ drawImage: (...args) => canvas.draws.push(args) }),
    toBlob: (done, type, quality) => done(new Blob(['jpeg'], { type })) || (canvas.quality = quality),
  }
  return canvas
}

describe('the crop frame', () => {
  it.each([
    [500, 400, 1, { width: 360, height: 360 }],
    [500, 400, 1.5, { width: 460, height: 460 / 1.5 }],
    [900, 300, 1.5, { width: 390, height: 260 }],
    [100, 100, 1, { width: 120, height: 120 }],
  ])('in a %i x %i stage with ratio %f', (w, h, ratio, size) => {
    const frame = frameSize(w, h, ratio)
    expect(frame.width).toBeCloseTo(size.width)
    expect(frame.height).toBeCloseTo(size.height)
    expect(frame.left).toBeCloseTo((w - frame.width) / 2)
  })

  it('keeps the picture over the frame whatever the offset', () => {
    const frame = { width: 300, height: 200 }
    const shown = shownSize(frame, { width: 4000, height: 1000 }, 1)
    expect(shown).toEqual({ width: 800, height: 200 })
    expect(clampOffset({ x: 999, y: 50 }, frame, shown)).toEqual({ x: 250, y: 0 })
    expect(clampOffset({ x: -999, y: -50 }, frame, shown)).toEqual({ x: -250, y: 0 })
  })
})

describe('the crop output', () => {
  it('turns a 4000 x 1000 picture into a 1200 x 800 cover from its middle, and an avatar into 1024 x 1024', async () => {
    const frame = frameSize(560, 360, 1.5)
    const image = { naturalWidth: 4000, naturalHeight: 1000 }
    const canvas = fakeCanvas()
    const file = await renderCrop({
      image,
      frame,
      zoom: 1,
      offset: { x: 0, y: 0 },
      outputWidth: 1200,
      ratio: 1.5,
      createCanvas: () => canvas,
      now: () => 1700000000000,
    })
    expect([canvas.width, canvas.height]).toEqual([1200, 800])
    const [, x, y, width, height, dx, dy, dw, dh] = canvas.draws[0]
    expect([x, y, width, height]).toEqual([1250, 0, 1500, 1000])
    expect([dx, dy, dw, dh]).toEqual([0, 0, 1200, 800])
    expect([file.name, file.type]).toEqual(['crop-1700000000000.jpg', 'image/jpeg'])
    expect(canvas.quality).toBe(0.92)

    expect(outputSize(1024, 1)).toEqual({ width: 1024, height: 1024 })
    expect(outputSize(undefined, 1)).toEqual({ width: 1024, height: 1024 })
    expect(outputSize(100, 4)).toEqual({ width: 320, height: 320 })
    expect(cropFileName(5)).toBe('crop-5.jpg')
  })

  it('reads the rectangle under a zoomed and moved frame, clipped to the picture', () => {
    const frame = { width: 200, height: 200 }
    const image = { width: 1000, height: 1000 }
    // Zoom 2 shows 400 x 400; moved fully right the frame sits over the left quarter.
    expect(sourceRect(frame, image, 2, { x: 100, y: 0 })).toEqual({ x: 0, y: 250, width: 500, height: 500 })
  })
})
