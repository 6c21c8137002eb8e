import { afterEach, describe, expect, it, vi } from 'vitest'
import { encodeRuntimeSecret } from '../runtimeSecret.js'
import { installFakeShell, removeFakeShell } from '../../test/fakeShell.js'

async function load() {
  vi.resetModules()
  return import('../runtimeConfig.js')
}

const payloadOf = (object) => encodeRuntimeSecret(JSON.stringify(object))

afterEach(() => {
  removeFakeShell()
  vi.unstubAllGlobals()
})

describe('normalizeBaseUrls', () => {
  it.each([
    ['duplicates, padding and empty elements', { baseUrls: ['https://a.example', ' https://a.example ', '', 7] }, ['https://a.example', '7']],
    [
      'the single-address form when baseUrls is empty after trimming',
      { baseUrls: ['  '], baseUrl: 'https://b.example', ipBaseUrls: ['http://10.0.0.1', ''], fallbackDomainBaseUrl: 'https://c.example' },
      ['https://b.example', 'http://10.0.0.1', 'https://c.example'],
    ],
    [
      'baseUrl equal to the fallback, once in its own place',
      { baseUrl: 'https://b.example', ipBaseUrls: ['http://10.0.0.1'], fallbackDomainBaseUrl: ' https://b.example' },
      ['https://b.example', 'http://10.0.0.1'],
    ],
    [
      'exact texts: case and trailing slash count',
      { baseUrls: ['https://A.example', 'https://a.example', 'https://a.example/'] },
      ['https://A.example', 'https://a.example', 'https://a.example/'],
    ],
    ['ipBaseUrls that is not an array', { baseUrl: 'https://b.example', ipBaseUrls: 'http://10.0.0.1' }, ['https://b.example']],
    ['nothing at all', {}, []],
  ])('%s', async (_, source, expected) => {
    const { normalizeBaseUrls } = await load()
    expect(normalizeBaseUrls(source)).toEqual(expected)
  })
})

describe('normalizeRuntimeConfig imSocketUrl', () => {
  it.each([
    ['a loopback socket', ' ws://127.0.0.1:18080/im/socket ', 'ws://127.0.0.1:18080/im/socket'],
    ['a secure socket', 'wss://chat.example/im/socket', 'wss://chat.example/im/socket'],
    ['an http address', 'http://127.0.0.1:18080/im/socket', ''],
    ['a script address', 'javascript:alert(1)', ''],
    ['a scheme without a host', 'ws:///im/socket', ''],
    ['not text', 42, ''],
    ['absent', undefined, ''],
  ])('%s', async (_, imSocketUrl, expected) => {
    const { normalizeRuntimeConfig } = await load()
    expect(normalizeRuntimeConfig({ imSocketUrl }).imSocketUrl).toBe(expected)
  })
})

