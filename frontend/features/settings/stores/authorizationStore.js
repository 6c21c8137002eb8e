// Device permissions the user remembered for websites and mini programs, and the
// mini programs opened, per active user (nothing is read or written without one). Each
// write raises a version the views watch and tells the other windows on the bus.
import { ref } from 'vue'
import { text } from '../../../api/envelope.js'
import { isPlainObject } from '../../../api/payload.js'
import { emit, isDesktopShell, listen } from '../../../app/bridge/index.js'
import { WEB_AUTHORIZATION_STORE_UPDATED_EVENT } from '../../../app/events.js'
import { StorageKeys, storage } from '../../../app/storage.js'

export const AUTHORIZATION_SCOPES = Object.freeze(['web', 'miniProgram'])
export const PERMISSION_TYPES = Object.freeze([
  { type: 'location', label: '位置' },
  { type: 'camera', label: '摄像头' },
  { type: 'microphone', label: '麦克风' },
  { type: 'album', label: '相册/文件' },
])
const TYPES = new Set(PERMISSION_TYPES.map((entry) => entry.type))
const DECISIONS = new Set(['allow', 'deny'])

const STORE_PREFIXES = Object.freeze({ web: 'web_authorizations_', miniProgram: 'mini_authorizations_', records: 'mini_program_records_' })

export const authorizationStoreVersion = ref(0)

export function normalizeAuthorizationHost(host) {
  return text(host)
    .toLowerCase()
    .replace(/^www\./, '')
    .split(':')[0]
}

const activeUser = () => text(storage.get(StorageKeys.activeUserId))

function storeKey(kind) {
  const prefix = STORE_PREFIXES[kind]
  if (!prefix) throw new Error(`未知的授权范围：${kind}`)
  const userId = activeUser()
  return userId ? prefix + userId : null
}

const timeOf = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

function readObject(key) {
  if (!key) return {}
  try {
    const parsed = JSON.parse(storage.get(key) ?? '')
    return isPlainObject(parsed) ? parsed : {}
  } catch {
    return {}
  }
}

function readAuthorizations(key) {
  const records = {}
  for (const raw of Object.values(readObject(key))) {
    if (!isPlainObject(raw)) continue
    const host = normalizeAuthorizationHost(raw.host)
    if (!host) continue
    const rules = {}
    for (const [type, decision] of Object.entries(isPlainObject(raw.rules) ? raw.rules : {})) {
      if (TYPES.has(type) && DECISIONS.has(decision)) rules[type] = decision
    }
    records[host] = { host, rules, updatedAtMs: timeOf(raw.updatedAtMs) }
  }
  return records
}

function readVisits(key) {
  const records = {}
  for (const raw of Object.values(readObject(key))) {
    if (!isPlainObject(raw)) continue
    const host = normalizeAuthorizationHost(raw.host)
    if (!host) continue
    records[host] = { host, title: text(raw.title), icon: text(raw.icon), description: text(raw.description), updatedAtMs: timeOf(raw.updatedAtMs) }
  }
  return records
}

function write(key, records) {
  const value = JSON.stringify(records)
  storage.set(key, value)
  authorizationStoreVersion.value++
  if (isDesktopShell()) emit(WEB_AUTHORIZATION_STORE_UPDATED_EVENT, { key, value }).catch(() => {})
}

const newestFirst = (records) => Object.values(records).sort((a, b) => b.updatedAtMs - a.updatedAtMs)

function requireHost(host) {
  const normalized = normalizeAuthorizationHost(host)
  if (!normalized) throw new Error('缺少授权域名')
  return normalized
}

export function createAuthorizationStore({ now = () => Date.now() } = {}) {
  // Runs `change` on the scope's records and stores them; no active user: nothing.
  function change(kind, read, apply) {
    const key = storeKey(kind)
    if (!key) return false
    const records = read(key)
    if (apply(records) === false) return false
    write(key, records)
    return true
  }

  return Object.freeze({
    list: (scope) => newestFirst(readAuthorizations(storeKey(scope))),
    get: (scope, host) => readAuthorizations(storeKey(scope))[normalizeAuthorizationHost(host)] ?? null,

    set(scope, host, type, decision) {
      const target = requireHost(host)
      if (!TYPES.has(type)) throw new Error(`未知的权限类型：${type}`)
      if (!DECISIONS.has(decision)) throw new Error(`未知的授权结果：${decision}`)
      return change(scope, readAuthorizations, (records) => {
        const record = records[target] ?? { host: target, rules: {}, updatedAtMs: 0 }
        records[target] = { ...record, rules: { ...record.rules, [type]: decision }, updatedAtMs: now() }
      })
    },

    clearRule(scope, host, type) {
      const target = requireHost(host)
      return change(scope, readAuthorizations, (records) => {
        const record = records[target]
        if (!record || !(type in record.rules)) return false
        const rules = { ...record.rules }
        delete rules[type]
        if (Object.keys(rules).length === 0) delete records[target]
        else records[target] = { ...record, rules, updatedAtMs: now() }
      })
    },

    delete(scope, host) {
      const target = normalizeAuthorizationHost(host)
      return change(scope, readAuthorizations, (records) => {
        if (!records[target]) return false
        delete records[target]
      })
    },

    listMiniPrograms: () => newestFirst(readVisits(storeKey('records'))),

    recordMiniProgramVisit({ host, title, icon, description } = {}) {
      const target = requireHost(host)
      return change('records', readVisits, (records) => {
        records[target] = { host: target, title: text(title), icon: text(icon), description: text(description), updatedAtMs: now() }
      })
    },

    deleteMiniProgram(host) {
      const target = normalizeAuthorizationHost(host)
      return change('records', readVisits, (records) => {
        if (!records[target]) return false
        delete records[target]
      })
    },

    // The `allow` attribute of an embedded page of the host.
    framePermissions(scope, host) {
      const rules = this.get(scope, host)?.rules ?? {}
      const allowed = [
        ['camera', 'camera'],
        ['microphone', 'microphone'],
        ['location', 'geolocation'],
      ]
      return allowed
        .filter(([type]) => rules[type] === 'allow')
        .map(([, feature]) => feature)
        .join('; ')
    },
  })
}

export const authorizationStore = createAuthorizationStore()

let syncing = null
// Once per page: another window's write reaches this window's copy.
export function installAuthorizationStoreSync() {
  syncing ??= listen(WEB_AUTHORIZATION_STORE_UPDATED_EVENT, (event) => {
    const { key, value } = event.payload ?? {}
    if (typeof key !== 'string' || typeof value !== 'string') return
    if (!Object.values(STORE_PREFIXES).some((prefix) => key.startsWith(prefix))) return
    if (storage.get(key) === value) return
    storage.set(key, value)
    authorizationStoreVersion.value++
  }).catch(() => null)
  return syncing
}
