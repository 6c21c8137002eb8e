// The notification section's media part, mounted with the pane's context over the real
// settings-window media services: the permission panels for every state and source,
// each panel's action, the reset button, and the recording microphone chosen from the
// catalog the main window announces.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive, ref } from 'vue'
import { settle } from '../../../test/fakeShell.js'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { createDeviceCatalog } from '../../media/deviceCatalog.js'
import { createSettingsMedia } from '../../media/settingsMedia.js'
import SettingsNotificationSection from '../components/SettingsNotificationSection.vue'
import { SETTINGS_CONTEXT } from '../components/settingsContext.js'
import { microphoneChoices, permissionPanel, useMediaSection } from '../composables/useMediaSection.js'

const PREFERRED = 'audio_message_recording_preferred_microphone_id'
const CATALOG_UPDATED = 'zq:audio-recording-device-catalog-updated'

const $ = (id) => document.querySelector(`[data-testid="${id}"]`)
const text = (id) => $(id).textContent.trim()

afterEach(() => {
  unmountAll()
  vi.useRealTimers()
})

describe('permission panels', () => {
  const status = (state, source) => ({ kind: 'microphone', state, platform: 'windows', source })
  it.each([
    [status('enabled', 'site'), '已开启', 'success', '当前已完成应用内麦克风权限授权，相关功能可以直接调用。', '已开启', true],
    [status('enabled', 'combined'), '已开启', 'success', '当前已允许桌面应用访问麦克风权限，相关功能可正常调用。', '已开启', true],
    [status('enabled', 'system'), '已开启', 'success', '当前已允许桌面应用访问麦克风权限，相关功能可正常调用。', '已开启', true],
    [status('not_determined', 'site'), '未授权', 'warning', '尚未完成麦克风权限授权。点击右侧会发起应用内权限提示，允许后即可正常使用。', '发起授权', false],
    [
      status('disabled', 'site'),
      '未开启',
      'danger',
      '麦克风权限已被应用内授权提示拦截。请重启应用后重新允许；若仍无效，再检查“设置 > 隐私和安全性”。',
      '查看说明',
      false,
    ],
    [
      status('disabled', 'system'),
      '未开启',
      'danger',
      '麦克风权限已被 Windows 隐私设置拦截。点击右侧可直接打开“设置 > 隐私和安全性”重新开启。',
      '打开系统设置',
      false,
    ],
    [status('unsupported', 'unknown'), '不可用', 'muted', '当前环境暂不支持读取麦克风权限状态。', '打开系统设置', true],
  ])('%o shows %s', (record, badge, tone, description, button, disabled) => {
    expect(permissionPanel('microphone', record)).toMatchObject({ loading: false, badge: { text: badge, tone }, description, button, disabled })
  })

  it('names the camera, says 处理中... while busy and waits for a status', () => {
    const panel = permissionPanel('camera', { kind: 'camera', state: 'disabled', source: 'system' }, { busy: true })
    expect(panel).toMatchObject({ title: '摄像头权限', button: '处理中...', disabled: true })
    expect(panel.description).toContain('摄像头权限已被 Windows 隐私设置拦截')
    expect(permissionPanel('camera', null)).toMatchObject({ loading: true, disabled: true })
  })
})

describe('microphone choices', () => {
  it.each([
    ['the preferred one when listed', 'usb', 'USB'],
    ['the default when the preferred one is gone', 'hdmi', 'Default'],
    ['the default when none is preferred', '', 'Default'],
  ])('the button names %s', (_, preferred, current) => {
    const catalog = {
      microphones: [
        { deviceId: 'default', label: 'Default' },
        { deviceId: 'usb', label: 'USB' },
      ],
      defaultMicrophoneId: 'default',
    }
    const { options, current: shown } = microphoneChoices(catalog, preferred)
    expect(options.map((o) => o.label)).toEqual(['系统默认：Default', 'Default', 'USB'])
    expect(shown).toBe(current)
  })

  it('without microphones offers the system default only', () => {
    expect(microphoneChoices({ microphones: [], defaultMicrophoneId: '' }, '')).toEqual({
      options: [{ value: '', label: '系统默认：未检测到默认录音麦克风' }],
      current: '未检测到默认录音麦克风',
    })
  })
})

