// @vitest-environment node
// The page editor's draft: which sections differ from the record, the refusals before
// saving (uploads running or failed, media without an upload id), tag and game limits,
// images checked and uploaded, and Ctrl+S saving only the changed sections in turn.
import { describe, expect, it, vi } from 'vitest'
import { computed, reactive } from 'vue'
import { TileStatus as Tile } from '../../../shared/composables/useUploadTiles.js'
import { BAD_RESOURCE_ID, changedSections, draftOf, tilesRefusal, usePageEditor } from '../composables/usePageEditor.js'

const record = () => ({
  profile: { version: 3, primaryGameId: '1', skillText: '打野', skillImageOssIds: ['7'], skillImageUrls: ['http://h/7.png'], displayGameIds: ['1'] },
  shop: {
    version: 5,
    coverAssetId: 'default',
    coverOssId: '',
    coverUrl: '',
    announcement: '你好',
    media: [{ ossId: '9', url: 'http://h/9.png' }],
    tags: ['稳'],
    tagColors: [],
  },
})

describe('changed sections', () => {
  it.each([
    [{}, []],
    [{ announcement: ' 你好 ' }, []],
    [{ announcement: '今晚可接' }, ['page']],
    [{ coverAssetId: 'neon' }, ['page']],
    [{ skillText: '辅助' }, ['skill']],
    [{ tags: [{ text: '稳', color: '#2563EB' }] }, ['tags']],
    [{ displayGameIds: ['1', '2'] }, ['games']],
    // No display game chosen is not a change to save.
    [{ displayGameIds: [] }, []],
  ])('%j', (change, sections) => expect(changedSections({ ...draftOf(record()), ...change }, record())).toEqual(sections))
})

describe('refusals before saving', () => {
  it.each([
    [[{ ossId: '1', status: Tile.done }], ''],
    [[{ ossId: '', status: Tile.uploading }], '图片上传中，请稍候'],
    [[{ ossId: '', status: Tile.failed }], '有图片尚未上传成功，请删除后重试'],
    [[{ ossId: '', url: 'http://h/a.png', status: Tile.done }], '主页媒体资源异常，请删除后重新上传'],
  ])('%j', (tiles, refusal) => expect(tilesRefusal(tiles)).toBe(refusal))
})

function editorWith({ operating = true, upload = async () => ({ ossId: '42', url: 'http://h/42.png' }), compress = async (file) => file } = {}) {
  const calls = []
  const notes = []
  const state = reactive({ record: record() })
  const desk = { state, operating: computed(() => operating), load: async () => {} }
  const saver = (name) => async (body) => {
    calls.push([name, body])
  }
  const repository = { savePage: saver('page'), saveSkill: saver('skill'), saveTags: saver('tags'), saveDisplayGames: saver('games') }
  const editor = usePageEditor({
    desk,
    repository,
    uploads: { uploadFile: upload },
    compress,
    sizeText: (bytes) => `${(bytes / 1024 / 1024).toFixed(1)}MB`,
    notify: (text) => notes.push(text),
    urls: { createObjectURL: (thing) => `blob:${thing.name ?? `preview-${thing.size}`}` },
  })
  return { editor, calls, notes }
}
const picture = (bytes = 10, type = 'image/png') => new File([new Uint8Array(bytes)], 'p.png', { type })

