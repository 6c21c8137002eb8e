/*
 * The areas' registry. Each area's index.js is its public face: `views` (view name ->
 * lazy loader of its root component), `overlays` (name -> lazy loader of a layer over
 * the main window's root view), `startupHooks` (see app/startupHooks.js),
 * `install()` (run once, for what the area joins to the page itself), `sections`,
 * `workspaceRail` and `sheetViews` (the workspace's section name or sheet kind -> lazy loader of the
 * component that fills it, see workspace/registry.js), `composerTools` (a lazy component for a
 * one-to-one chat's toolbar, see chat/composer/composerTools.js), `exposeTestHooks()` (loads and
 * installs the area's test back doors, called only in a page marked for tests) and what
 * other areas may call. The entry installs the areas of its window after the spine and
 * the request layer, before the root view mounts.
 */
import { configureStartupHooks } from '../app/startupHooks.js'
import { isMarkedForTests } from '../app/testMark.js'
import { registerOverlay, registerView } from '../app/viewRegistry.js'

// What each kind of window loads: windows/<kind>.js says how its root mounts (mount) and
// lists its areas (AREAS), loaded once the page knows its kind, so a window loads only
// what it shows (the main window its start-up root and every area, a popup the popup
// root and the area of its view; the tray's popup no Vue at all).
const WINDOW_MODULES = import.meta.glob('./windows/*.js')

// Loads and installs the areas of a window of `kind`; resolves to the window's
// mount(target) once their test back doors (in a page marked for tests) are in place.
// A window module may list areas it needs only after its first view (`LATER_AREAS`, a
// loader of their list): those load once the root has mounted, and the workspace shows
// its loading state for what they fill until they are in. A page marked for tests takes
// them before mounting, so every back door is there when the page reports ready.
export async function installWindowFeatures(kind) {
  const load = WINDOW_MODULES[`./windows/${kind}.js`]
  if (!load) throw new Error(`no areas for window kind ${kind}`)
  const { mount, AREAS, LATER_AREAS } = await load()
  if (typeof mount !== 'function') throw new Error(`window kind ${kind} has no mount`)
  // A marked page fetches the later areas alongside the first ones.
  const fetchedLater = LATER_AREAS && isMarkedForTests() ? LATER_AREAS() : null
  // Its failure is reported where it is awaited, below.
  fetchedLater?.catch(() => {})
  await installFeatures(AREAS)
  if (!LATER_AREAS) return mount
  const installLater = () => (fetchedLater ?? LATER_AREAS()).then(installFeatures)
  const workspace = installedAreas.find(isWorkspace)
  if (fetchedLater) {
    await (workspace ? workspace.followWorkspaceAreas(installLater()) : installLater())
    return mount
  }
  return (target) => {
    const mounted = mount(target)
    const later = installLater().catch((error) => console.error('quillo: the workspace areas could not be loaded', error))
    workspace?.followWorkspaceAreas(later)
    return mounted
  }
}

const installedAreas = []
const isWorkspace = (area) => typeof area.registerWorkspaceSection === 'function'

// Registers synchronously; the promise resolves once the areas' test back doors are
// installed (at once in a page not marked for tests). The workspace and the chat may have
// come with an earlier list of the same window.
export function installFeatures(areas) {
  installedAreas.push(...areas)
  const workspace = installedAreas.find(isWorkspace)
  const chat = installedAreas.find((area) => typeof area.registerComposerTools === 'function')
  for (const area of areas) {
    for (const [view, load] of Object.entries(area.views ?? {})) registerView(view, load)
    for (const [name, load] of Object.entries(area.overlays ?? {})) registerOverlay(name, load)
    // The workspace's parts matter only in the window that shows it.
    if (workspace) {
      for (const [name, load] of Object.entries(area.sections ?? {})) workspace.registerWorkspaceSection(name, load)
      for (const [kind, load] of Object.entries(area.sheetViews ?? {})) workspace.registerDetailSheetView(kind, load)
      for (const [name, start] of Object.entries(area.workspaceServices ?? {})) workspace.registerWorkspaceService(name, start)
      if (area.workspaceRail) workspace.registerWorkspaceRail(area.workspaceRail)
    }
    if (chat && area.composerTools) chat.registerComposerTools(area.composerTools)
    if (area.startupHooks) configureStartupHooks(area.startupHooks)
    if (typeof area.install === 'function') area.install()
  }
  if (!isMarkedForTests()) return Promise.resolve()
  return Promise.all([...areas.map((area) => area.exposeTestHooks?.()), workspace && registerSmokeWalks()]).then(() => undefined)
}

// The desktop smoke tests' walks drive the workspace, so only the window that shows it
// loads them, once.
let smokeWalks = null
function registerSmokeWalks() {
  smokeWalks ??= import('../test/smokeWalks/index.js').then((walks) => walks.registerSmokeWalks())
  return smokeWalks
}
