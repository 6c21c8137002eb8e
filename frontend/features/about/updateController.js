// The desktop update controller: turns the download address the server reports into
// the address of its signed release manifest, asks the shell to check it, and lets the
// shell download and install the update while the page follows its progress. One per
// page, shared by the about view and the workspace's update prompt.
import { computed, reactive } from 'vue'
import { Channel, isDesktopShell } from '../../app/bridge/index.js'
import { openExternalUrl } from '../../app/bridge/openExternal.js'
import { desktopUpdateCheck, desktopUpdateInstall } from '../../app/shell.js'
import { toast } from '../../app/ui/toast.js'

export const UpdatePhase = Object.freeze({ idle: 'idle', checking: 'checking', downloading: 'downloading', installing: 'installing' })
export const UNAVAILABLE = 'unavailable'
export const MANIFEST_FILE = 'update.json'

export const UpdateTexts = Object.freeze({
  checking: '正在准备更新...',
  downloading: '正在下载...',
  installing: '正在安装，即将重启...',
  noAddress: '当前版本暂未提供更新地址',
  failed: '自动更新失败，已为你打开下载页面',
})

// The manifest beside the download: the trimmed address must be absolute https; the
// last path segment (the installer's name) and any query or fragment are replaced.
export function manifestUrlFrom(downloadUrl) {
  let url
  try {
    url = new URL(String(downloadUrl ?? '').trim())
  } catch {
    return null
  }
  if (url.protocol !== 'https:') return null
  return new URL(MANIFEST_FILE, url).href
}

export function percentOf(downloaded, total) {
  if (!(total > 0)) return null
  return Math.min(100, Math.trunc((downloaded / total) * 100))
}

export function progressLabelOf(phase, percent) {
  if (phase === UpdatePhase.checking) return UpdateTexts.checking
  if (phase === UpdatePhase.downloading) return percent === null ? UpdateTexts.downloading : `正在下载 ${percent}%`
  if (phase === UpdatePhase.installing) return UpdateTexts.installing
  return ''
}

// Channel messages may arrive as objects or as their JSON text.
function eventOf(message) {
  if (typeof message !== 'string') return message ?? {}
  try {
    return JSON.parse(message) ?? {}
  } catch {
    return {}
  }
}

const count = (value) => {
  const number = Number(value)
  return Number.isFinite(number) && number > 0 ? number : 0
}

export function createUpdateController({
  inShell = isDesktopShell,
  check = desktopUpdateCheck,
  install = desktopUpdateInstall,
  createChannel = (onMessage) => new Channel(onMessage),
} = {}) {
  const state = reactive({ phase: UpdatePhase.idle, downloaded: 0, total: 0 })
  const percent = computed(() => percentOf(state.downloaded, state.total))
  const progressLabel = computed(() => progressLabelOf(state.phase, percent.value))
  const busy = computed(() => state.phase !== UpdatePhase.idle)

  function onEvent(message) {
    const { event, data } = eventOf(message)
    if (event === 'started') {
      state.phase = UpdatePhase.downloading
      state.total = count(data?.contentLength)
    } else if (event === 'progress') {
      state.downloaded += count(data?.chunkLength)
    } else {
      state.phase = UpdatePhase.installing
    }
  }

  // "unavailable" when nothing was installed; a failed shell command rejects. A
  // successful installation restarts the client, so the install call never returns then.
  async function installFromDownloadUrl(downloadUrl) {
    const manifestUrl = manifestUrlFrom(downloadUrl)
    if (!inShell() || manifestUrl === null || busy.value) return UNAVAILABLE
    state.phase = UpdatePhase.checking
    state.downloaded = 0
    state.total = 0
    try {
      const offered = await check(manifestUrl)
      if (!offered) return UNAVAILABLE
      const channel = createChannel(onEvent)
      state.phase = UpdatePhase.downloading
      await install(channel)
      return UNAVAILABLE
    } finally {
      state.phase = UpdatePhase.idle
    }
  }

  return { state, percent, progressLabel, busy, installFromDownloadUrl }
}

export const desktopUpdateController = createUpdateController()

// The update button of the about view and of the update prompt: try the update in place,
// then open the download page, so that a client that was not updated offers the manual
// download. Resolves whether the page was handed to the browser (undefined when nothing
// was tried: no address, or an update already running).
export async function startDesktopUpdate(updateUrl, { controller = desktopUpdateController, notify = toast, openUrl = openExternalUrl } = {}) {
  const address = String(updateUrl ?? '').trim()
  if (address === '') {
    notify.warning(UpdateTexts.noAddress)
    return undefined
  }
  if (controller.busy.value) return undefined
  try {
    await controller.installFromDownloadUrl(address)
  } catch {
    notify.warning(UpdateTexts.failed)
  }
  return (await openUrl(address)) !== false
}