describe('runtimeSecretConfig', () => {
  const config = {
    baseUrls: ['http://127.0.0.1:18080'],
    baseUrlProbePath: ' /health ',
    webClientId: 'web-id',
    windowsClientId: 'win-id',
    macosClientId: 'mac-id',
    rsaPublicKeyBase64: 'MIIB',
    imSocketUrl: ' ws://127.0.0.1:18080/im/socket ',
    weatherBaseUrl: 'http://127.0.0.1:18080/',
    weatherIconBaseUrl: 'javascript:alert(1)',
    weatherWidgetId: ' w-1 ',
    unknownMember: 'ignored',
  }

  it('loads the payload once for concurrent callers, then offers the normalised record', async () => {
    let answer
    const shell = installFakeShell({ handlers: { load_runtime_secret_payload: () => new Promise((r) => (answer = r)) } })
    const { runtimeSecretConfig, AppConfig } = await load()
    expect(runtimeSecretConfig.config.baseUrls).toEqual([])
    const calls = [runtimeSecretConfig.init(), runtimeSecretConfig.init()]
    await vi.waitFor(() => expect(answer).toBeTypeOf('function'))
    answer(`  ${payloadOf(config)}\n`)
    await Promise.all(calls)
    await runtimeSecretConfig.init()
    expect(shell.of('load_runtime_secret_payload')).toHaveLength(1)
    expect(runtimeSecretConfig.ready).toBe(true)
    expect(runtimeSecretConfig.config).toEqual({
      baseUrls: ['http://127.0.0.1:18080'],
      baseUrlProbePath: '/health',
      webClientId: 'web-id',
      windowsClientId: 'win-id',
      macosClientId: 'mac-id',
      rsaPublicKeyBase64: 'MIIB',
      imSocketUrl: 'ws://127.0.0.1:18080/im/socket',
      weatherBaseUrl: 'http://127.0.0.1:18080',
      weatherIconBaseUrl: '',
      weatherWidgetId: 'w-1',
    })
    expect(Object.isFrozen(runtimeSecretConfig.config.baseUrls)).toBe(true)
    expect(AppConfig).toMatchObject({ appTitlePrefix: '奎洛', updateChannel: 'v2', enableDesktopEmojiLocalCache: true, windowsClientId: 'win-id' })
    expect(runtimeSecretConfig.getClientId('windows')).toBe('win-id')
    expect(runtimeSecretConfig.getClientId('macos')).toBe('mac-id')
    expect(runtimeSecretConfig.getClientId('web')).toBe('web-id')
  })

  it.each([
    ['a payload of the wrong form', () => 'not-a-payload!', 'invalid runtime secret payload'],
    ['an empty payload', () => '   ', 'JSON'],
    ['a payload that is not JSON', () => encodeRuntimeSecret('{"baseUrls": ['), 'JSON'],
    ['a failing shell command', () => Promise.reject(new Error('boom')), 'boom'],
  ])('rejects %s, stays empty and starts over on the next call', async (_, first, message) => {
    const answers = [first, () => payloadOf(config)]
    const shell = installFakeShell({ handlers: { load_runtime_secret_payload: () => answers.shift()() } })
    const { runtimeSecretConfig } = await load()
    await expect(runtimeSecretConfig.init()).rejects.toThrow(message)
    expect(runtimeSecretConfig.ready).toBe(false)
    expect(runtimeSecretConfig.config.windowsClientId).toBe('')
    await runtimeSecretConfig.init()
    expect(runtimeSecretConfig.config.windowsClientId).toBe('win-id')
    expect(shell.of('load_runtime_secret_payload')).toHaveLength(2)
  })

  it('takes the payload from the loader it is given', async () => {
    const { RuntimeSecretConfigService } = await load()
    const service = new RuntimeSecretConfigService({ loadPayload: async () => payloadOf({ baseUrl: 'https://x.example' }) })
    await service.init()
    expect(service.config.baseUrls).toEqual(['https://x.example'])
  })
})

describe('platform detection', () => {
  function stubNavigator({ userAgent, platform = '', uaPlatform }) {
    vi.stubGlobal('navigator', { userAgent, platform, userAgentData: uaPlatform ? { platform: uaPlatform } : undefined })
  }

  it.each([
    ['Windows inside the shell', { userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', platform: 'Win32' }, true, 'windows'],
    ['a text with both win and mac', { userAgent: 'Macintosh darwin', uaPlatform: 'Windows' }, true, 'windows'],
    ['macOS inside the shell', { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', platform: 'MacIntel' }, true, 'macos'],
    ['this shell on a Linux host', { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)', platform: 'Linux x86_64' }, true, 'windows'],
    ['Windows in a plain browser', { userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', platform: 'Win32' }, false, 'web'],
  ])('%s', async (_, nav, inShell, expected) => {
    stubNavigator(nav)
    if (inShell) installFakeShell()
    vi.resetModules()
    const { detectRuntimePlatform, isDesktopShellRuntime } = await import('../platform.js')
    expect(isDesktopShellRuntime()).toBe(inShell)
    expect(detectRuntimePlatform()).toBe(expected)
  })
})
