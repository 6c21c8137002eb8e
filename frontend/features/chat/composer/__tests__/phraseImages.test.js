// A quick phrase's pictures: redrawn only when that makes them smaller, 5 MiB at most
// after that, and an upload answer without a usable resource id refused.
import { describe, expect, it, vi } from 'vitest'
import { BAD_RESOURCE_ID, compressPhraseImage, phraseImageSize, tooManyImagesText, uploadPhraseImage } from '../phraseImages.js'

const sized = (bytes, type = 'image/png', name = 'shot.png') => new File([new Uint8Array(bytes)], name, { type })
const codec = (jpegBytes) => ({
  decode: async () => ({}),
  naturalSize: () => ({ width: 10, height: 10 }),
  encodeJpeg: async () => new Blob([new Uint8Array(jpegBytes)], { type: 'image/jpeg' }),
  release: () => {},
})

describe('quick phrase pictures', () => {
  it('keeps the redraw only when it is smaller, and never redraws a GIF', async () => {
    const smaller = await compressPhraseImage(sized(100), codec(40))
    expect([smaller.name, smaller.type, smaller.size]).toEqual(['shot.jpg', 'image/jpeg', 40])
    expect(await compressPhraseImage(sized(100), codec(100))).toMatchObject({ name: 'shot.png', size: 100 })
    const gif = sized(100, 'image/gif', 'a.gif')
    expect(await compressPhraseImage(gif, codec(1))).toBe(gif)
  })

  it('asks a codec that redraws on its own for a white JPEG of quality 0.88, and keeps the picture when that fails', async () => {
    const redrawJpeg = vi.fn(async () => new Blob([new Uint8Array(40)], { type: 'image/jpeg' }))
    const smaller = await compressPhraseImage(sized(100, 'image/webp', 'shot.webp'), { redrawJpeg })
    expect([smaller.name, smaller.type, smaller.size]).toEqual(['shot.jpg', 'image/jpeg', 40])
    expect(redrawJpeg.mock.calls[0][1]).toMatchObject({ quality: 0.88, background: '#ffffff' })
    const kept = sized(100)
    expect(await compressPhraseImage(kept, { redrawJpeg: async () => Promise.reject(new Error('picture redraw failed')) })).toBe(kept)
  })

  it.each([
    [5 * 1024 * 1024 + 1, '单张图片不能超过 5MB，当前 5.0MB'],
    [150 * 1024 * 1024, '单张图片不能超过 5MB，当前 150MB'],
  ])('refuses %s bytes', async (bytes, text) => {
    const uploads = { uploadFile: vi.fn() }
    await expect(uploadPhraseImage({ size: bytes }, { uploads, compress: async (file) => file })).rejects.toThrow(text)
    expect(uploads.uploadFile).not.toHaveBeenCalled()
  })

  it.each([
    [{ ossId: '0', url: 'u' }, BAD_RESOURCE_ID],
    [{ ossId: ' ', url: 'u' }, BAD_RESOURCE_ID],
    [new Error('Network Error'), '图片上传失败'],
  ])('an upload answering %o fails with %s', async (answer, text) => {
    const uploads = { uploadFile: async () => (answer instanceof Error ? Promise.reject(answer) : answer) }
    await expect(uploadPhraseImage(sized(10), { uploads, compress: async (file) => file })).rejects.toThrow(text)
  })

  it('answers the resource and reports progress', async () => {
    const progress = []
    const uploads = { uploadFile: async (file, { onProgress }) => (onProgress(0.5), { ossId: '42', url: 'http://x/42.png' }) }
    expect(await uploadPhraseImage(sized(10), { uploads, compress: async (file) => file, onProgress: (value) => progress.push(value) })).toEqual({
      ossId: '42',
      url: 'http://x/42.png',
    })
    expect(progress).toEqual([0.5])
    expect([tooManyImagesText(3, 0), tooManyImagesText(3, 2), phraseImageSize(512), phraseImageSize(1536)]).toEqual([
      '每条快捷语最多 3 张图片',
      '每条快捷语最多 3 张图片，已保留前 2 张',
      '512B',
      '1.5KB',
    ])
  })
})
