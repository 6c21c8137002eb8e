// Which membership-bound chat features the user may use, from the server's feature
// switches. Closed (every feature off) until a load succeeds, and again after a failed
// one. Views read the getters and follow every change.
import { ref, shallowReactive, shallowRef } from 'vue'
import { appSettingRepository, DEFAULT_DISPUTE_CONTACT_HOURS } from './appSettingRepository.js'
import { isPlainObject } from '../api/payload.js'

export const FeatureCode = Object.freeze({
  onlineStatus: 'online_status',
  messageTranslation: 'message_translation',
  voiceToText: 'voice_to_text',
  readReceipt: 'read_receipt',
  deviceModel: 'device_model',
})

export const DEFAULT_DENIED_REASON = '暂无使用权限'

// The master switch each code answers to; codes not listed have none and stay off.
const MASTER_SWITCH = {
  [FeatureCode.onlineStatus]: 'onlineStatusEnabled',
  [FeatureCode.deviceModel]: 'onlineStatusEnabled',
  [FeatureCode.messageTranslation]: 'messageTranslationEnabled',
  [FeatureCode.voiceToText]: 'voiceToTextEnabled',
  [FeatureCode.readReceipt]: 'readReceiptEnabled',
}

const CLOSED = Object.freeze({
  loaded: false,
  onlineStatusEnabled: false,
  messageTranslationEnabled: false,
  voiceToTextEnabled: false,
  readReceiptEnabled: false,
  rules: Object.freeze({}),
})

// A boolean as is; a number only when 1; the words true/1/yes and false/0/no in any case
// and blanks; anything else (the empty text too) the default.
export function entitlementBool(value, fallback = false) {
  if (typeof value === 'boolean') return value
  if (typeof value === 'number') return value === 1
  if (typeof value !== 'string') return fallback
  const word = value.trim().toLowerCase()
  if (['true', '1', 'yes'].includes(word)) return true
  if (['false', '0', 'no'].includes(word)) return false
  return fallback
}

function vipLevel(value) {
  const level = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  return typeof level === 'number' && Number.isFinite(level) ? Math.max(0, Math.trunc(level)) : 0
}

const trimmedText = (value) => (typeof value === 'string' ? value.trim() : typeof value === 'number' ? String(value) : '')

export function entitlementStateFrom(entitlements) {
  if (!isPlainObject(entitlements)) return CLOSED
  const rules = {}
  for (const item of Array.isArray(entitlements.rules) ? entitlements.rules : []) {
    if (!isPlainObject(item)) continue
    const featureCode = trimmedText(item.featureCode)
    if (!featureCode) continue
    rules[featureCode] = Object.freeze({
      featureCode,
      enabled: entitlementBool(item.enabled),
      canUse: entitlementBool(item.canUse),
      minVipLevel: vipLevel(item.minVipLevel),
      deniedReason: trimmedText(item.deniedReason),
    })
  }
  return Object.freeze({
    loaded: true,
    onlineStatusEnabled: entitlementBool(entitlements.onlineStatusEnabled),
    messageTranslationEnabled: entitlementBool(entitlements.messageTranslationEnabled),
    voiceToTextEnabled: entitlementBool(entitlements.voiceToTextEnabled),
    readReceiptEnabled: entitlementBool(entitlements.readReceiptEnabled),
    rules: Object.freeze(rules),
  })
}

/**
 * deps:
 *   getFeatures()  the feature switches (appSettingRepository.getFeatures)
 *   document       whose becoming visible again reloads a loaded state
 */
export class AppFeatureEntitlementService {
  #deps
  #state = shallowRef(CLOSED)
  #switches = shallowReactive({ starShow: false, messageSearch: false, disputeHours: DEFAULT_DISPUTE_CONTACT_HOURS })
  #revision = ref(0)
  #loading = null
  #watchingVisibility = false

  constructor(deps = {}) {
    this.#deps = { getFeatures: () => appSettingRepository.getFeatures(), document: globalThis.document, ...deps }
  }

  get loaded() {
    return this.#state.value.loaded
  }
  get onlineStatusEnabled() {
    return this.#state.value.onlineStatusEnabled
  }
  get messageTranslationEnabled() {
    return this.#state.value.messageTranslationEnabled
  }
  get voiceToTextEnabled() {
    return this.#state.value.voiceToTextEnabled
  }
  get readReceiptEnabled() {
    return this.#state.value.readReceiptEnabled
  }
  get rules() {
    return this.#state.value.rules
  }
  get starShowEnabled() {
    return this.#switches.starShow
  }
  get messageSearchEnabled() {
    return this.#switches.messageSearch
  }
  get disputeContactHours() {
    return this.#switches.disputeHours
  }
  // Goes up with every change of the entitlements.
  get revision() {
    return this.#revision.value
  }

  // The running load when one runs; otherwise a new one. Never rejects.
  load() {
    if (this.#loading) return this.#loading
    this.#watchVisibility()
    const run = this.#load()
    this.#loading = run
    run.finally(() => {
      if (this.#loading === run) this.#loading = null
    })
    return run
  }

  async #load() {
    try {
      const features = await this.#deps.getFeatures()
      this.#switches.starShow = features.starShowEnabled === true
      this.#switches.messageSearch = features.messageSearchEnabled === true
      this.#switches.disputeHours = features.disputeContactHours
      this.apply(features.featureEntitlements)
    } catch {
      // Every feature is off when the switches cannot be read; the hours stay.
      this.resetClosed()
    }
  }

  apply(entitlements) {
    this.#state.value = entitlementStateFrom(entitlements)
    this.#revision.value += 1
  }

  resetClosed() {
    this.#state.value = CLOSED
    this.#switches.starShow = false
    this.#switches.messageSearch = false
    this.#revision.value += 1
  }

  canUse(code) {
    const state = this.#state.value
    const master = Object.hasOwn(MASTER_SWITCH, code) ? MASTER_SWITCH[code] : null
    const rule = Object.hasOwn(state.rules, code) ? state.rules[code] : null
    return state.loaded && master !== null && state[master] === true && rule !== null && rule.enabled && rule.canUse
  }

  deniedReason(code, fallback = DEFAULT_DENIED_REASON) {
    const rules = this.#state.value.rules
    return (Object.hasOwn(rules, code) && rules[code].deniedReason) || fallback
  }

  // From the first load on, a page that becomes visible again reloads a loaded state.
  #watchVisibility() {
    const document = this.#deps.document
    if (this.#watchingVisibility || !document?.addEventListener) return
    this.#watchingVisibility = true
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible' && this.loaded && !this.#loading) this.load()
    })
  }
}

export const appFeatureEntitlementService = new AppFeatureEntitlementService()