// The section over the real settings-window services: statuses from `statuses`, a
// request that `requestAnswer` answers, the privacy page opening as `opens` says.
function setup({ statuses = {}, requestAnswer = { granted: false, message: '需要麦克风权限' }, opens = false, web = false, store = memoryStorage() } = {}) {
  const target = new EventTarget()
  const toasts = []
  const notify = { info: (m) => toasts.push(['info', m]), success: (m) => toasts.push(['success', m]), error: (m) => toasts.push(['error', m]) }
  const current = { microphone: 'not_determined', camera: 'disabled', ...statuses }
  const sources = { microphone: 'site', camera: 'system' }
  const permissions = {
    getMediaPermissionStatus: vi.fn(async (kind) => ({ kind, state: current[kind], platform: 'windows', source: sources[kind] })),
    requestMediaPermission: vi.fn(async () => requestAnswer),
    openMediaPrivacySettings: vi.fn(async () => opens),
    resetWebviewMediaPermissions: vi.fn(async () => true),
  }
  const restart = vi.fn(() => new Promise(() => {}))
  const catalog = createDeviceCatalog({ store, navigator: () => ({}), now: () => 5 })
  const broadcasts = []
  const media = createSettingsMedia({
    permissions,
    catalog,
    store,
    desktop: () => !web,
    reload: async () => {},
    restart,
    notify,
    broadcast: (event, payload) => {
      broadcasts.push([event, payload])
      target.dispatchEvent(new CustomEvent(event, { detail: payload }))
    },
    listenBus: async () => () => {},
    target,
    timeoutMs: 5000,
  })
  const section = useMediaSection({ permissions, media, notify, isWindows: !web, isWeb: web, desktop: !web })
  const context = {
    state: reactive({ soundOptions: [], soundKey: '', soundName: '' }),
    actions: {},
    dropdown: ref(null),
    soundService: { stop() {}, playPreviewForKey() {} },
    media: section,
    isWindows: !web,
    isWeb: web,
  }
  section.start()
  mount(SettingsNotificationSection, {}, { provide: { [SETTINGS_CONTEXT]: context } })
  return { section, permissions, toasts, current, sources, store, restart, target, broadcasts, catalog }
}

