// The areas that fill the main window's workspace, in the order they install: loaded as
// one step after the window's root has mounted (windows/login-main.js).
import * as chat from './chat/index.js'
import * as community from './community/index.js'
import * as contacts from './contacts/index.js'
import * as conversations from './conversations/index.js'
import * as emoji from './emoji/index.js'
import * as favorites from './favorites/index.js'
import * as gifts from './gifts/index.js'
import * as hrWorkbench from './hr-workbench/index.js'
import * as market from './market/index.js'
import * as me from './me/index.js'
import * as media from './media/index.js'
import * as miniPrograms from './mini-programs/index.js'
import * as notices from './notices/index.js'
import * as notify from './notify/index.js'
import * as orderWorkbench from './order-workbench/index.js'
import * as orders from './orders/index.js'
import * as provider from './provider/index.js'
import * as reports from './reports/index.js'

export const AREAS = Object.freeze([
  chat,
  conversations,
  contacts,
  notify,
  reports,
  gifts,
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
