import { describe, expect, it, vi } from 'vitest'
import { combineWindowsStatus, createMediaPermissions, mediaPermissionMessage } from '../mediaPermissions.js'

const SITE_BLOCKED = '麦克风权限已被应用内授权提示拦截，请重启应用后重新允许；若仍无效，再到“设置 > 隐私和安全性”中检查系统权限'
const WINDOWS_SYSTEM = '需要麦克风权限，请在“设置 > 隐私和安全性”中允许桌面应用访问后重试'

function mediaError(name, message = 'x') {
  return Object.assign(new Error(message), { name })
}

// A Windows shell whose system gate answers `system` and whose site gate answers
// `site` (a permissions.query state, or an Error to throw).
function windowsSetup({ system = 'enabled', site = 'prompt', getUserMedia, platform = 'windows', desktop = true, shell = {} } = {}) {
  const tracks = [{ stop: vi.fn() }, { stop: vi.fn() }]
  const lines = []
  const nav = {
    permissions: {
      query: vi.fn(async () => {
        if (site instanceof Error) throw site
        return { state: site }
      }),
    },
    mediaDevices: {
      getUserMedia: getUserMedia ?? vi.fn(async () => ({ getTracks: () => tracks })),
      enumerateDevices: async () => [],
    },
  }
  const permissions = createMediaPermissions({
    platform: () => platform,
    desktop: () => desktop,
    navigator: () => nav,
    now: () => new Date('2026-01-02T03:04:05.000Z'),
    shell: {
      windowsStatus: vi.fn(async () => {
        if (system instanceof Error) throw system
        return system
      }),
      log: vi.fn(async (message) => lines.push(JSON.parse(message))),
      ...shell,
    },
  })
  return { permissions, nav, tracks, lines }
}

describe('the combined status of a kind on Windows', () => {
  it.each([
    // system, site (query answer), state, source
    ['disabled', 'granted', 'disabled', 'system'],
    ['disabled', 'prompt', 'disabled', 'system'],
    ['enabled', 'denied', 'disabled', 'site'],
    ['not_determined', 'denied', 'disabled', 'site'],
    ['enabled', 'granted', 'enabled', 'combined'],
    ['not_determined', 'granted', 'enabled', 'site'],
    ['enabled', 'prompt', 'not_determined', 'site'],
    ['enabled', new Error('no query for this name'), 'enabled', 'system'],
    ['not_determined', 'something new', 'not_determined', 'system'],
    ['unsupported', new Error('x'), 'unsupported', 'system'],
  ])('system %s, site %s -> %s from %s', async (system, site, state, source) => {
    const { permissions } = windowsSetup({ system, site })
    expect(await permissions.getMediaPermissionStatus('camera')).toEqual({ kind: 'camera', state, platform: 'windows', source })
  })

  it('is unsupported from an unknown source when the shell fails, and outside the shell', async () => {
    const failing = windowsSetup({ system: new Error('registry gone') })
    expect(await failing.permissions.getMediaPermissionStatus('microphone')).toMatchObject({ state: 'unsupported', source: 'unknown' })
    const web = windowsSetup({ platform: 'web', desktop: false })
    expect(await web.permissions.getMediaPermissionStatus('microphone')).toEqual({
      kind: 'microphone',
      state: 'unsupported',
      platform: 'web',
      source: 'unknown',
    })
    expect(web.nav.permissions.query).not.toHaveBeenCalled()
  })

  it('rejects an unknown kind with a clear error', async () => {
    const { permissions } = windowsSetup()
    await expect(permissions.getMediaPermissionStatus('speaker')).rejects.toThrow('unknown media kind: speaker')
    expect(() => combineWindowsStatus('enabled', null)).not.toThrow()
  })
})

describe('refusal messages', () => {
  it.each([
    [{ platform: 'windows', desktop: true, source: 'site' }, SITE_BLOCKED],
    [{ platform: 'windows', desktop: true, source: 'system' }, WINDOWS_SYSTEM],
    [{ platform: 'windows', desktop: true }, WINDOWS_SYSTEM],
    [{ platform: 'macos', desktop: true, source: 'site' }, '需要麦克风权限，请在系统设置 > 隐私与安全性中开启后重试'],
    [{ platform: 'web', desktop: false }, '浏览器已阻止麦克风权限，请在地址栏左侧的网站设置中重新开启'],
    [{ platform: 'windows', desktop: false }, '需要麦克风权限'],
  ])('%o', (context, message) => {
    expect(mediaPermissionMessage('microphone', context)).toBe(message)
  })

  it('names the camera', () => {
    expect(mediaPermissionMessage('camera', { platform: 'web', desktop: false })).toBe('浏览器已阻止摄像头权限，请在地址栏左侧的网站设置中重新开启')
  })
})

