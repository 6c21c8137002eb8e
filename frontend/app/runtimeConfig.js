/*
 * The deployment settings (API lines, probe path, client ids, the server's public
 * key, the chat service's socket, the weather widget's service, icons and id). The shell hands them over scrambled; each window loads them once.
 */
import { isDesktopShell } from './bridge/index.js'
import { detectRuntimePlatform, runtimePlatform } from './platform.js'
import { decodeRuntimeSecret } from './runtimeSecret.js'
import { loadRuntimeSecretPayload } from './shell.js'

export const APP_SLOGAN = '陪练开黑游戏服务平台'
// The operator's website, linked from the about and settings views.
export const OFFICIAL_SITE_URL = 'https://www.quillo.cn'

const text = (value) => (value == null ? '' : String(value).trim())

export function distinctNonEmpty(values) {
  const seen = new Set()
  const result = []
  for (const value of values) {
    const address = text(value)
    if (address === '' || seen.has(address)) continue
    seen.add(address)
    result.push(address)
  }
  return result
}

// Addresses compare as exact trimmed texts: no case folding, a trailing slash counts.
export function normalizeBaseUrls(source) {
  const raw = source && typeof source === 'object' ? source : {}
  if (Array.isArray(raw.baseUrls)) {
    const listed = distinctNonEmpty(raw.baseUrls)
    if (listed.length > 0) return listed
  }
  return distinctNonEmpty([raw.baseUrl, ...(Array.isArray(raw.ipBaseUrls) ? raw.ipBaseUrls : []), raw.fallbackDomainBaseUrl])
}

export function emptyRuntimeConfig() {
  return {
    baseUrls: [],
    baseUrlProbePath: '',
    webClientId: '',
    windowsClientId: '',
    macosClientId: '',
    rsaPublicKeyBase64: '',
    imSocketUrl: '',
    weatherBaseUrl: '',
    weatherIconBaseUrl: '',
    weatherWidgetId: '',
  }
}

// Only an http(s) address is a web service's; the trailing slash goes.
const webAddress = (value) => (/^https?:\/\/[^/\s]+/i.test(text(value)) ? text(value).replace(/\/+$/, '') : '')

// Only a ws: or wss: address is a chat socket; anything else is none.
function socketUrl(value) {
  const address = text(value)
  return /^wss?:\/\/[^/\s]+/i.test(address) ? address : ''
}

export function normalizeRuntimeConfig(source) {
  const raw = source && typeof source === 'object' ? source : {}
  return {
    baseUrls: normalizeBaseUrls(raw),
    baseUrlProbePath: text(raw.baseUrlProbePath),
    webClientId: text(raw.webClientId),
    windowsClientId: text(raw.windowsClientId),
    macosClientId: text(raw.macosClientId),
    rsaPublicKeyBase64: text(raw.rsaPublicKeyBase64),
    imSocketUrl: socketUrl(raw.imSocketUrl),
    weatherBaseUrl: webAddress(raw.weatherBaseUrl),
    weatherIconBaseUrl: webAddress(raw.weatherIconBaseUrl),
    weatherWidgetId: text(raw.weatherWidgetId),
  }
}

const freeze = (config) => Object.freeze({ ...config, baseUrls: Object.freeze([...config.baseUrls]) })

// The web build carries its own payload, set at build time.
const WEB_BUILD_PAYLOAD = import.meta.env?.VITE_RUNTIME_CONFIG_PAYLOAD ?? ''

export class RuntimeSecretConfigService {
  #config = freeze(emptyRuntimeConfig())
  #ready = false
  #loading = null
  #loadPayload

  // loadPayload: resolves to the scrambled text; the default asks the shell.
  constructor({ loadPayload } = {}) {
    this.#loadPayload = loadPayload ?? defaultPayloadLoader
  }

  get config() {
    return this.#config
  }

  get ready() {
    return this.#ready
  }

  init() {
    if (this.#ready) return Promise.resolve()
    if (this.#loading) return this.#loading
    const loading = (async () => {
      const payload = await this.#loadPayload()
      const json = decodeRuntimeSecret(payload)
      const parsed = JSON.parse(json)
      this.#config = freeze(normalizeRuntimeConfig(parsed))
      this.#ready = true
    })()
    // Forgotten whatever the outcome, so a call after a failure starts over.
    this.#loading = loading.finally(() => {
      this.#loading = null
    })
    return this.#loading
  }

  getClientId(platform = detectRuntimePlatform()) {
    if (platform === 'windows') return this.#config.windowsClientId
    if (platform === 'macos') return this.#config.macosClientId
    return this.#config.webClientId
  }
}

async function defaultPayloadLoader() {
  const platform = runtimePlatform()
  if (isDesktopShell() && (platform === 'windows' || platform === 'macos')) {
    return loadRuntimeSecretPayload()
  }
  return WEB_BUILD_PAYLOAD
}

export const runtimeSecretConfig = new RuntimeSecretConfigService()

export const getClientId = () => runtimeSecretConfig.getClientId(runtimePlatform())

// Read-only settings: three fixed in the page, the rest from the runtime configuration.
export const AppConfig = Object.freeze({
  appTitlePrefix: '奎洛',
  updateChannel: 'v2',
  enableDesktopEmojiLocalCache: true,
  get baseUrls() {
    return runtimeSecretConfig.config.baseUrls
  },
  get baseUrlProbePath() {
    return runtimeSecretConfig.config.baseUrlProbePath
  },
  get webClientId() {
    return runtimeSecretConfig.config.webClientId
  },
  get windowsClientId() {
    return runtimeSecretConfig.config.windowsClientId
  },
  get macosClientId() {
    return runtimeSecretConfig.config.macosClientId
  },
  get rsaPublicKeyBase64() {
    return runtimeSecretConfig.config.rsaPublicKeyBase64
  },
  get imSocketUrl() {
    return runtimeSecretConfig.config.imSocketUrl
  },
  get weatherBaseUrl() {
    return runtimeSecretConfig.config.weatherBaseUrl
  },
  get weatherIconBaseUrl() {
    return runtimeSecretConfig.config.weatherIconBaseUrl
  },
  get weatherWidgetId() {
    return runtimeSecretConfig.config.weatherWidgetId
  },
})