describe('the editor', () => {
  it('Ctrl+S saves the changed sections only, with the versions read', async () => {
    const { editor, calls } = editorWith()
    editor.draft.announcement = ' 今晚可接 '
    editor.addTag('上分')
    expect(await editor.saveChanged()).toBe(true)
    expect(calls).toEqual([
      [
        'page',
        { primaryGameId: '1', announcement: '今晚可接', coverAssetId: 'default', coverOssId: null, mediaOssIds: ['9'], profileVersion: 3, shopVersion: 5 },
      ],
      ['tags', { tags: ['稳', '上分'], tagColors: ['#7C3AED', '#2563EB'], shopVersion: 5 }],
    ])
  })

  it('tags: at most 8, each at most 12 characters, trimmed, no repeats', () => {
    const { editor } = editorWith()
    expect(editor.addTag('一二三四五六七八九十一二三')).toBe('单个标签不能超过 12 个字')
    expect(editor.addTag(' 稳 ')).toBe('')
    for (let i = 0; i < 7; i += 1) expect(editor.addTag(`t${i}`)).toBe('')
    expect(editor.addTag('第九个')).toBe('主页标签最多添加 8 个')
    expect(editor.draft.tags.length).toBe(8)
  })

  it('images: only pictures, at most 5 MiB after compressing, a valid upload id, at most 9', async () => {
    let answer = { ossId: '42', url: '' }
    const { editor, notes } = editorWith({ upload: async () => answer })
    await editor.addImages('media', [picture(), picture(10, 'text/plain')])
    expect(notes).toEqual(['请选择图片文件'])
    expect(editor.draft.media.map((tile) => [tile.ossId, tile.status])).toEqual([
      ['9', Tile.done],
      ['42', Tile.done],
    ])
    await editor.addImages('media', [picture(5 * 1024 * 1024 + 1)])
    expect(notes.at(-1)).toBe('单张图片不能超过 5MB，当前 5.0MB')
    answer = { ossId: '../1' }
    await editor.addImages('media', [picture()])
    expect(notes.at(-1)).toBe(BAD_RESOURCE_ID)
    expect(tilesRefusal(editor.draft.media)).toBe('有图片尚未上传成功，请删除后重试')
    answer = { ossId: '43' }
    await editor.addImages(
      'media',
      Array.from({ length: 9 }, () => picture()),
    )
    expect(notes.at(-1)).toBe('主页图片最多上传 9 张')
    expect(editor.draft.media.length).toBe(9)
  })

  it('keeps the picked order whatever order photos are ready in; one still too large fails alone', async () => {
    const ready = {}
    const compress = (file, { onPreview }) => {
      if (file.name === 'a.jpg') onPreview(new Blob([new Uint8Array(3)]))
      return new Promise((resolve) => (ready[file.name] = resolve))
    }
    const { editor, notes } = editorWith({ compress, upload: async (file) => ({ ossId: String(file.size) }) })
    const named = (name, bytes) => new File([new Uint8Array(bytes)], name, { type: 'image/jpeg' })
    const adding = editor.addImages('media', [named('a.jpg', 10), named('b.jpg', 20), named('c.jpg', 30)])
    await vi.waitFor(() => expect(Object.keys(ready)).toHaveLength(3))
    // A tile shows the redraw's small copy at once, else the picked file once it is checked.
    expect(editor.draft.media.map((tile) => tile.preview)).toEqual(['http://h/9.png', 'blob:preview-3', '', ''])
    ready['c.jpg'](named('c.jpg', 30))
    ready['b.jpg'](named('b.jpg', 5 * 1024 * 1024 + 1))
    ready['a.jpg'](named('a.jpg', 10))
    await adding
    expect(editor.draft.media.map((tile) => [tile.ossId, tile.status, tile.preview])).toEqual([
      ['9', Tile.done, 'http://h/9.png'],
      ['10', Tile.done, 'blob:preview-3'],
      ['', Tile.failed, 'blob:b.jpg'],
      ['30', Tile.done, 'blob:c.jpg'],
    ])
    expect(notes).toEqual(['单张图片不能超过 5MB，当前 5.0MB'])
  })

  it("follows the upload's progress until the picture is stored", async () => {
    let seen = null
    let finish
    const { editor } = editorWith({
      upload: (file, { onProgress }) => {
        onProgress(0.426)
        seen = editor.draft.media.at(-1).progress
        return new Promise((resolve) => (finish = resolve))
      },
    })
    const adding = editor.addImages('media', [picture()])
    await Promise.resolve()
    await Promise.resolve()
    expect([seen, editor.draft.media.at(-1).status]).toEqual([0.426, Tile.uploading])
    finish({ ossId: '44' })
    await adding
    expect(editor.draft.media.at(-1).progress).toBe(1)
  })

  it('sends nothing and changes nothing while not operating', async () => {
    const { editor, calls } = editorWith({ operating: false })
    expect(editor.addTag('上分')).toBe('')
    editor.draft.announcement = '改了'
    await editor.saveChanged()
    expect([calls, editor.draft.tags.length]).toEqual([[], 1])
  })

  it('display games: at least 1 to save, at most 3', async () => {
    const { editor, notes, calls } = editorWith()
    editor.toggleGame('1')
    await editor.saveGames()
    expect(notes).toEqual(['至少选择 1 个展示游戏'])
    for (const id of ['1', '2', '3', '4']) editor.toggleGame(id)
    expect([editor.draft.displayGameIds, notes.at(-1)]).toEqual([['1', '2', '3'], '最多同时展示 3 个游戏'])
    await editor.saveGames()
    expect(calls).toEqual([['games', { displayGameIds: ['1', '2', '3'], profileVersion: 3 }]])
  })
})
