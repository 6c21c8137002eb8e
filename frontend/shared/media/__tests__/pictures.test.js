// @vitest-environment node
// Pictures before an upload: redrawn only when that makes them smaller.
import { describe, expect, it, vi } from 'vitest'
import { compressPicture } from '../pictures.js'

const sized = (bytes, type = 'image/png', name = 'shot.png') => new File([new Uint8Array(bytes)], name, { type })
const codec = (jpegBytes) => ({
  decode: async () => ({}),
  naturalSize: () => ({ width: 10, height: 10 }),
  encodeJpeg: async () => new Blob([new Uint8Array(jpegBytes)], { type: 'image/jpeg' }),
  release: () => {},
})

describe('picture compression', () => {
  it('keeps the redraw only when it is smaller, and never redraws a GIF', async () => {
    const smaller = await compressPicture(sized(100), codec(40))
    expect([smaller.name, smaller.type, smaller.size]).toEqual(['shot.jpg', 'image/jpeg', 40])
    expect(await compressPicture(sized(100), codec(100))).toMatchObject({ name: 'shot.png', size: 100 })
    const gif = sized(100, 'image/gif', 'a.gif')
    expect(await compressPicture(gif, codec(1))).toBe(gif)
  })

  it('asks a codec that redraws on its own for a white JPEG of quality 0.88, and keeps the picture when that fails', async () => {
    const redrawJpeg = vi.fn(async () => new Blob([new Uint8Array(40)], { type: 'image/jpeg' }))
    const smaller = await compressPicture(sized(100, 'image/webp', 'shot.webp'), { redrawJpeg })
    expect([smaller.name, smaller.type, smaller.size]).toEqual(['shot.jpg', 'image/jpeg', 40])
    expect(redrawJpeg.mock.calls[0][1]).toMatchObject({ quality: 0.88, background: '#ffffff' })
    const kept = sized(100)
    expect(await compressPicture(kept, { redrawJpeg: async () => Promise.reject(new Error('picture redraw failed')) })).toBe(kept)
  })
})
