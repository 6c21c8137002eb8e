// The main window mounts its start-up root (splash, consent, gate, overlays) and installs
// every area.
import { vueRoot } from '../../app/vueRoot.js'
import MainApp from '../../app/MainApp.vue'
import * as about from '../about/index.js'
import * as accounts from '../accounts/index.js'
import * as auth from '../auth/index.js'
import * as chat from '../chat/index.js'
import * as community from '../community/index.js'
import * as contacts from '../contacts/index.js'
import * as conversations from '../conversations/index.js'
import * as emoji from '../emoji/index.js'
import * as favorites from '../favorites/index.js'
import * as gifts from '../gifts/index.js'
import * as lock from '../lock/index.js'
import * as market from '../market/index.js'
import * as me from '../me/index.js'
import * as miniPrograms from '../mini-programs/index.js'
import * as media from '../media/index.js'
import * as notices from '../notices/index.js'
import * as notify from '../notify/index.js'
import * as orders from '../orders/index.js'
import * as orderWorkbench from '../order-workbench/index.js'
import * as hrWorkbench from '../hr-workbench/index.js'
import * as profile from '../profile/index.js'
import * as provider from '../provider/index.js'
import * as reports from '../reports/index.js'
import * as settings from '../settings/index.js'
import * as workspace from '../workspace/index.js'
import * as youth from '../youth/index.js'

export const mount = vueRoot(MainApp)

export const AREAS = Object.freeze([
  auth,
  accounts,
  about,
  chat,
  conversations,
  contacts,
  notify,
  workspace,
  lock,
  profile,
  reports,
  gifts,
  settings,
  youth,
  media,
  me,
  market,
  orders,
  orderWorkbench,
  provider,
  hrWorkbench,
  community,
  notices,
  emoji,
  miniPrograms,
  favorites,
])
