// Attachments: the dialog picks and their refusals, the size limits, names and types,
// picture re-encoding (geometry and decisions, over a fake codec), video metadata and the
// release of local preview URLs.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../../../../app/bridge/plugins.js', () => ({ open: vi.fn(), readFile: vi.fn(), save: vi.fn(), writeFile: vi.fn(), stat: vi.fn(async () => null) }))

const plugins = await import('../../../../app/bridge/plugins.js')
const {
  MAX_FILE_SIZE_BYTES,
  compressImageToJpeg,
  hasTrackedObjectUrls,
  imageCodec,
  imageSourceFromFile,
  isAcceptableVideoFile,
  isSendableImageFile,
  isVideoMessageFile,
  jpegTargetSize,
  pickFileMessageSource,
  pickImageMessageSource,
  pickVideoMessageSource,
  prepareFileMessageAsset,
  prepareImageMessageAsset,
  prepareVideoMessageAsset,
  releaseUnreferencedObjectUrls,
  saveFileToDisk,
  trackObjectUrl,
  validatePickedFile,
  videoProbe,
} = await import('../index.js')

const NOW = Date.parse('2026-12-14T12:00:00Z')
const MiB = 1024 * 1024

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ['Date'] })
})
afterEach(() => {
  // Every URL a test left tracked goes, so the next starts with none.
  vi.setSystemTime(NOW + 3_600_000)
  releaseUnreferencedObjectUrls(new Set())
  vi.useRealTimers()
  vi.restoreAllMocks()
  vi.clearAllMocks()
})

describe('files', () => {
  it.each([
    ['empty', 0, '文件为空，无法发送'],
    ['exactly 100 MiB', MAX_FILE_SIZE_BYTES, null],
    ['one byte more', MAX_FILE_SIZE_BYTES + 1, '文件超过 100MB，暂不支持发送'],
    ['no size at all', undefined, '文件为空，无法发送'],
  ])('checks the size: %s', (_, size, error) => {
    const check = () => validatePickedFile({ size })
    if (error) expect(check).toThrow(error)
    else expect(check).not.toThrow()
  })

  it('picks through the dialog: the first path of a list, a clean base name, the bytes read by the fs plug-in', async () => {
    plugins.open.mockResolvedValueOnce(['C:\\docs\\q3 "final".txt', 'D:\\other.pdf'])
    plugins.readFile.mockResolvedValueOnce(new Uint8Array([1, 2, 3]))
    const picked = await pickFileMessageSource()
    expect(plugins.open).toHaveBeenCalledWith({ directory: false, multiple: false })
    expect(plugins.readFile).toHaveBeenCalledWith('C:\\docs\\q3 "final".txt')
    expect([picked.file.name, picked.file.type, picked.file.size, picked.sourcePath, picked.inputElement]).toEqual([
      'q3 _final_.txt',
      'text/plain',
      3,
      'C:\\docs\\q3 "final".txt',
      null,
    ])
    for (const cancel of [null, '', '  ', []]) {
      plugins.open.mockResolvedValueOnce(cancel)
      expect(await pickFileMessageSource()).toBeNull()
    }
    plugins.open.mockResolvedValueOnce('/tmp/empty.bin')
    plugins.readFile.mockResolvedValueOnce(new Uint8Array())
    await expect(pickFileMessageSource()).rejects.toThrow('文件为空，无法发送')
    // Past the limit, the size alone refuses it: the bytes are never read.
    plugins.open.mockResolvedValueOnce('/tmp/huge.iso')
    plugins.stat.mockResolvedValueOnce({ isFile: true, size: MAX_FILE_SIZE_BYTES + 1 })
    plugins.readFile.mockClear()
    await expect(pickFileMessageSource()).rejects.toThrow('文件超过 100MB，暂不支持发送')
    expect(plugins.readFile).not.toHaveBeenCalled()
  })

  it('prepares a file with the type of its name when it has none, wrapped again only then', () => {
    const typed = new File(['x'], 'a.bin', { type: 'application/x-thing' })
    expect(prepareFileMessageAsset({ file: typed, sourcePath: 'p' })).toMatchObject({
      file: typed,
      mimeType: 'application/x-thing',
      extension: 'bin',
      sourcePath: 'p',
    })
    const bare = prepareFileMessageAsset({ file: new File(['{}'], ' data.JSON ') })
    expect([bare.fileName, bare.mimeType, bare.file.type, bare.extension, bare.fileSize]).toEqual([
      'data.JSON',
      'application/json',
      'application/json',
      'json',
      2,
    ])
    expect(prepareFileMessageAsset({ file: new File(['x'], '') }).fileName).toBe(`file-${NOW}`)
  })
})

