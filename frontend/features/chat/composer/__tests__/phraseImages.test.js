// @vitest-environment node
// A quick phrase's pictures: 5 MiB at most after the redraw, and an upload answer without
// a usable resource id refused.
import { describe, expect, it, vi } from 'vitest'
import { pictureSizeText } from '../../../../shared/media/pictures.js'
import { BAD_RESOURCE_ID, tooManyImagesText, uploadPhraseImage } from '../phraseImages.js'

const sized = (bytes, type = 'image/png', name = 'shot.png') => new File([new Uint8Array(bytes)], name, { type })

describe('quick phrase pictures', () => {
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
    expect([tooManyImagesText(3, 0), tooManyImagesText(3, 2), pictureSizeText(512), pictureSizeText(1536)]).toEqual([
      '每条快捷语最多 3 张图片',
      '每条快捷语最多 3 张图片，已保留前 2 张',
      '512B',
      '1.5KB',
    ])
  })
})
