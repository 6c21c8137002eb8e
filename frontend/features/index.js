/*
 * The areas' registry. Each area's index.js is its public face: `views` (view name ->
 * lazy loader of its root component), `overlays` (name -> lazy loader of a layer over
 * the main window's root view), `startupHooks` (see app/startupHooks.js),
 * `install()` (run once, for what the area joins to the page itself), `sections` and
 * `sheetViews` (the workspace's section name or sheet kind -> lazy loader of the
 * component that fills it, see workspace/registry.js) and what other areas may call. The entry installs them after the spine and the request
 * layer, before the root view mounts.
 */
import { configureStartupHooks } from '../app/startupHooks.js'
import { registerOverlay, registerView } from '../app/views.js'
import * as about from './about/index.js'
import * as accounts from './accounts/index.js'
import * as auth from './auth/index.js'
import * as chat from './chat/index.js'
import * as conversations from './conversations/index.js'
import * as gifts from './gifts/index.js'
import * as lock from './lock/index.js'
import * as media from './media/index.js'
import * as notify from './notify/index.js'
import * as profile from './profile/index.js'
import * as reports from './reports/index.js'
import * as settings from './settings/index.js'
import * as workspace from './workspace/index.js'
import * as youth from './youth/index.js'

export const AREAS = Object.freeze([auth, accounts, about, chat, conversations, notify, workspace, lock, profile, reports, gifts, settings, youth, media])

export function installFeatures(areas = AREAS) {
  for (const area of areas) {
    for (const [view, load] of Object.entries(area.views ?? {})) registerView(view, load)
    for (const [name, load] of Object.entries(area.overlays ?? {})) registerOverlay(name, load)
    for (const [name, load] of Object.entries(area.sections ?? {})) workspace.registerWorkspaceSection(name, load)
    for (const [kind, load] of Object.entries(area.sheetViews ?? {})) workspace.registerDetailSheetView(kind, load)
    for (const [name, start] of Object.entries(area.workspaceServices ?? {})) workspace.registerWorkspaceService(name, start)
    if (area.startupHooks) configureStartupHooks(area.startupHooks)
    if (typeof area.install === 'function') area.install()
  }
}