describe('picture picks and pastes', () => {
  it('refuses a HEIC path although the accept list names it, and a picked file that is not a picture', async () => {
    plugins.open.mockResolvedValueOnce('C:\\pics\\IMG_0001.HEIC')
    await expect(pickImageMessageSource()).rejects.toThrow('请选择图片文件')
    expect(plugins.readFile).not.toHaveBeenCalled()
    expect(plugins.open).toHaveBeenCalledWith({
      directory: false,
      multiple: false,
      filters: [{ name: 'Image', extensions: ['png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp'] }],
    })
    plugins.open.mockResolvedValueOnce('C:\\pics\\cat.JPG')
    plugins.readFile.mockResolvedValueOnce(new Uint8Array([9]))
    const picked = await pickImageMessageSource()
    expect([picked.file.name, picked.file.type]).toEqual(['cat.JPG', 'image/jpeg'])
  })

  it.each([
    ['clip', 'image/heic', false],
    ['', 'image/png', true],
    ['', '', true],
    ['shot', 'image/webp', true],
    ['photo.heic', 'image/heic', false],
    ['notes.txt', 'text/plain', false],
    ['pic.gif', '', true],
  ])('a pasted "%s" of type "%s" is sendable: %s', (name, type, sendable) => {
    expect(isSendableImageFile(new File(['x'], name, { type }))).toBe(sendable)
  })

  it('names pasted pictures after the paste when they have no name of their own', () => {
    const named = (name, type, index) => imageSourceFromFile(new File(['x'], name, { type }), index).file.name
    expect(named('image.png', 'image/png')).toBe(`paste-${NOW}-1.png`)
    expect(named('IMAGE', 'image/jpeg', 2)).toBe(`paste-${NOW}-3.jpg`)
    expect(named('', 'image/webp', 0)).toBe(`paste-${NOW}-1.webp`)
    expect(named('holiday', 'image/gif', 0)).toBe('holiday.gif')
    expect(named('scan.bmp', '', 0)).toBe('scan.bmp')
    expect(named('odd', 'image/x-unknown', 0)).toBe('odd.png')
  })
})

