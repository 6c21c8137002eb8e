/*
 * The areas' registry. Each area's index.js is its public face: `views` (view name ->
 * lazy loader of its root component), `startupHooks` (see app/startupHooks.js) and
 * what other areas may call. The entry installs them after the spine and the request
 * layer, before the root view mounts.
 */
import { configureStartupHooks } from '../app/startupHooks.js'
import { registerView } from '../app/views.js'
import * as auth from './auth/index.js'

export const AREAS = Object.freeze([auth])

export function installFeatures(areas = AREAS) {
  for (const area of areas) {
    for (const [view, load] of Object.entries(area.views ?? {})) registerView(view, load)
    if (area.startupHooks) configureStartupHooks(area.startupHooks)
  }
}
