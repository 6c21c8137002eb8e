// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  fileExtension,
  fileIconColour,
  formatFileSize,
  isBuiltInCover,
  previewSaveFileName,
  sanitizeDownloadFileName,
  saveDialogFilter,
  shownFileName,
} from '../fileNames.js'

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

  // A peer's name may hide its real type behind invisible characters: what the bubble
  // shows, what the save dialog offers and the type it filters on all read the characters
  // in stored order, so the real extension is the one the user sees.
  it.each([
    ['a right-to-left override', '2024报价单\u202Efdp.exe', '2024报价单fdp.exe', 'exe'],
    ['an override closed by a pop', 'cv\u202Efdp\u202C.scr', 'cvfdp.scr', 'scr'],
    ['embeddings and a left-to-right override', '\u202Ba\u202A\u202Dgpj.js', 'agpj.js', 'js'],
    ['isolates', 'invoice\u2067\u2068gpj\u2069.bat', 'invoicegpj.bat', 'bat'],
    ['direction marks', 'photo\u200F\u200E\u061C.jpg.cmd', 'photo.jpg.cmd', 'cmd'],
    ['zero-width and other format characters', '\uFEFFre\u200Bport\u200C\u200D\u2060\u00AD.pdf\u2063.exe', 'report.pdf.exe', 'exe'],
    ['tag characters', 'a\u{E0070}\u{E0064}\u{E0066}.vbs', 'a.vbs', 'vbs'],
    ['a line separator and a C1 control', 'notes\u2028x\u0085.lnk', 'notes_x_.lnk', 'lnk'],
    ['an ordinary name', '季度报表 (终版).xlsx', '季度报表 (终版).xlsx', 'xlsx'],
  ])('a name with %s shows and is offered with its real type', (_, name, shown, extension) => {
    expect(shownFileName(name)).toBe(shown)
    expect(fileExtension(shownFileName(name))).toBe(extension)
    expect(sanitizeDownloadFileName(name)).toBe(shown)
    expect(saveDialogFilter(sanitizeDownloadFileName(name))).toEqual({ name: extension.toUpperCase(), extensions: [extension] })
    expect(previewSaveFileName({ title: name, src: 'https://a.example/x.png', now })).toBe(shown)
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
    ['Report.PDF', '#B91C1C'],
    ['a.tar.gz', '#B45309'],
    ['clip.mkv', '#6D28D9'],
    ['noext', '#4B5563'],
  ])('icon colour of %s', (name, colour) => {
    expect(fileIconColour(name)).toBe(colour)
  })
})