describe('picture preparation', () => {
  // A fake codec: pictures decode to the size given per name, JPEGs to what was encoded.
  let sizes
  let encoded
  const urls = new Map()
  beforeEach(() => {
    sizes = new Map()
    encoded = []
    urls.clear()
    let next = 0
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      const url = `blob:test/${++next}`
      urls.set(url, blob)
      return url
    })
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => urls.delete(url))
    vi.spyOn(imageCodec, 'decode').mockImplementation(async (url) => {
      const blob = urls.get(url)
      const size = blob?.type === 'image/jpeg' && encoded.length ? encoded.at(-1) : sizes.get(blob?.name)
      if (!size) throw new Error('cannot decode')
      return { naturalWidth: size.width, naturalHeight: size.height, src: url }
    })
    vi.spyOn(imageCodec, 'encodeJpeg').mockImplementation(async (_image, options) => {
      encoded.push(options)
      return new Blob([new Uint8Array(1234)], { type: 'image/jpeg' })
    })
  })

  const big = (name, type, bytes, width, height) => {
    sizes.set(name, { width, height })
    return new File([new Uint8Array(bytes)], name, { type })
  }

  it('re-encodes a 25 MiB PNG of 6000 x 3000 as a 2560 x 1280 JPEG over white at 0.85, and forgets the picked path', async () => {
    const file = big('beach.png', 'image/png', 25 * MiB, 6000, 3000)
    const prepared = await prepareImageMessageAsset({ file, sourcePath: 'C:\\beach.png' })
    expect(encoded).toEqual([{ width: 2560, height: 1280, quality: 0.85, background: '#ffffff' }])
    expect(prepared).toMatchObject({
      fileName: 'beach.jpg',
      mimeType: 'image/jpeg',
      extension: 'jpg',
      fileSize: 1234,
      imageWidth: 2560,
      imageHeight: 1280,
      sourcePath: '',
    })
    expect(prepared.file.name).toBe('beach.jpg')
    // The original's preview URL is gone, the new one tracked and kept.
    expect([...urls.keys()]).toEqual([prepared.localImageUrl])
    expect(hasTrackedObjectUrls()).toBe(true)
  })

  it.each([
    ['a 25 MiB GIF', 'anim.gif', 'image/gif', 25 * MiB],
    ['exactly 20 MiB', 'edge.png', 'image/png', 20 * MiB],
  ])('sends %s unchanged', async (_, name, type, bytes) => {
    const file = big(name, type, bytes, 6000, 3000)
    const prepared = await prepareImageMessageAsset({ file, sourcePath: 'C:\\x' })
    expect(encoded).toEqual([])
    expect(prepared).toMatchObject({ file, fileName: name, imageWidth: 6000, imageHeight: 3000, sourcePath: 'C:\\x' })
  })

  it('keeps the picked picture when re-encoding yields nothing', async () => {
    imageCodec.encodeJpeg.mockResolvedValueOnce(null)
    const file = big('huge.webp', 'image/webp', 21 * MiB, 4000, 4000)
    const prepared = await prepareImageMessageAsset({ file, sourcePath: 'C:\\huge.webp' })
    expect(prepared).toMatchObject({ file, mimeType: 'image/webp', imageWidth: 4000, sourcePath: 'C:\\huge.webp' })
  })

  it('refuses empty and undecodable pictures, releasing the URL it made', async () => {
    await expect(prepareImageMessageAsset({ file: new File([], 'a.png', { type: 'image/png' }) })).rejects.toThrow('图片文件异常，请重试')
    await expect(prepareImageMessageAsset({ file: new File(['x'], 'broken.png', { type: 'image/png' }) })).rejects.toThrow('暂不支持该图片格式，请换一张再发')
    expect(urls.size).toBe(0)
    expect(hasTrackedObjectUrls()).toBe(false)
  })

  it.each([
    [6000, 3000, { width: 2560, height: 1280 }],
    [3000, 6000, { width: 1280, height: 2560 }],
    [1000, 500, { width: 1000, height: 500 }],
    [100000, 1, { width: 2560, height: 1 }],
    [0, 300, null],
  ])('sizes a re-encoded %i x %i picture as %o', (width, height, size) => {
    expect(jpegTargetSize(width, height)).toEqual(size)
  })

  it('names the JPEG after the old name, or by the time when it had none', async () => {
    const image = { naturalWidth: 10, naturalHeight: 10 }
    expect((await compressImageToJpeg(image, 'a.b.png')).name).toBe('a.b.jpg')
    expect((await compressImageToJpeg(image, '')).name).toBe(`image-${NOW}.jpg`)
    expect(await compressImageToJpeg({}, 'x.png')).toBeNull()
  })
})

describe('picture re-encoding on this page', () => {
  it('answers null where the page cannot draw, so the picked picture is sent as it is', async () => {
    // happy-dom has no 2D context: the real encoder must give up cleanly, not throw.
    expect(await compressImageToJpeg({ naturalWidth: 6000, naturalHeight: 3000 }, 'x.png')).toBeNull()
  })
})