describe('the media part of the notification section', () => {
  it('shows both panels and runs the action each state calls for, reading the states again after', async () => {
    const t = setup()
    await settle()
    expect(text('settings-permission-badge-microphone')).toBe('未授权')
    expect(text('settings-permission-action-camera')).toBe('打开系统设置')

    // The user refuses the prompt.
    let answer
    t.permissions.requestMediaPermission.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)))
    $('settings-permission-action-microphone').click()
    await nextTick()
    expect(text('settings-permission-action-microphone')).toBe('处理中...')
    expect($('settings-permission-action-microphone').disabled).toBe(true)
    t.current.microphone = 'disabled'
    answer({ granted: false, message: '需要麦克风权限' })
    await settle()
    expect(t.permissions.requestMediaPermission).toHaveBeenCalledWith('microphone')
    expect(text('settings-permission-badge-microphone')).toBe('未开启')
    expect(text('settings-permission-action-microphone')).toBe('查看说明')

    $('settings-permission-action-microphone').click()
    await settle()
    $('settings-permission-action-camera').click()
    await settle()
    expect(t.permissions.openMediaPrivacySettings).toHaveBeenCalledWith('camera')
    expect(t.toasts).toEqual([
      ['info', '需要麦克风权限'],
      ['info', '当前是应用内权限提示被拒绝。请重启应用后重新允许；若仍失败，再检查 Windows 隐私设置。'],
      ['info', '请前往“设置 - 隐私和安全性”中调整对应权限。'],
    ])
  })

  it('says nothing when the request is granted or the privacy page opens; enabled and unsupported panels cannot be pressed', async () => {
    const t = setup({ requestAnswer: { granted: true, message: '' }, opens: true })
    await settle()
    $('settings-permission-action-microphone').click()
    await settle()
    $('settings-permission-action-camera').click()
    await settle()
    expect(t.toasts).toEqual([])
    t.current.microphone = 'enabled'
    t.current.camera = 'unsupported'
    await t.section.load()
    await nextTick()
    expect($('settings-permission-action-microphone').disabled).toBe(true)
    expect($('settings-permission-action-camera').disabled).toBe(true)
    expect(text('settings-permission-badge-camera')).toBe('不可用')
  })

  it('resets with the marker and a restart, and says so on the button meanwhile', async () => {
    const t = setup()
    await settle()
    $('settings-permission-reset-button').click()
    await settle()
    expect(t.restart).toHaveBeenCalledTimes(1)
    expect(t.store.get('desktop_media_permission_reset_pending')).toBe('1')
    expect(text('settings-permission-reset-button')).toBe('重置并重启中...')
    expect($('settings-permission-reset-button').disabled).toBe(true)
  })

  it("lists the stored catalog, follows the main window's updates and stores the choice", async () => {
    const store = memoryStorage({ [PREFERRED]: 'usb' })
    createDeviceCatalog({ store }).saveDeviceCatalog({
      microphones: [
        { deviceId: 'default', label: 'Default' },
        { deviceId: 'usb', label: 'USB 麦克风' },
      ],
    })
    const t = setup({ store })
    expect(text('settings-devices-hint')).toBe('正在读取可用于语音消息录制的麦克风...')
    await settle()
    expect(text('settings-devices-hint')).toBe('这里只影响聊天输入框的语音消息录制。')
    expect(text('settings-dropdown-microphone')).toBe('USB 麦克风')

    // The main window enumerated again and the USB microphone is gone.
    t.target.dispatchEvent(
      new CustomEvent(CATALOG_UPDATED, {
        detail: {
          microphones: [
            { deviceId: 'default', label: 'Default' },
            { deviceId: 'hdmi', label: 'HDMI' },
          ],
        },
      }),
    )
    await settle()
    expect(text('settings-dropdown-microphone')).toBe('Default')
    expect(t.store.map.has(PREFERRED)).toBe(false)

    $('settings-dropdown-microphone').click()
    await nextTick()
    expect(text('settings-option-microphone-')).toBe('系统默认：Default')
    $('settings-option-microphone-hdmi').click()
    await settle()
    expect(t.store.get(PREFERRED)).toBe('hdmi')
    expect(text('settings-dropdown-microphone')).toBe('HDMI')
    expect(t.broadcasts.filter(([event]) => event === 'zq:audio-recording-device-settings-updated')).toEqual([
      ['zq:audio-recording-device-settings-updated', { microphoneId: '' }],
      ['zq:audio-recording-device-settings-updated', { microphoneId: 'hdmi' }],
    ])
  })

  it('refreshes through the main window and keeps the list when no answer comes', async () => {
    vi.useFakeTimers()
    const t = setup()
    await vi.advanceTimersByTimeAsync(0)
    expect(text('settings-devices-hint')).toBe('暂时还没有读取到可用于语音录制的麦克风，请点击刷新设备。')
    $('settings-devices-refresh').click()
    await vi.advanceTimersByTimeAsync(0)
    expect(text('settings-devices-refresh')).toBe('刷新中...')
    expect(t.broadcasts.map(([event]) => event)).toContain('zq:audio-recording-device-catalog-refresh-requested')
    await vi.advanceTimersByTimeAsync(5000)
    expect(text('settings-devices-refresh')).toBe('刷新设备')

    // An answer ends the wait at once.
    $('settings-devices-refresh').click()
    await vi.advanceTimersByTimeAsync(0)
    t.target.dispatchEvent(new CustomEvent(CATALOG_UPDATED, { detail: { microphones: [{ deviceId: 'mic', label: '会议麦克风' }] } }))
    await vi.advanceTimersByTimeAsync(0)
    expect(text('settings-devices-refresh')).toBe('刷新设备')
    expect(text('settings-dropdown-microphone')).toBe('会议麦克风')
  })

  it('in a browser shows no permission panels nor the reset, and says so when no microphone is found', async () => {
    setup({ web: true })
    await settle()
    expect($('settings-permissions')).toBeNull()
    expect($('settings-permission-reset')).toBeNull()
    expect(text('settings-devices-hint')).toBe('当前未检测到可用于语音录制的麦克风，可先确认权限已开启后再刷新。')
  })
})
