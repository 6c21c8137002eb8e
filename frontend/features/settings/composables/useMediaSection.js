// The notification section's media part: the microphone and camera permission panels
// (their state from the shell and the web view, and the one action that fits it), the
// permission reset with its restart, and the recording microphone chosen from the
// catalog the main window keeps.
import { reactive } from 'vue'

export const PERMISSION_KINDS = Object.freeze(['microphone', 'camera'])
const PANEL_TITLES = Object.freeze({ microphone: '麦克风权限', camera: '摄像头权限' })

export const SITE_REFUSED_HINT = '当前是应用内权限提示被拒绝。请重启应用后重新允许；若仍失败，再检查 Windows 隐私设置。'
export const OPEN_SETTINGS_FAILED_HINT = '请前往“设置 - 隐私和安全性”中调整对应权限。'
export const ALREADY_ENABLED_MESSAGE = '当前权限已开启'
export const SYSTEM_DEFAULT_PREFIX = '系统默认：'
export const NO_DEFAULT_MICROPHONE = '未检测到默认录音麦克风'

const BADGES = {
  enabled: { text: '已开启', tone: 'success' },
  disabled: { text: '未开启', tone: 'danger' },
  not_determined: { text: '未授权', tone: 'warning' },
}
const UNAVAILABLE_BADGE = { text: '不可用', tone: 'muted' }

// What one permission panel shows for a status record (null while it loads): badge,
// description, button text and whether the button can be pressed.
export function permissionPanel(kind, status, { busy = false } = {}) {
  const t = PANEL_TITLES[kind]
  const state = status?.state
  const site = status?.source === 'site'
  let description
  let button
  if (state === 'enabled') {
    description = site ? `当前已完成应用内${t}授权，相关功能可以直接调用。` : `当前已允许桌面应用访问${t}，相关功能可正常调用。`
    button = '已开启'
  } else if (state === 'not_determined') {
    description = `尚未完成${t}授权。点击右侧会发起应用内权限提示，允许后即可正常使用。`
    button = '发起授权'
  } else if (state === 'disabled') {
    description = site
      ? `${t}已被应用内授权提示拦截。请重启应用后重新允许；若仍无效，再检查“设置 > 隐私和安全性”。`
      : `${t}已被 Windows 隐私设置拦截。点击右侧可直接打开“设置 > 隐私和安全性”重新开启。`
    button = site ? '查看说明' : '打开系统设置'
  } else {
    description = `当前环境暂不支持读取${t}状态。`
    button = '打开系统设置'
  }
  const actionable = state === 'not_determined' || state === 'disabled'
  return {
    title: t,
    loading: status == null,
    badge: BADGES[state] ?? UNAVAILABLE_BADGE,
    description,
    button: busy ? '处理中...' : button,
    disabled: busy || !actionable,
  }
}

// The drop-down's entries: the system default first (with the default microphone's
// name), then every microphone; and the label of the microphone recordings use.
export function microphoneChoices(catalog, preferredId) {
  const byId = new Map(catalog.microphones.map((m) => [m.deviceId, m.label]))
  const defaultLabel = byId.get(catalog.defaultMicrophoneId)
  const options = [
    { value: '', label: `${SYSTEM_DEFAULT_PREFIX}${defaultLabel ?? NO_DEFAULT_MICROPHONE}` },
    ...catalog.microphones.map((m) => ({ value: m.deviceId, label: m.label })),
  ]
  const effective = preferredId && byId.has(preferredId) ? preferredId : catalog.defaultMicrophoneId
  return { options, current: byId.get(effective) ?? NO_DEFAULT_MICROPHONE }
}

/*
 * permissions: getMediaPermissionStatus, requestMediaPermission, openMediaPrivacySettings
 * media: loadDeviceSection, subscribeDeviceCatalog, requestCatalogRefresh,
 *        choosePreferredMicrophone, resetMediaPermissionsAndRestart
 * isWindows, isWeb, desktop: the platform; notify: the toasts.
 */
export function useMediaSection({ permissions, media, notify, isWindows = false, isWeb = false, desktop = false }) {
  const state = reactive({
    statuses: { microphone: null, camera: null },
    busy: { microphone: false, camera: false },
    resetting: false,
    catalog: { microphones: [], defaultMicrophoneId: '', refreshedAt: 0 },
    preferredId: '',
    devicesLoading: true,
    refreshing: false,
  })
  const stops = []
  // Only the newest load's answer is shown.
  let statusLoad = 0
  let deviceLoad = 0

  function showDevices(section) {
    if (!section) return
    state.catalog = section.catalog
    state.preferredId = section.preferred.microphoneId
  }

  async function loadStatuses() {
    if (isWeb) return
    const load = ++statusLoad
    const answers = await Promise.all(PERMISSION_KINDS.map((kind) => permissions.getMediaPermissionStatus(kind).catch(() => null)))
    if (load !== statusLoad) return
    PERMISSION_KINDS.forEach((kind, i) => (state.statuses[kind] = answers[i] ?? { kind, state: 'unsupported', source: 'unknown' }))
  }

  async function loadDevices() {
    const load = ++deviceLoad
    const section = await media.loadDeviceSection().catch(() => null)
    if (load !== deviceLoad) return
    showDevices(section)
    state.devicesLoading = false
  }

  // On mount, when the section opens and when the window regains focus.
  const load = () => Promise.all([loadStatuses(), loadDevices()])

  async function runPermissionAction(kind) {
    const status = state.statuses[kind]
    if (!status || state.busy[kind]) return
    state.busy[kind] = true
    try {
      if (status.state === 'not_determined') {
        const answer = await permissions.requestMediaPermission(kind)
        if (!answer.granted && answer.message) notify.info(answer.message)
      } else if (status.state === 'disabled' && status.source === 'site' && isWindows) {
        notify.info(SITE_REFUSED_HINT)
      } else if (status.state === 'disabled') {
        if (!(await permissions.openMediaPrivacySettings(kind))) notify.info(OPEN_SETTINGS_FAILED_HINT)
      } else if (status.state === 'enabled') {
        notify.success(ALREADY_ENABLED_MESSAGE)
      }
    } catch {
      // every media call answers a state, a boolean or a message; nothing to add
    } finally {
      await loadStatuses()
      state.busy[kind] = false
    }
  }

  // The desktop asks the main window (which holds the granted microphone); a browser
  // page enumerates again itself.
  async function refreshDevices() {
    if (state.refreshing) return
    state.refreshing = true
    try {
      if (desktop) {
        const waiting = new AbortController()
        stops.push(() => waiting.abort())
        const answer = await media.requestCatalogRefresh({ signal: waiting.signal })
        if (answer.updated) {
          deviceLoad++
          showDevices({ catalog: answer.catalog, preferred: { microphoneId: state.preferredId } })
          state.devicesLoading = false
        }
      } else {
        await loadDevices()
      }
    } finally {
      state.refreshing = false
    }
  }

  function chooseMicrophone(microphoneId) {
    state.preferredId = media.choosePreferredMicrophone(microphoneId).microphoneId
  }

  async function resetPermissions() {
    if (state.resetting) return
    state.resetting = true
    try {
      await media.resetMediaPermissionsAndRestart()
    } finally {
      state.resetting = false
    }
  }

  function start() {
    const stop = media.subscribeDeviceCatalog((section) => {
      deviceLoad++
      showDevices(section)
      state.devicesLoading = false
    })
    stops.push(stop)
    return load()
  }

  const stop = () => stops.splice(0).forEach((remove) => remove())

  return { state, start, stop, load, loadStatuses, runPermissionAction, refreshDevices, chooseMicrophone, resetPermissions }
}