describe('requests', () => {
  it('opens an audio-only stream, stops its tracks at once and logs start and success', async () => {
    const { permissions, nav, tracks, lines } = windowsSetup({ system: 'enabled', site: 'prompt' })
    expect(await permissions.requestMediaPermission('microphone')).toEqual({ granted: true, message: '' })
    expect(nav.mediaDevices.getUserMedia).toHaveBeenCalledWith({ audio: true, video: false })
    expect(tracks.every((t) => t.stop.mock.calls.length === 1)).toBe(true)
    expect(lines).toEqual([
      {
        ts: '2026-01-02T03:04:05.000Z',
        scope: 'permission.request.start',
        runtimePlatform: 'windows',
        kind: 'microphone',
        desktopShell: true,
        hasGetUserMedia: true,
        hasEnumerateDevices: true,
      },
      { ts: '2026-01-02T03:04:05.000Z', scope: 'permission.request.success', runtimePlatform: 'windows', kind: 'microphone' },
    ])
  })

  it.each([
    ['disabled', 'granted', WINDOWS_SYSTEM],
    ['enabled', 'denied', SITE_BLOCKED],
  ])('is refused without a prompt when system %s and site %s', async (system, site, message) => {
    const { permissions, nav } = windowsSetup({ system, site })
    expect(await permissions.requestMediaPermission('microphone')).toEqual({ granted: false, message })
    expect(nav.mediaDevices.getUserMedia).not.toHaveBeenCalled()
  })

  it.each([
    ['NotFoundError', 'microphone', '未检测到可用麦克风设备'],
    ['DevicesNotFoundError', 'camera', '未检测到可用摄像头设备'],
    ['NotAllowedError', 'camera', '需要摄像头权限，请在“设置 > 隐私和安全性”中允许桌面应用访问后重试'],
    ['PermissionDeniedError', 'microphone', WINDOWS_SYSTEM],
    ['NotReadableError', 'microphone', '麦克风调用失败，请稍后重试'],
    ['AbortError', 'camera', '摄像头调用失败，请稍后重试'],
  ])('maps a %s for the %s', async (errorName, kind, message) => {
    const getUserMedia = vi.fn(async () => {
      throw mediaError(errorName, 'device said no')
    })
    const { permissions, lines } = windowsSetup({ getUserMedia })
    expect(await permissions.requestMediaPermission(kind)).toEqual({ granted: false, message })
    expect(lines.at(-1)).toMatchObject({ scope: 'permission.request.failed', runtimePlatform: 'windows', kind, errorName, errorMessage: 'device said no' })
  })

  it('asks for video only for the camera, and refuses where the page cannot capture', async () => {
    const { permissions, nav } = windowsSetup()
    await permissions.requestMediaPermission('camera')
    expect(nav.mediaDevices.getUserMedia).toHaveBeenCalledWith({ audio: false, video: true })
    delete nav.mediaDevices.getUserMedia
    expect(await permissions.requestMediaPermission('camera')).toEqual({ granted: false, message: '当前环境不支持媒体权限请求' })
  })

  it('grants even when the diagnostic send fails', async () => {
    const { permissions } = windowsSetup({
      shell: {
        log: vi.fn(() => {
          throw new Error('log refused')
        }),
      },
    })
    expect(await permissions.requestMediaPermission('microphone')).toEqual({ granted: true, message: '' })
  })

  it('on macOS grants from the status, refuses a disabled one, else asks the shell', async () => {
    const macos = (status, answer) =>
      windowsSetup({ platform: 'macos', shell: { macosStatus: vi.fn(async () => status), macosRequest: vi.fn(async () => answer) } })
    const enabled = macos('enabled', false)
    expect(await enabled.permissions.requestMediaPermission('camera')).toEqual({ granted: true, message: '' })
    expect(enabled.nav.mediaDevices.getUserMedia).not.toHaveBeenCalled()
    const disabled = macos('disabled', true)
    expect(await disabled.permissions.requestMediaPermission('camera')).toEqual({
      granted: false,
      message: '需要摄像头权限，请在系统设置 > 隐私与安全性中开启后重试',
    })
    const asked = macos('not_determined', true)
    expect(await asked.permissions.requestMediaPermission('camera')).toEqual({ granted: true, message: '' })
    expect(asked.nav.mediaDevices.getUserMedia).not.toHaveBeenCalled()
  })
})

describe('privacy pages and the web view reset', () => {
  it('answer false outside Windows or when the shell fails', async () => {
    const ok = windowsSetup({ shell: { openWindowsSettings: vi.fn(async () => true), resetWebview: vi.fn(async () => true) } })
    expect(await ok.permissions.openMediaPrivacySettings('camera')).toBe(true)
    expect(await ok.permissions.resetWebviewMediaPermissions()).toBe(true)
    const failing = windowsSetup({
      shell: {
        openWindowsSettings: vi.fn(async () => {
          throw new Error('no')
        }),
        resetWebview: vi.fn(async () => {
          throw new Error('no')
        }),
      },
    })
    expect(await failing.permissions.openMediaPrivacySettings('camera')).toBe(false)
    expect(await failing.permissions.resetWebviewMediaPermissions()).toBe(false)
    const web = windowsSetup({ platform: 'web', desktop: false, shell: { resetWebview: vi.fn(async () => true) } })
    expect(await web.permissions.resetWebviewMediaPermissions()).toBe(false)
    expect(await web.permissions.openMediaPrivacySettings('microphone')).toBe(false)
  })
})
