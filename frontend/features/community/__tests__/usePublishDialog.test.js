// @vitest-environment node
// Publishing: how many pictures fit, a video never beside pictures, the 300-second line,
// uploads that keep their ids for a retry, the moment in tile order, and every object URL
// released.
import { describe, expect, it, vi } from 'vitest'
import { usePublishDialog } from '../composables/usePublishDialog.js'

const picture = (name = 'a.png', size = 10) => ({ name, size, type: 'image/png' })
const video = (size = 100) => ({ name: 'v.mp4', size, type: 'video/mp4' })

function setup({ duration = 10, cover = { size: 5 }, upload } = {}) {
  let url = 0
  const live = new Set()
  const urls = {
    createObjectURL: () => {
      const made = `blob:${++url}`
      live.add(made)
      return made
    },
    revokeObjectURL: (made) => live.delete(made),
  }
  let ossId = 100
  const uploads = { uploadFile: vi.fn(upload ?? (async () => ({ ossId: String(++ossId) }))) }
  const repository = { add: vi.fn(async () => '77') }
  const notify = { info: vi.fn(), warning: vi.fn(), error: vi.fn(), success: vi.fn() }
  const dialog = usePublishDialog({
    repository,
    uploads,
    compress: async (file) => file,
    probeVideo: async () => ({ duration, cover }),
    captureFrame: async () => null,
    sizeText: (bytes) => `${(bytes / 1048576).toFixed(1)}MB`,
    notify,
    urls,
  })
  return { dialog, uploads, repository, notify, live }
}

describe('publishing limits', () => {
  it('keeps 4 of 12 pictures added beside 5, and then says no more fit', async () => {
    const { dialog, notify } = setup()
    await dialog.addPictures(Array.from({ length: 5 }, () => picture()))
    await dialog.addPictures(Array.from({ length: 12 }, (_, n) => picture(`n${n}.png`)))
    expect(dialog.tiles.value.map((tile) => tile.file.name).slice(5)).toEqual(['n0.png', 'n1.png', 'n2.png', 'n3.png'])
    await dialog.addPictures([picture()])
    expect(notify.info).toHaveBeenLastCalledWith('最多选择 9 张图片')
  })

  it.each([
    ['a picture beside a video', async (d) => (await d.addVideo(video()), d.addPictures([picture()])), '视频与图片不能同时发布', 1],
    ['a video beside a picture', async (d) => (await d.addPictures([picture()]), d.addVideo(video())), '视频与图片不能同时发布', 1],
    ['a second video', async (d) => (await d.addVideo(video()), d.addVideo(video())), '只能发布 1 个视频', 1],
  ])('refuses %s', async (_name, act, info, tiles) => {
    const { dialog, notify } = setup()
    await act(dialog)
    expect(notify.info).toHaveBeenCalledWith(info)
    expect(dialog.tiles.value).toHaveLength(tiles)
  })

  it.each([
    [300, 1, false],
    [301, 0, true],
  ])('a video of %s seconds', async (duration, kept, warned) => {
    const { dialog, notify, live } = setup({ duration })
    await dialog.addVideo(video())
    expect(dialog.tiles.value).toHaveLength(kept)
    expect(notify.warning.mock.calls.some(([text]) => text === '视频时长不能超过 5 分钟')).toBe(warned)
    if (!kept) expect(live.size).toBe(0)
  })

  it('cuts text at 2000 code points', () => {
    const { dialog } = setup()
    dialog.setText('😀'.repeat(2001))
    expect(dialog.textCount.value).toBe(2000)
  })
})

describe('publishing', () => {
  it('stops at the first failed upload, keeps the ids uploaded, and sends the moment in tile order on retry', async () => {
    let calls = 0
    const { dialog, uploads, repository, notify } = setup({
      upload: async () => {
        calls += 1
        if (calls === 2) throw new Error('网络中断')
        return { ossId: String(500 + calls) }
      },
    })
    dialog.gameId.value = '2'
    await dialog.addPictures([picture('a.png'), picture('b.png'), picture('c.png')])
    expect(await dialog.publish()).toBeNull()
    expect(notify.error).toHaveBeenCalledWith('第 2 个媒体上传失败：网络中断')
    dialog.move(dialog.tiles.value[2].id, dialog.tiles.value[0].id)
    expect(await dialog.publish()).toBe('77')
    expect(uploads.uploadFile).toHaveBeenCalledTimes(4)
    expect(repository.add).toHaveBeenCalledWith({
      momentsType: 'IMAGE',
      content: '',
      gameId: '2',
      mediaKind: '1',
      media: [
        { ossId: '503', coverOssId: '' },
        { ossId: '501', coverOssId: '' },
        { ossId: '504', coverOssId: '' },
      ],
    })
  })

  it('refuses a picture over 10 MiB with its size, and uploads a video with its cover', async () => {
    const big = setup()
    big.dialog.gameId.value = '1'
    await big.dialog.addPictures([picture('big.png', 10 * 1048576 + 1)])
    await big.dialog.publish()
    expect(big.notify.error).toHaveBeenCalledWith('第 1 个媒体上传失败：单张图片不能超过 10MB，当前 10.0MB')

    const { dialog, repository } = setup()
    dialog.gameId.value = '1'
    dialog.setText(' clip ')
    await dialog.addVideo(video())
    await dialog.publish()
    expect(repository.add.mock.calls[0][0]).toMatchObject({
      momentsType: 'TEXT_VIDEO',
      content: 'clip',
      mediaKind: '2',
      media: [{ ossId: '101', coverOssId: '102' }],
    })
  })

  it.each([
    ['no game', (d) => d.setText('hi'), '请先选择游戏'],
    ['restricted', (d) => ((d.restriction.restricted = true), d.setText('hi')), '当前被限制发布动态'],
    // Nothing to post has no hint, so no warning either.
    ['nothing to post', (d) => (d.gameId.value = '1'), null],
  ])('warns instead of publishing with %s', async (_name, prepare, hint) => {
    const { dialog, notify, repository } = setup()
    prepare(dialog)
    expect(await dialog.publish()).toBeNull()
    expect(notify.warning.mock.calls).toEqual(hint ? [[hint]] : [])
    expect(repository.add).not.toHaveBeenCalled()
  })

  it('releases every object URL on removal and dispose', async () => {
    const { dialog, live } = setup()
    await dialog.addVideo(video())
    expect(live.size).toBe(2)
    dialog.remove(dialog.tiles.value[0].id)
    await dialog.addPictures([picture(), picture()])
    dialog.dispose()
    expect(live.size).toBe(0)
  })
})
