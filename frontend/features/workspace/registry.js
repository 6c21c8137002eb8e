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
import { reactive, shallowReactive, shallowRef } from 'vue'
import { lazyPane } from '../../app/ui/lazyPane.js'

const sections = shallowReactive(new Map())
const sheetViews = shallowReactive(new Map())

function asyncComponent(what, name, load) {
  if (typeof load !== 'function') throw new TypeError(`${what} ${name}: a loader is required`)
  return lazyPane(() =>
    Promise.resolve()
      .then(load)
      .catch((error) => {
        console.error(`quillo: ${what} ${name} could not be loaded`, error)
        return { render: () => null }
      }),
  )
}

export function registerWorkspaceSection(name, load) {
  if (sections.has(name)) throw new Error(`workspace section ${name} is registered twice`)
  sections.set(name, asyncComponent('workspace section', name, load))
}

export function registerDetailSheetView(kind, load) {
  if (sheetViews.has(kind)) throw new Error(`detail sheet ${kind} is registered twice`)
  sheetViews.set(kind, asyncComponent('detail sheet', kind, load))
}

// What runs for as long as the workspace shows, whichever section is open (the
// conversation list's pipeline: unread signs, attention, rewards). `start` returns its stop.
const services = new Map()

export function registerWorkspaceService(name, start) {
  if (services.has(name)) throw new Error(`workspace service ${name} is registered twice`)
  services.set(name, start)
}

// Starts every service; the answer stops them all. A service that fails to start is
// reported and skipped, so the others still run.
export function startWorkspaceServices() {
  const stops = []
  for (const [name, start] of services) {
    try {
      const stop = start()
      if (typeof stop === 'function') stops.push(stop)
    } catch (error) {
      console.error(`quillo: workspace service ${name} could not start`, error)
    }
  }
  return () => stops.splice(0).forEach((stop) => stop())
}

// The right-hand rail (the "me" entries): receives `active` (the "me" section shows) and
// emits "open" to show that section. Without one the rail is a single "我的" button.
const rail = shallowRef(null)

export function registerWorkspaceRail(load) {
  if (rail.value) throw new Error('the workspace rail is registered twice')
  rail.value = asyncComponent('workspace rail', 'rail', load)
}

export const workspaceRail = () => rail.value
export const workspaceSectionFor = (name) => sections.get(name) ?? null
export const detailSheetViewFor = (kind) => sheetViews.get(kind) ?? null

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
