// The main window mounts its start-up root (splash, consent, gate, overlays) with the
// areas the sign-in and the workspace's frame need; the areas that fill the workspace
// (sections, sheets, their services and dialogs) follow once the root has mounted
// (features/index.js), each section's own view when it is first opened.
import { vueRoot } from '../../app/vueRoot.js'
import MainApp from '../../app/MainApp.vue'
import * as about from '../about/index.js'
import * as accounts from '../accounts/index.js'
import * as auth from '../auth/index.js'
import * as lock from '../lock/index.js'
import * as profile from '../profile/index.js'
import * as settings from '../settings/index.js'
import * as workspace from '../workspace/index.js'
import * as youth from '../youth/index.js'

export const mount = vueRoot(MainApp)

export const AREAS = Object.freeze([auth, accounts, about, workspace, lock, profile, settings, youth])

export const LATER_AREAS = () => import('../workspaceAreas.js').then((module) => module.AREAS)
