/*
 * Microphone and camera permissions. Two gates decide on Windows: the system's
 * privacy switch for desktop applications (the shell reads it) and the web view's own
 * per-origin decision (the page asks for it; the shell can only reset it, which takes
 * a restart). The status here combines both; requests and refusals say which gate to
 * open. Every shell call is guarded: callers get a state, a boolean or a message.
 */
import { isDesktopShell } from '../../app/bridge/index.js'
import { runtimePlatform } from '../../app/platform.js'
import {
  getMacosMediaPermissionStatus,
  getWindowsPrivacyPermissionStatus,
  mediaDiagnosticLog,
  openMacosPrivacySettings,
  openWindowsPrivacySettings,
  requestMacosMediaPermission,
  resetWindowsWebviewPermissionCache,
} from '../../app/shell.js'

export const MediaKind = Object.freeze({ microphone: 'microphone', camera: 'camera' })
export const MEDIA_KIND_NAMES = Object.freeze({ microphone: '麦克风', camera: '摄像头' })

export const PermissionState = Object.freeze({
  enabled: 'enabled',
  disabled: 'disabled',
  notDetermined: 'not_determined',
  unsupported: 'unsupported',
})
export const PermissionSource = Object.freeze({ system: 'system', site: 'site', combined: 'combined', unknown: 'unknown' })

const STATES = new Set(Object.values(PermissionState))
const SITE_STATES = { granted: 'enabled', denied: 'disabled', prompt: 'not_determined' }

export const UNSUPPORTED_REQUEST_MESSAGE = '当前环境不支持媒体权限请求'
const NOT_FOUND_MESSAGES = { microphone: '未检测到可用麦克风设备', camera: '未检测到可用摄像头设备' }
const FAILED_MESSAGES = { microphone: '麦克风调用失败，请稍后重试', camera: '摄像头调用失败，请稍后重试' }
const DENIED_ERRORS = new Set(['NotAllowedError', 'PermissionDeniedError'])
const NOT_FOUND_ERRORS = new Set(['NotFoundError', 'DevicesNotFoundError'])

function checkKind(kind) {
  if (!Object.hasOwn(MEDIA_KIND_NAMES, kind)) throw new TypeError(`unknown media kind: ${String(kind)}`)
  return kind
}

// The refusal text for a kind on a platform, by the gate that refused.
export function mediaPermissionMessage(kind, { platform, desktop, source = PermissionSource.system }) {
  const k = MEDIA_KIND_NAMES[checkKind(kind)]
  if (desktop && platform === 'windows' && source === PermissionSource.site)
    return `${k}权限已被应用内授权提示拦截，请重启应用后重新允许；若仍无效，再到“设置 > 隐私和安全性”中检查系统权限`
  if (desktop && platform === 'macos') return `需要${k}权限，请在系统设置 > 隐私与安全性中开启后重试`
  if (desktop && platform === 'windows') return `需要${k}权限，请在“设置 > 隐私和安全性”中允许桌面应用访问后重试`
  if (platform === 'web') return `浏览器已阻止${k}权限，请在地址栏左侧的网站设置中重新开启`
  return `需要${k}权限`
}

// The Windows status from the system gate and the site gate (null when the page
// could not ask); the first matching rule wins.
export function combineWindowsStatus(system, site) {
  if (system === 'disabled') return { state: 'disabled', source: 'system' }
  if (site === 'disabled') return { state: 'disabled', source: 'site' }
  if (site === 'enabled') return { state: 'enabled', source: system === 'enabled' ? 'combined' : 'site' }
  if (site === 'not_determined') return { state: 'not_determined', source: 'site' }
  if (system === 'enabled') return { state: 'enabled', source: 'system' }
  return { state: STATES.has(system) ? system : 'unsupported', source: 'system' }
}

const defaultShell = {
  windowsStatus: getWindowsPrivacyPermissionStatus,
  openWindowsSettings: openWindowsPrivacySettings,
  resetWebview: resetWindowsWebviewPermissionCache,
  macosStatus: getMacosMediaPermissionStatus,
  macosRequest: requestMacosMediaPermission,
  openMacosSettings: openMacosPrivacySettings,
  log: mediaDiagnosticLog,
}

/*
 * deps (tests replace them):
 *   platform   () -> "windows" | "macos" | "web"
 *   desktop    () -> whether the shell answers commands
 *   navigator  () -> the page's navigator (permissions, mediaDevices)
 *   shell      the shell commands above
 *   now        () -> Date
 */
