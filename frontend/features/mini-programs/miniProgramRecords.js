// Mini programs as the server lists them: the record, which entries are shown, the card
// lookup and which addresses a frame may load. A web entry's address is its identity:
// only https pages are embedded, loopback http ones only in a build whose API lines are
// loopback (the shell's content policy admits the same).
import { isPlainObject } from '../../api/payload.js'
import { text } from '../../api/envelope.js'

export const HIDDEN_APP_IDS = Object.freeze(['ai_assistant'])
const TICKET_WORDS = new Set(['true', '1', 'yes'])
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]'])

export const isLoopbackHost = (hostname) => LOOPBACK_HOSTS.has(hostname) || hostname.endsWith('.localhost')

// True when the build talks to servers on this machine (local runs and tests).
export const loopbackBuild = (baseUrls) =>
  baseUrls.some((line) => {
    try {
      return isLoopbackHost(new URL(line).hostname)
    } catch {
      return false
    }
  })

// The address a frame may load, or "" when it may not. A page of the app's own origin
// never is: it would not be kept apart from the app by the frame's sandbox.
export function frameAddress(value, { allowLoopback = false, selfOrigin = '' } = {}) {
  let url
  try {
    url = new URL(text(value))
  } catch {
    return ''
  }
  if (url.username || url.password || url.origin === selfOrigin) return ''
  if (url.protocol === 'https:') return url.href
  if (url.protocol === 'http:' && allowLoopback && isLoopbackHost(url.hostname)) return url.href
  return ''
}

export function requiresLaunchTicket(raw) {
  const flag = raw.requiresLaunchTicket
  if (flag === true || flag === 1) return true
  if (typeof flag === 'string' && TICKET_WORDS.has(flag.trim().toLowerCase())) return true
  return text(raw.authMode) === 'WORKBENCH_TICKET'
}

const hostOf = (address) => {
  try {
    return new URL(address).host.toLowerCase()
  } catch {
    return ''
  }
}

// A server entry (or a card's payload) as a record. A web entry keeps only an address a
// frame may load; its host is that address's, never a host the entry merely claims.
export function miniProgramRecord(raw, options = {}) {
  const entryType = text(raw.entryType) === 'app' ? 'app' : 'web'
  const url = entryType === 'web' ? frameAddress(raw.url, options) : ''
  const sort = Number(raw.sort)
  return {
    id: text(raw.id),
    title: text(raw.title),
    icon: frameAddress(raw.icon, options) || (/^data:image\//i.test(text(raw.icon)) ? text(raw.icon) : ''),
    description: text(raw.description),
    entryType,
    url,
    host: entryType === 'web' ? hostOf(url) : `miniapp.${text(raw.appId).toLowerCase()}`,
    appId: text(raw.appId),
    sort: Number.isFinite(sort) ? sort : 0,
    requiresLaunchTicket: requiresLaunchTicket(raw),
  }
}

export const miniProgramKey = (program) => program.id || `${program.entryType}:${program.appId || program.url}`

export function isShown(program) {
  if (!program.title || program.requiresLaunchTicket) return false
  if (program.entryType === 'app') return Boolean(program.appId) && !HIDDEN_APP_IDS.includes(program.appId.toLowerCase())
  return Boolean(program.url)
}

export const bySort = (a, b) => a.sort - b.sort

// The server's answer as the shown list, sorted by `sort`.
export function shownPrograms(list, options = {}) {
  return list
    .filter(isPlainObject)
    .map((raw) => miniProgramRecord(raw, options))
    .filter(isShown)
    .sort(bySort)
}

// Origin, path without trailing slashes, and query: "" when not an http(s) address.
export function normalizedAddress(value) {
  let url
  try {
    url = new URL(text(value))
  } catch {
    return ''
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return ''
  return `${url.origin}${url.pathname.replace(/\/+$/, '')}${url.search}`
}

// The listed entry a chat card stands for, or null: apps by id (any case); web pages by
// address, else by the same host and title. What opens is always the listed entry.
export function findListedProgram(list, card) {
  const source = isPlainObject(card) ? card : {}
  if (text(source.entryType) === 'app') {
    const appId = text(source.appId).toLowerCase()
    return (appId && list.find((entry) => entry.entryType === 'app' && entry.appId.toLowerCase() === appId)) || null
  }
  const address = normalizedAddress(source.url)
  const web = list.filter((entry) => entry.entryType === 'web')
  const same = address && web.find((entry) => normalizedAddress(entry.url) === address)
  if (same) return same
  const host = hostOf(normalizedAddress(source.url))
  const title = text(source.title)
  return (host && title && web.find((entry) => hostOf(entry.url) === host && entry.title === title)) || null
}

// The list with `item` in place of the entry of the same key, or added, kept sorted.
export function withProgram(list, item) {
  const key = miniProgramKey(item)
  return [...list.filter((entry) => miniProgramKey(entry) !== key), item].sort(bySort)
}
