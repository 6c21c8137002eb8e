import { describe, expect, it } from 'vitest'
import { fileIconColour, formatFileSize, isBuiltInCover, previewSaveFileName, sanitizeDownloadFileName, saveDialogFilter } from '../fileNames.js'

const now = new Date(2026, 0, 2, 3, 4, 5)

describe('file names', () => {
  it.each([
    ['a title naming a file', { title: '海报.png', src: 'https://a.example/x.jpg' }, '海报.png'],
    ['a title with the address extension', { title: '海报', src: 'https://a.example/x.webp?s=1' }, '海报.webp'],
    ['a title with the default extension', { title: '片段', src: 'blob:abc', kind: 'video' }, '片段.mp4'],
    ['a generic title and a named address', { title: '图片', src: 'https://a.example/p/%E5%9B%BE.gif' }, '图.gif'],
    ['a generic title and a blob', { title: '视频预览', src: 'blob:xyz', kind: 'video' }, '视频_20260102_030405.mp4'],
    ['no title and an unnamed address', { title: '', src: 'https://a.example/p/raw' }, '图片_20260102_030405.jpg'],
    ['an extension too long', { title: '', src: 'https://a.example/a.toolongext' }, '图片_20260102_030405.jpg'],
  ])('另存为 with %s', (_, input, expected) => {
    expect(previewSaveFileName({ now, ...input })).toBe(expected)
  })

  it.each([
    ['  a:b*c?.txt ', 'a_b_c_.txt'],
    ['', 'file'],
    ['..\\..\\x<y>|"z"', '.._.._x_y___z_'],
  ])('saves %j as %j', (name, expected) => {
    expect(sanitizeDownloadFileName(name)).toBe(expected)
  })

  it.each([
    ['a.pdf', { name: 'PDF', extensions: ['pdf'] }],
    ['a.verylongext', null],
    ['noext', null],
  ])('dialog filter of %s', (name, filter) => {
    expect(saveDialogFilter(name)).toEqual(filter)
  })

  it.each([
    ['/provider_covers/a.svg', true],
    ['app://localhost/provider_covers/b.svg', true],
    ['/provider_covers/a.png', false],
    ['https://x.example/provider_covers/sub/a.svg', false],
  ])('%s is a built-in cover: %s', (src, builtIn) => {
    expect(isBuiltInCover(src)).toBe(builtIn)
  })

  it.each([
    [0, ''],
    [-1, ''],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [10 * 1024, '10 KB'],
    [5.25 * 1024 * 1024, '5.3 MB'],
    [3 * 1024 ** 3, '3.0 GB'],
  ])('size %d reads %j', (bytes, label) => {
    expect(formatFileSize(bytes)).toBe(label)
  })

  it.each([
    ['Report.PDF', '#f87171'],
    ['a.tar.gz', '#F59E0B'],
    ['clip.mkv', '#8B5CF6'],
    ['noext', '#9CA3AF'],
  ])('icon colour of %s', (name, colour) => {
    expect(fileIconColour(name)).toBe(colour)
  })
})