describe('videos', () => {
  it('picks only the allowed video types, and tells video messages from videos sent as files', async () => {
    plugins.open.mockResolvedValueOnce('/v/clip.flv')
    await expect(pickVideoMessageSource()).rejects.toThrow('请选择视频文件')
    plugins.open.mockResolvedValueOnce('/v/clip.webm')
    plugins.readFile.mockResolvedValueOnce(new Uint8Array([1]))
    const picked = await pickVideoMessageSource()
    expect(Object.keys(picked)).toEqual(['file', 'sourcePath'])
    expect([picked.file.type, isAcceptableVideoFile(picked.file), isVideoMessageFile(picked.file)]).toEqual(['video/webm', true, false])
    for (const [name, type, message] of [
      ['a.MOV', '', true],
      ['a.m4v', '', true],
      ['noext', 'video/quicktime', true],
      ['noext', 'video/webm', false],
      ['a.mkv', 'video/x-matroska', false],
    ]) {
      expect(isVideoMessageFile(new File(['x'], name, { type })), name).toBe(message)
    }
  })

  it.each([
    [0.4, 1],
    [Number.NaN, 1],
    [61.6, 62],
  ])('gives a %s s video a duration of %i s, and an empty poster of its own size', async (duration, seconds) => {
    vi.spyOn(videoProbe, 'loadMetadata').mockResolvedValueOnce({ duration, width: 1280, height: 720 })
    const prepared = await prepareVideoMessageAsset({ file: new File(['v'], 'trip.mp4', { type: '' }), sourcePath: '/v/trip.mp4' })
    expect(prepared).toMatchObject({
      durationSeconds: seconds,
      mimeType: 'video/mp4',
      videoWidth: 1280,
      videoHeight: 720,
      snapshotUrl: '',
      snapshotWidth: 1280,
      snapshotHeight: 720,
    })
    expect([prepared.snapshotFile.name, prepared.snapshotFile.size, prepared.snapshotFile.type]).toEqual(['trip.jpg', 0, 'image/jpeg'])
    expect(prepared.localVideoUrl).toMatch(/^blob:/)
  })

  it('times the metadata out in a real video element, removing it, and keeps the URL tracked', async () => {
    vi.useFakeTimers({ now: NOW })
    const pending = prepareVideoMessageAsset({ file: new File(['v'], '.mp4', { type: 'video/mp4' }) })
    const outcome = expect(pending).rejects.toThrow('wait loadedmetadata timeout')
    expect(document.querySelectorAll('video')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(12000)
    await outcome
    expect(document.querySelectorAll('video')).toHaveLength(0)
    expect(hasTrackedObjectUrls()).toBe(true)
  })
})

describe('local preview URLs', () => {
  it('releases only URLs no message uses that are at least 120 s old', () => {
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {})
    const old = trackObjectUrl('blob:old')
    const shown = trackObjectUrl('blob:shown')
    expect(trackObjectUrl('https://cdn/x.png')).toBe('https://cdn/x.png')
    vi.setSystemTime(NOW + 119_000)
    const young = trackObjectUrl('blob:young')
    expect(releaseUnreferencedObjectUrls(new Set([shown]))).toBe(0)
    vi.setSystemTime(NOW + 120_000)
    expect(releaseUnreferencedObjectUrls(new Set([shown]))).toBe(1)
    expect(revoke.mock.calls).toEqual([[old]])
    vi.setSystemTime(NOW + 119_000 + 120_000)
    expect(releaseUnreferencedObjectUrls([shown])).toBe(1)
    expect(revoke.mock.calls.at(-1)).toEqual([young])
    expect(hasTrackedObjectUrls()).toBe(true)
  })
})

describe('saving a downloaded file', () => {
  it('writes the bytes where the dialog says, and nothing when it is cancelled', async () => {
    const file = new File([new Uint8Array([7, 8, 9])], 'report.pdf')
    plugins.save.mockResolvedValueOnce('D:\\saved\\report.pdf')
    expect(await saveFileToDisk(file)).toBe('D:\\saved\\report.pdf')
    expect(plugins.save).toHaveBeenCalledWith({ defaultPath: 'report.pdf' })
    expect(plugins.writeFile).toHaveBeenCalledWith('D:\\saved\\report.pdf', new Uint8Array([7, 8, 9]))
    plugins.save.mockResolvedValueOnce(null)
    expect(await saveFileToDisk(file)).toBeNull()
    expect(plugins.writeFile).toHaveBeenCalledTimes(1)
  })
})
