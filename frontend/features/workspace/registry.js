/*
 * What other areas plug into the workspace: the component of a section (the
 * conversation list fills "chats", later areas the market, the workbenches and the
 * rest), the view of a detail sheet kind, and the counts on the side navigation's
 * entries. Areas register through their index.js (`sections`, `sheetViews`); until one
 * does, the workspace shows the section's frame with an empty state.
 *
 * A section component receives `request` (what it was last opened with, { ...,
 * token }, or null) and `active`; a sheet view receives `target` and may emit "title"
 * ({ title, subtitle }), "replace" (another target), "close", "open-chat" and
 * "open-group".
 */
import { defineAsyncComponent, markRaw, reactive, shallowReactive, shallowRef } from 'vue'
import { PaneLoading, lazyPane } from '../../app/ui/lazyPane.js'

const sections = shallowReactive(new Map())
const sheetViews = shallowReactive(new Map())

// A section's or sheet's component, loaded when first shown (the shared lazy pane).
export function lazyComponent(what, name, load) {
  if (typeof load !== 'function') throw new TypeError(`${what} ${name}: a loader is required`)
  return lazyPane(load, `${what} ${name}`)
}

export function registerWorkspaceSection(name, load) {
  if (sections.has(name)) throw new Error(`workspace section ${name} is registered twice`)
  sections.set(name, lazyComponent('workspace section', name, load))
}

export function registerDetailSheetView(kind, load) {
  if (sheetViews.has(kind)) throw new Error(`detail sheet ${kind} is registered twice`)
  sheetViews.set(kind, lazyComponent('detail sheet', kind, load))
}

// While the window is still loading the areas that fill the workspace (they come after
// its first paint), a section or sheet none registered yet shows the loading state rather
// than its placeholder.
const areasLoading = shallowRef(false)

export function followWorkspaceAreas(loading) {
  areasLoading.value = true
  return Promise.resolve(loading).finally(() => (areasLoading.value = false))
}

const STILL_LOADING = markRaw(PaneLoading)

// Once the workspace shows, the code of the sections in `names` loads while the page is
// idle, in that order, one section per idle period, so that a first visit paints without
// waiting for its code. Sections registered later (their areas come after the workspace's
// first paint) are taken as they come. Answers its stop.
export const PRELOAD_IDLE_TIMEOUT_MS = 2000

const whenIdle = (fn) => {
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback(fn, { timeout: PRELOAD_IDLE_TIMEOUT_MS })
    return () => cancelIdleCallback(id)
  }
  const id = setTimeout(fn, 200)
  return () => clearTimeout(id)
}

export function preloadSectionsWhenIdle(names, { idle = whenIdle } = {}) {
  const left = [...names]
  let cancel = null
  let stopped = false
  const step = () => {
    cancel = null
    if (stopped || !left.length) return
    const at = left.findIndex((name) => sections.has(name))
    if (at < 0) {
      if (areasLoading.value) cancel = idle(step)
      return
    }
    const [name] = left.splice(at, 1)
    sections
      .get(name)
      .preload()
      .then(() => !stopped && (cancel = idle(step)))
  }
  cancel = idle(step)
  return () => {
    stopped = true
    cancel?.()
  }
}

// What runs for as long as the workspace shows, whichever section is open (the
// conversation list's pipeline: unread signs, attention, rewards). `start` returns its stop.
// A service registered while the workspace shows (its area came later) starts at once.
const services = new Map()
let running = null

function startService(name, start) {
  try {
    const stop = start()
    if (typeof stop === 'function') running.push(stop)
  } catch (error) {
    console.error(`quillo: workspace service ${name} could not start`, error)
  }
}

export function registerWorkspaceService(name, start) {
  if (services.has(name)) throw new Error(`workspace service ${name} is registered twice`)
  services.set(name, start)
  if (running) startService(name, start)
}

// Starts every service; the answer stops them all. A service that fails to start is
// reported and skipped, so the others still run.
export function startWorkspaceServices() {
  const stops = (running = [])
  for (const [name, start] of services) startService(name, start)
  return () => {
    if (running === stops) running = null
    stops.splice(0).forEach((stop) => stop())
  }
}

// The right-hand rail (the "me" entries): receives `active` (the "me" section shows) and
// emits "open" to show that section. Without one the rail is a single "我的" button.
const rail = shallowRef(null)

export function registerWorkspaceRail(load) {
  if (rail.value) throw new Error('the workspace rail is registered twice')
  if (typeof load !== 'function') throw new TypeError('workspace rail: a loader is required')
  // Until it is in (or when it cannot be loaded) the rail stays empty.
  const loadRail = () =>
    Promise.resolve()
      .then(load)
      .catch((error) => {
        console.error('quillo: workspace rail could not be loaded', error)
        return { render: () => null }
      })
  rail.value = markRaw(defineAsyncComponent(loadRail))
}

export const workspaceRail = () => rail.value
export const workspaceSectionFor = (name) => sections.get(name) ?? (areasLoading.value ? STILL_LOADING : null)
export const detailSheetViewFor = (kind) => sheetViews.get(kind) ?? (areasLoading.value ? STILL_LOADING : null)

// The side navigation's badges: unread messages on "消息", requests on "联系人".
export const workspaceBadges = reactive({ chats: 0, contacts: 0 })

export function setWorkspaceBadge(entry, count) {
  if (!Object.hasOwn(workspaceBadges, entry)) return
  const value = Math.trunc(Number(count))
  workspaceBadges[entry] = Number.isFinite(value) && value > 0 ? value : 0
}

export const badgeText = (count) => (count > 99 ? '99+' : count > 0 ? String(count) : '')

// The section the workspace shows ('' while it does not show), for the areas that follow it.
export const shownWorkspaceSection = shallowRef('')
