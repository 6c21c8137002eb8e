/*
 * The workspace's sections: which one is shown, which are kept alive once visited, and
 * the role gate that moves the user off a section their roles no longer allow.
 */
export const DEFAULT_SECTION = 'masters'

export const Section = Object.freeze({
  masters: 'masters',
  chats: 'chats',
  contacts: 'contacts',
  community: 'community',
  me: 'me',
  providerDesk: 'provider-desk',
  providerHall: 'provider-hall',
  orderWorkbench: 'order-workbench',
  hrWorkbench: 'hr-workbench',
  settings: 'settings',
  miniPrograms: 'mini-programs',
  favorites: 'favorites',
  emoji: 'emoji',
})

// Mounted on the first visit, then hidden and kept; every other section is built anew
// on each visit.
export const KEPT_SECTIONS = Object.freeze([Section.masters, Section.community, Section.providerDesk, Section.orderWorkbench, Section.hrWorkbench])

export const isKeptSection = (section) => KEPT_SECTIONS.includes(section)

// The sections every account's side navigation offers, in its order: their code loads
// while the workspace is idle (a role's own section loads when first opened).
export const PRELOADED_SECTIONS = Object.freeze([
  Section.masters,
  Section.chats,
  Section.contacts,
  Section.community,
  Section.emoji,
  Section.miniPrograms,
  Section.favorites,
  Section.me,
])

// The placeholder pane of a section no area fills: "通讯录" for contacts, "收藏" for
// favorites, "功能面板" for the rest, and one line saying the module is not open yet.
const PLACEHOLDER_TITLES = { [Section.contacts]: '通讯录', [Section.favorites]: '收藏' }
export const PLACEHOLDER_NOTE = '该模块暂未开放，敬请期待'
export const placeholderFrame = (section) => ({ title: PLACEHOLDER_TITLES[section] ?? '功能面板', text: PLACEHOLDER_NOTE })

export const RoleWarning = Object.freeze({
  orderLost: '订单客服权限已停用，已退出订单工作台',
  hrLost: '人事权限已停用，已退出人事工作台',
})
export const ROLE_WARNING_MS = 4000

/*
 * One evaluation of the gate.
 *   section, previous: the section asked for now and the one shown before it
 *   roles, previousRoles: { isOrderService, isHr, isProvider, hallPinned } now and before
 *   grants: { order, desk } (a temporary order-workbench grant, a pending provider grant)
 *   resetting: an account reset is under way (roles cleared on purpose: no warning)
 * Answers { section, grants, warning } with warning null or its text.
 */
export function gateSection({ section, previous = section, roles, previousRoles = roles, grants, resetting = false }) {
  const order = grants.order && !roles.isOrderService && !(previous === Section.orderWorkbench && section !== Section.orderWorkbench)
  const desk = grants.desk && !(previous === Section.providerDesk && section !== Section.providerDesk)
  let next = section
  let warning = null
  // The role went away while its section was open, not because an account reset cleared it.
  const lost = (role) => !resetting && previous === section && previousRoles[role] && !roles[role]

  if (next === Section.orderWorkbench && !roles.isOrderService && !order) {
    if (lost('isOrderService')) warning = RoleWarning.orderLost
    next = Section.chats
  } else if (next === Section.hrWorkbench && !roles.isHr) {
    if (lost('isHr')) warning = RoleWarning.hrLost
    next = Section.chats
  }
  if (next === Section.providerHall && !roles.hallPinned) next = Section.providerDesk
  if (next === Section.providerHall && !roles.isProvider) next = Section.me
  if (next === Section.providerDesk && !roles.isProvider && !desk) next = Section.me
  return { section: next, grants: { order, desk }, warning }
}
