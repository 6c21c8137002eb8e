// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { TileStatus, isImageFile, useUploadTiles } from '../useUploadTiles.js'

const file = (name, size = 10, type = 'image/png') => ({ name, size, type })
const urls = () => {
  const released = []
  return { released, createObjectURL: (f) => `blob:${f.name}`, revokeObjectURL: (url) => released.push(url) }
}
function deferred() {
  let resolve, reject
  const promise = new Promise((yes, no) => ((resolve = yes), (reject = no)))
  return { promise, resolve, reject }
}

describe('useUploadTiles', () => {
  it('takes files of the accepted type and size up to the count; a refused file takes no place', () => {
    const tiles = useUploadTiles({ upload: vi.fn(() => new Promise(() => {})), max: 3, maxBytes: 100, accept: isImageFile, urls: urls() })
    const { added, refused } = tiles.add([file('a'), file('notes', 1, 'text/plain'), file('big', 101), file('b'), file('c'), file('d')])
    expect(added.map((tile) => tile.name)).toEqual(['a', 'b', 'c'])
    expect([refused.type, refused.size, refused.count].map((list) => list.map((f) => f.name))).toEqual([['notes'], ['big'], ['d']])
    expect(tiles.tiles.value.map((tile) => [tile.preview, tile.status])).toEqual([
      ['blob:a', TileStatus.uploading],
      ['blob:b', TileStatus.uploading],
      ['blob:c', TileStatus.uploading],
    ])
    expect(tiles.free.value).toBe(0)
  })

  it('shows the progress, keeps the stored id, and fails an answer whose id the caller refuses', async () => {
    const [first, second] = [deferred(), deferred()]
    const answers = [first, second]
    const upload = vi.fn((f, { onProgress }) => (onProgress(0.5), answers.shift().promise))
    const tiles = useUploadTiles({ upload, checkId: (ossId) => /^[0-9]+$/.test(ossId), texts: { badId: 'bad id' }, urls: urls() })
    const { added, settled } = tiles.add([file('a'), file('b')])
    expect(added[0].progress).toBe(0.5)
    first.resolve({ ossId: '12', url: 'https://x/12' })
    second.resolve({ ossId: 'x' })
    await settled
    expect(added[0]).toMatchObject({ status: TileStatus.done, progress: 1, ossId: '12', url: 'https://x/12' })
    expect(added[1]).toMatchObject({ status: TileStatus.failed, error: 'bad id', ossId: '' })
    expect(tiles.ossIds.value).toEqual(['12'])
  })

  it('retries a failed tile, keeps an uploading one, and releases a removed preview', async () => {
    const links = urls()
    let attempt = 0
    const running = deferred()
    const upload = vi.fn(async () => {
      attempt += 1
      if (attempt === 1) throw new Error('网络断开')
      return running.promise
    })
    const tiles = useUploadTiles({ upload, urls: links })
    const { added, settled } = tiles.add([file('a')])
    await settled
    expect(added[0]).toMatchObject({ status: TileStatus.failed, error: '网络断开' })
    const retried = tiles.retry(added[0])
    expect(tiles.remove(added[0])).toBe(false)
    running.resolve({ ossId: '5' })
    expect(await retried).toBe(true)
    expect(tiles.remove(added[0])).toBe(true)
    expect([tiles.tiles.value, links.released]).toEqual([[], ['blob:a']])
  })

  it('says "some failed" once, then lets the uploaded ones go', async () => {
    const upload = vi.fn(async (f) => (f.name === 'bad' ? Promise.reject(new Error('')) : { ossId: f.name }))
    const tiles = useUploadTiles({ upload, urls: urls() })
    const { settled } = tiles.add([file('1'), file('bad'), file('2')])
    expect(tiles.readiness()).toBe('uploading')
    await settled
    expect([tiles.readiness(), tiles.readiness()]).toEqual(['failed', 'ready'])
    expect(tiles.ossIds.value).toEqual(['1', '2'])
    expect(tiles.tiles.value[1].error).toBe('上传失败')
  })

  it('uploads deferred tiles in order on demand, stopping at the first failure; kept tiles count as stored', async () => {
    const upload = vi.fn(async (f) => (f.name === 'bad' ? Promise.reject(new Error('')) : { ossId: f.name }))
    const tiles = useUploadTiles({ upload, immediate: false, max: 4, kept: [{ ossId: '7', url: 'https://x/7' }], urls: urls() })
    tiles.add([file('1'), file('bad'), file('2')])
    expect(upload).not.toHaveBeenCalled()
    expect(await tiles.uploadAll()).toBe(false)
    expect(upload.mock.calls.map(([f]) => f.name)).toEqual(['1', 'bad'])
    expect(tiles.tiles.value.map((tile) => tile.status)).toEqual([TileStatus.done, TileStatus.done, TileStatus.failed, TileStatus.waiting])
    expect(tiles.tiles.value[0]).toMatchObject({ kept: true, preview: 'https://x/7' })
  })
})

describe('useUploadTiles, order and late previews', () => {
  it('moves a tile earlier or later within the ends, the stored ids following', async () => {
    let n = 0
    const tiles = useUploadTiles({ upload: async () => ({ ossId: String((n += 1)) }), urls: urls() })
    const { added, settled } = tiles.add([file('a'), file('b'), file('c')])
    await settled
    const [a, , c] = added
    expect([tiles.move(a, -1), tiles.move(c, 1), tiles.move(c, 0)]).toEqual([false, false, false])
    expect([tiles.move(c, -2), tiles.move(a, 1)]).toEqual([true, true])
    expect([tiles.tiles.value.map((tile) => tile.name), tiles.ossIds.value]).toEqual([
      ['c', 'b', 'a'],
      ['3', '2', '1'],
    ])
  })

  it('gives a tile without a preview the one its upload makes, once', async () => {
    const upload = async (f, { onPreview }) => {
      onPreview({ name: `small-${f.name}` })
      onPreview(f)
      return { ossId: '1' }
    }
    const tiles = useUploadTiles({ upload, preview: false, urls: urls() })
    const { added, settled } = tiles.add([file('a')])
    await settled
    expect(added[0].preview).toBe('blob:small-a')
  })
})