export function createMediaPermissions(deps = {}) {
  const d = {
    platform: runtimePlatform,
    desktop: isDesktopShell,
    navigator: () => (typeof navigator === 'undefined' ? undefined : navigator),
    now: () => new Date(),
    ...deps,
    shell: { ...defaultShell, ...deps.shell },
  }
  const inShellOn = (platform) => d.desktop() && d.platform() === platform
  const messageFor = (kind, source) => mediaPermissionMessage(kind, { platform: d.platform(), desktop: d.desktop(), source })

  // A diagnostic line never fails its caller.
  function diagnostic(scope, fields = {}) {
    if (!d.desktop()) return
    let message
    try {
      message = JSON.stringify({ ts: d.now().toISOString(), scope, ...fields })
      Promise.resolve(d.shell.log(message)).catch(() => {})
    } catch {
      // a field that does not serialise, or a shell that threw at once
    }
  }

  async function siteState(kind) {
    try {
      const status = await d.navigator()?.permissions?.query?.({ name: kind })
      return SITE_STATES[status?.state] ?? null
    } catch {
      return null
    }
  }

  async function getMediaPermissionStatus(kind) {
    checkKind(kind)
    const platform = d.platform()
    const record = (state, source) => ({ kind, state, platform, source })
    if (inShellOn('macos')) {
      try {
        const answer = await d.shell.macosStatus(kind)
        return record(STATES.has(answer) ? answer : 'unsupported', 'system')
      } catch {
        return record('unsupported', 'unknown')
      }
    }
    if (inShellOn('windows')) {
      let system
      try {
        system = await d.shell.windowsStatus(kind)
      } catch {
        return record('unsupported', 'unknown')
      }
      const { state, source } = combineWindowsStatus(system, await siteState(kind))
      return record(state, source)
    }
    return record('unsupported', 'unknown')
  }

  const granted = () => ({ granted: true, message: '' })
  const refused = (message) => ({ granted: false, message })

  async function requestMediaPermission(kind) {
    checkKind(kind)
    const runtimePlatform = d.platform()
    const mediaDevices = d.navigator()?.mediaDevices
    const hasGetUserMedia = typeof mediaDevices?.getUserMedia === 'function'
    diagnostic('permission.request.start', {
      runtimePlatform,
      kind,
      desktopShell: d.desktop(),
      hasGetUserMedia,
      hasEnumerateDevices: typeof mediaDevices?.enumerateDevices === 'function',
    })
    if (inShellOn('macos')) {
      const status = await getMediaPermissionStatus(kind)
      if (status.state === 'enabled') return granted()
      if (status.state === 'disabled') return refused(messageFor(kind, status.source))
      try {
        if ((await d.shell.macosRequest(kind)) === true) return granted()
      } catch {
        // the page's own request below decides
      }
    }
    if (inShellOn('windows')) {
      // A refused gate answers without a prompt: the web view would refuse silently.
      const status = await getMediaPermissionStatus(kind)
      if (status.state === 'disabled') return refused(messageFor(kind, status.source))
    }
    if (!hasGetUserMedia) return refused(UNSUPPORTED_REQUEST_MESSAGE)
    try {
      const stream = await mediaDevices.getUserMedia(kind === 'microphone' ? { audio: true, video: false } : { audio: false, video: true })
      for (const track of stream?.getTracks?.() ?? []) track.stop()
      diagnostic('permission.request.success', { runtimePlatform, kind })
      return granted()
    } catch (error) {
      const errorName = String(error?.name ?? '')
      diagnostic('permission.request.failed', { runtimePlatform, kind, errorName, errorMessage: String(error?.message ?? error ?? '') })
      if (DENIED_ERRORS.has(errorName)) return refused(messageFor(kind, 'system'))
      if (NOT_FOUND_ERRORS.has(errorName)) return refused(NOT_FOUND_MESSAGES[kind])
      return refused(FAILED_MESSAGES[kind])
    }
  }

  async function openMediaPrivacySettings(kind) {
    checkKind(kind)
    const open = inShellOn('windows') ? d.shell.openWindowsSettings : inShellOn('macos') ? d.shell.openMacosSettings : null
    if (!open) return false
    try {
      return (await open(kind)) === true
    } catch {
      return false
    }
  }

  async function resetWebviewMediaPermissions() {
    if (!inShellOn('windows')) return false
    try {
      return (await d.shell.resetWebview()) === true
    } catch {
      return false
    }
  }

  return { getMediaPermissionStatus, requestMediaPermission, openMediaPrivacySettings, resetWebviewMediaPermissions, diagnostic }
}

export const mediaPermissions = createMediaPermissions()
