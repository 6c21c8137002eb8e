// The window's one file download: confirm, the save dialog, the download with its
// progress, the write, and the outcome the popover shows.
import { reactive } from 'vue'
import { save as saveDialog, writeFile } from '../../../app/bridge/plugins.js'
import { isDesktopShell } from '../../../app/bridge/index.js'
import { text } from '../../../session/readers.js'
import { formatFileSize, sanitizeDownloadFileName, saveDialogFilter } from './fileNames.js'

export const DOWNLOAD_UNAVAILABLE = '当前文件下载链接不可用'
// The address comes from the message: only a web, blob or data address is fetched, never
// a file of this machine or the app's own pages.
const FETCHED_SCHEMES = new Set(['http:', 'https:', 'blob:', 'data:'])

function fetchableAddress(value) {
  try {
    const url = new URL(text(value))
    return FETCHED_SCHEMES.has(url.protocol) ? url.href : ''
  } catch {
    return ''
  }
}
const CLOSE_AFTER_SUCCESS_MS = 2200

class WriteFailure extends Error {}

function initialState() {
  return {
    visible: false,
    runtime: 'web',
    stage: 'confirm',
    url: '',
    fileName: '',
    fileSize: 0,
    savePath: '',
    progress: 0,
    loadedBytes: 0,
    totalBytes: 0,
    errorMessage: '',
  }
}

// Saves through a temporary link, as a browser page can.
function browserSave(blob, fileName) {
  const url = URL.createObjectURL(blob)
  const link = document.createElement('a')
  link.href = url
  link.download = fileName
  document.body.append(link)
  link.click()
  link.remove()
  setTimeout(() => URL.revokeObjectURL(url), 1000)
}

/**
 * deps: isDesktop(), saveDialog(options), writeFile(path, bytes), fetch, browserSave,
 * setTimeout, clearTimeout (for the tests).
 */
export function createFileDownload(deps = {}) {
  const {
    isDesktop = isDesktopShell,
    showSaveDialog = saveDialog,
    write = writeFile,
    fetchImpl = (...args) => globalThis.fetch(...args),
    saveInBrowser = browserSave,
    schedule = (...args) => setTimeout(...args),
    cancel = (id) => clearTimeout(id),
  } = deps
  const state = reactive(initialState())
  let closeTimer = null
  let run = 0

  const fail = (message) => Object.assign(state, { stage: 'error', errorMessage: message })

  function requestFileDownload({ url, fileName, fileSize } = {}) {
    cancel(closeTimer)
    run++
    Object.assign(state, initialState(), {
      visible: true,
      runtime: isDesktop() ? 'desktop' : 'web',
      url: fetchableAddress(url),
      fileName: sanitizeDownloadFileName(fileName),
      fileSize: Number(fileSize) > 0 ? Number(fileSize) : 0,
    })
    if (!state.url) fail(DOWNLOAD_UNAVAILABLE)
  }

  async function readWithProgress(response, mine) {
    const total = Number(response.headers?.get?.('content-length')) || 0
    if (total > 0) state.totalBytes = total
    const reader = response.body?.getReader?.()
    if (!reader) {
      const bytes = new Uint8Array(await response.arrayBuffer())
      state.loadedBytes = bytes.length
      return bytes
    }
    const chunks = []
    let loaded = 0
    for (;;) {
      const { done, value } = await reader.read()
      if (done) break
      if (mine !== run) throw new Error('cancelled')
      chunks.push(value)
      loaded += value.length
      state.loadedBytes = loaded
      if (state.totalBytes > 0) state.progress = Math.min(99, Math.max(1, Math.round((loaded / state.totalBytes) * 100)))
    }
    const bytes = new Uint8Array(loaded)
    let offset = 0
    for (const chunk of chunks) {
      bytes.set(chunk, offset)
      offset += chunk.length
    }
    return bytes
  }

  // The desktop asks where first (a cancelled dialog changes nothing); a browser saves
  // through its own download.
  async function chooseSavePathAndDownload() {
    if (!state.visible || state.stage === 'downloading') return
    if (!state.url) return fail(DOWNLOAD_UNAVAILABLE)
    const mine = ++run
    let path = ''
    if (state.runtime === 'desktop') {
      const filter = saveDialogFilter(state.fileName)
      let answer
      try {
        answer = await showSaveDialog({ title: '选择保存位置', defaultPath: state.fileName, ...(filter ? { filters: [filter] } : {}) })
      } catch (error) {
        if (mine === run) fail(text(error?.message ?? error) || '下载失败，请稍后再试')
        return
      }
      // The one place the file is written: the path the user picked, used as it is.
      path = typeof answer === 'string' ? answer.trim() : ''
      if (!path || mine !== run) return
    }
    Object.assign(state, { stage: 'downloading', savePath: path, progress: 0, loadedBytes: 0, totalBytes: state.fileSize, errorMessage: '' })
    try {
      const response = await fetchImpl(state.url)
      if (!response.ok) throw new Error(`下载失败 (${response.status})`)
      const bytes = await readWithProgress(response, mine)
      if (mine !== run) return
      try {
        if (state.runtime === 'desktop') await write(path, bytes)
        else saveInBrowser(new Blob([bytes]), state.fileName)
      } catch (error) {
        throw new WriteFailure(`保存失败：${text(error?.message ?? error) || '未知错误'}`)
      }
      if (mine !== run) return
      Object.assign(state, { stage: 'success', progress: 100 })
      closeTimer = schedule(() => {
        if (mine === run) closeFileDownload()
      }, CLOSE_AFTER_SUCCESS_MS)
    } catch (error) {
      if (mine !== run) return
      fail(error instanceof WriteFailure ? error.message : text(error?.message) || '下载失败，请稍后再试')
    }
  }

  function closeFileDownload() {
    cancel(closeTimer)
    run++
    Object.assign(state, initialState())
  }

  return { state, requestFileDownload, chooseSavePathAndDownload, closeFileDownload }
}

export const fileDownload = createFileDownload()

// The popover's texts for the state.
export function fileDownloadTexts(state) {
  const desktop = state.runtime === 'desktop'
  switch (state.stage) {
    case 'downloading':
      return {
        title: state.totalBytes > 0 ? `${formatFileSize(state.loadedBytes) || '0 B'} / ${formatFileSize(state.totalBytes)}` : '下载中...',
        detail: desktop ? '正在写入你选择的位置...' : '正在准备浏览器保存...',
        button: '',
      }
    case 'success':
      return { title: '下载完成', detail: desktop ? '已保存到本地' : '浏览器保存已触发', button: '' }
    case 'error':
      return { title: state.errorMessage || '下载失败，请稍后再试', detail: '', button: desktop ? '重新选择位置' : '重新下载' }
    default: {
      const size = formatFileSize(state.fileSize)
      return {
        title: size ? `文件大小 ${size}` : desktop ? '请选择保存位置后开始下载' : '准备开始下载',
        detail: '',
        button: desktop ? '选择位置并下载' : '开始下载',
      }
    }
  }
}
