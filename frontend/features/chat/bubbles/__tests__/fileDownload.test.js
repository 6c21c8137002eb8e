// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { createFileDownload, fileDownloadTexts } from '../fileDownload.js'

function setup({
  fetchImpl = null,
  answer = '/picked/a.pdf',
  response = new Response('hello', { headers: { 'content-length': '5' } }),
  write = vi.fn(async () => {}),
  desktop = true,
} = {}) {
  const timers = []
  const showSaveDialog = vi.fn(async () => answer)
  const download = createFileDownload({
    isDesktop: () => desktop,
    showSaveDialog,
    write,
    fetchImpl: fetchImpl ?? vi.fn(async () => response),
    saveInBrowser: vi.fn(),
    schedule: (fn, ms) => timers.push({ fn, ms }),
    cancel: () => {},
  })
  return { download, showSaveDialog, write, timers, fetchImpl }
}

describe('the file download', () => {
  it('shows the error stage at once for a file without address', () => {
    const { download } = setup()
    download.requestFileDownload({ url: '', fileName: 'a.pdf' })
    expect([download.state.visible, download.state.stage, download.state.errorMessage]).toEqual([true, 'error', '当前文件下载链接不可用'])
    expect(fileDownloadTexts(download.state).button).toBe('重新选择位置')
  })

  it('stays at confirm when the save dialog is cancelled', async () => {
    const { download, write } = setup({ answer: null })
    download.requestFileDownload({ url: 'http://127.0.0.1/a', fileName: ' a/b.pdf ', fileSize: 2048 })
    await download.chooseSavePathAndDownload()
    expect([download.state.stage, download.state.fileName, write.mock.calls.length]).toEqual(['confirm', 'a_b.pdf', 0])
    expect(fileDownloadTexts(download.state)).toMatchObject({ title: '文件大小 2.0 KB', button: '选择位置并下载' })
  })

  it('writes the bytes where the user chose, then closes after 2.2 s', async () => {
    const { download, showSaveDialog, write, timers } = setup()
    download.requestFileDownload({ url: 'http://127.0.0.1/a', fileName: 'a.pdf' })
    await download.chooseSavePathAndDownload()
    expect(showSaveDialog).toHaveBeenCalledWith({ title: '选择保存位置', defaultPath: 'a.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] })
    expect([...write.mock.calls[0][1]]).toEqual([...new TextEncoder().encode('hello')])
    expect([download.state.stage, download.state.progress, download.state.savePath]).toEqual(['success', 100, '/picked/a.pdf'])
    expect(timers[0].ms).toBe(2200)
    timers[0].fn()
    expect(download.state.visible).toBe(false)
  })

  it.each([
    ['a refused answer', { response: new Response('no', { status: 404 }) }, '下载失败 (404)'],
    ['a failed write', { write: vi.fn(async () => Promise.reject(new Error('disk full'))) }, '保存失败：disk full'],
  ])('reports %s', async (_, options, message) => {
    const { download } = setup(options)
    download.requestFileDownload({ url: 'http://127.0.0.1/a', fileName: 'a.pdf' })
    await download.chooseSavePathAndDownload()
    expect([download.state.stage, download.state.errorMessage]).toEqual(['error', message])
  })

  it('saves through the browser outside the shell', async () => {
    const { download, showSaveDialog } = setup({ desktop: false })
    download.requestFileDownload({ url: 'http://127.0.0.1/a', fileName: 'a.pdf' })
    expect(fileDownloadTexts(download.state)).toMatchObject({ title: '准备开始下载', button: '开始下载' })
    await download.chooseSavePathAndDownload()
    expect([showSaveDialog.mock.calls.length, fileDownloadTexts(download.state).detail]).toEqual([0, '浏览器保存已触发'])
  })

  // The name and address come from the peer's message: the name is only ever offered as
  // a bare default in the dialog, and the bytes go nowhere but the path the user picked.
  it.each([
    ['a parent path', '../../x', '.._.._x'],
    ['a POSIX absolute path', '/etc/cron.d/evil', '_etc_cron.d_evil'],
    ['a Windows absolute path', 'C:\\Windows\\System32\\evil.dll', 'C__Windows_System32_evil.dll'],
    ['a UNC path', '\\\\host\\share\\x.exe', '__host_share_x.exe'],
    ['a device name', 'con', '_con'],
    ['a device name with an extension', 'NUL.txt', '_NUL.txt'],
    ['a port name', 'com1.log', '_com1.log'],
    ['a NUL byte', 'a.txt\u0000.exe', 'a.txt_.exe'],
    ['a newline', 'report\n.pdf', 'report_.pdf'],
    ['only dots', '..', 'file'],
    ['trailing dots and spaces', 'notes.txt. . ', 'notes.txt'],
    ['a name past the limit', `${'长'.repeat(100)}.pdf`, `${'长'.repeat(65)}.pdf`],
  ])('with %s offers %j and writes only where the dialog pointed', async (_, hostile, offered) => {
    const { download, showSaveDialog, write } = setup({ answer: '/picked/dir/chosen.bin' })
    download.requestFileDownload({ url: 'http://127.0.0.1/a', fileName: hostile })
    await download.chooseSavePathAndDownload()
    const { defaultPath } = showSaveDialog.mock.calls[0][0]
    expect(defaultPath).toBe(offered)
    expect([...defaultPath].some((char) => '\\/:'.includes(char) || char.charCodeAt(0) < 32)).toBe(false)
    expect(write.mock.calls.map(([path]) => path)).toEqual(['/picked/dir/chosen.bin'])
    expect(download.state.stage).toBe('success')
  })

  it.each([['file:///etc/passwd'], ['javascript:alert(1)'], ['/api/private'], ['quillo://app/index.html']])('never fetches %s from a message', async (url) => {
    const fetchImpl = vi.fn()
    const { download, showSaveDialog } = setup({ fetchImpl })
    download.requestFileDownload({ url, fileName: 'a.pdf' })
    await download.chooseSavePathAndDownload()
    expect([download.state.stage, download.state.errorMessage]).toEqual(['error', '当前文件下载链接不可用'])
    expect([fetchImpl.mock.calls.length, showSaveDialog.mock.calls.length]).toEqual([0, 0])
  })
})
