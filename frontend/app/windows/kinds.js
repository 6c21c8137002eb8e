/*
 * The kinds of window the client opens, one record each. Every other window table
 * (query flags, titles, frames, sizes, popup options and labels, the Escape rule) is
 * derived from these records: a new kind of window is one record here.
 *
 *   kind          the page's name for the window it runs in
 *   flag          the query flag ("?flag=1") that makes a page this kind; the first
 *                 record whose flag is set wins; null for the main window
 *   label         the shell's label of the window, for the kinds the page opens itself
 *   view          the view the window shows first
 *   title         that view's name in the window title
 *   controls      the title bar's own buttons: 'full', 'close-only', or null for none
 *   viewClass     whether the root view carries the view's name as a class
 *   profile       the size the page gives its own window; null leaves it to the
 *                 service that opened it
 *   popup         how another window opens this one: { name, minimizable, maximizable,
 *                 opaque, size }; size defaults to the profile's
 *   escapeCloses  whether Escape closes the window when no layer takes the key
 *   laterViews    views the window switches to later, with their own title and frame
 */
import { APP_SLOGAN, AppConfig } from '../runtimeConfig.js'

export const MAIN_WINDOW_KIND = 'login-main'

export const WINDOW_KINDS = deepFreeze([
  {
    kind: MAIN_WINDOW_KIND,
    flag: null,
    label: 'main',
    view: 'login',
    title: '登录',
    controls: 'close-only',
    viewClass: false,
    profile: { width: 320, height: 530, minWidth: 320, minHeight: 530, resizable: false },
    popup: null,
    escapeCloses: false,
    laterViews: [{ view: 'home', title: APP_SLOGAN, controls: 'full', viewClass: true }],
  },
  {
    kind: 'forgot-popup',
    flag: 'forgotPopup',
    // Opened by the sign-in view itself, at "/forgot-password?forgotPopup=1".
    label: 'modal-forgot-password',
    view: 'forgot-password',
    title: '忘记密码',
    controls: 'close-only',
    viewClass: false,
    profile: { width: 380, height: 620, minWidth: 380, minHeight: 620, resizable: false },
    popup: null,
    escapeCloses: true,
  },
  {
    kind: 'settings-popup',
    flag: 'settingsPopup',
    label: 'modal-settings',
    view: 'settings-popup',
    title: '设置',
    controls: 'full',
    viewClass: true,
    profile: { width: 840, height: 840, minWidth: 840, minHeight: 600, resizable: true },
    popup: { name: 'settings', minimizable: true, maximizable: true, opaque: false },
    escapeCloses: true,
  },
  {
    kind: 'about-popup',
    flag: 'aboutPopup',
    label: 'modal-about',
    view: 'about-popup',
    title: '关于我们',
    controls: 'full',
    viewClass: true,
    profile: { width: 840, height: 840, minWidth: 840, minHeight: 600, resizable: true },
    popup: { name: 'about', minimizable: true, maximizable: true, opaque: false },
    escapeCloses: true,
  },
  {
    kind: 'profile-edit-popup',
    flag: 'profileEditPopup',
    label: 'modal-profile-edit',
    view: 'profile-edit-popup',
    title: '编辑资料',
    controls: 'close-only',
    viewClass: true,
    profile: { width: 920, height: 780, minWidth: 820, minHeight: 700, resizable: false },
    popup: {
      name: 'profileEdit',
      minimizable: false,
      maximizable: false,
      opaque: true,
      size: { width: 860, height: 720, minWidth: 760, minHeight: 640 },
    },
    escapeCloses: true,
  },
  {
    kind: 'avatar-picker-popup',
    flag: 'avatarPickerPopup',
    label: 'modal-avatar-picker',
    view: 'avatar-picker-popup',
    title: '修改头像',
    controls: 'close-only',
    viewClass: true,
    profile: { width: 760, height: 600, minWidth: 760, minHeight: 600, resizable: false },
    popup: { name: 'avatarPicker', minimizable: false, maximizable: false, opaque: true },
    escapeCloses: true,
  },
  {
    kind: 'notify-popup',
    flag: 'notifyPopup',
    // Made, sized and placed beside the tray by the message attention service.
    label: 'message-attention-popup',
    view: 'notify-popup',
    title: '消息提醒',
    controls: null,
    viewClass: true,
    profile: null,
    popup: null,
    escapeCloses: false,
  },
])

function deepFreeze(value) {
  if (value && typeof value === 'object') Object.values(value).forEach(deepFreeze)
  return Object.freeze(value)
}

const BY_KIND = new Map(WINDOW_KINDS.map((record) => [record.kind, record]))

// ---- the kind of this page ----

export function detectWindowKindFromLocation(loc = globalThis.location) {
  const query = new URLSearchParams(loc?.search ?? '')
  const found = WINDOW_KINDS.find((record) => record.flag !== null && query.get(record.flag) === '1')
  return found ? found.kind : MAIN_WINDOW_KIND
}

let kindOfThisPage = null

export function currentWindowKind() {
  if (kindOfThisPage === null) kindOfThisPage = detectWindowKindFromLocation()
  return kindOfThisPage
}

export const isPopupKind = (kind) => kind !== MAIN_WINDOW_KIND

export const initialViewOfKind = (kind) => BY_KIND.get(kind)?.view ?? 'login'

export const windowProfile = (kind) => BY_KIND.get(kind)?.profile ?? null

export const windowLabelOfKind = (kind) => BY_KIND.get(kind)?.label ?? null

// The address that opens a window of `kind`, or null for the main window's.
export function windowUrlOfKind(kind) {
  const flag = BY_KIND.get(kind)?.flag
  return flag ? `/?${flag}=1` : null
}

export const escapeClosesWindow = (kind) => BY_KIND.get(kind)?.escapeCloses === true

// ---- views: titles and frames ----

const frameOf = ({ title, controls, viewClass }) => Object.freeze({ title, controls, viewClass })
const VIEW_FRAMES = new Map(WINDOW_KINDS.flatMap((record) => [record, ...(record.laterViews ?? [])]).map((view) => [view.view, frameOf(view)]))
// A view no kind names: no title of its own, close button only, no class.
const UNKNOWN_VIEW_FRAME = frameOf({ title: '', controls: 'close-only', viewClass: false })

export const viewFrame = (view) => VIEW_FRAMES.get(view) ?? UNKNOWN_VIEW_FRAME

export function buildAppPageTitle(name) {
  const trimmed = String(name ?? '').trim()
  return trimmed === '' ? AppConfig.appTitlePrefix : `${AppConfig.appTitlePrefix} - ${trimmed}`
}

export const buildAppHomeTitle = () => buildAppPageTitle(APP_SLOGAN)

export const pageTitleForView = (view) => buildAppPageTitle(viewFrame(view).title)

// The document title and the root's data-app-view follow the current view.
export function applyViewToDocument(view) {
  document.title = pageTitleForView(view)
  document.documentElement.setAttribute('data-app-view', view)
}

// ---- popups ----

const POPUPS = WINDOW_KINDS.filter((record) => record.popup !== null)

// Popup name -> the shell's window label.
export const DESKTOP_POPUP_LABELS = Object.freeze(Object.fromEntries(POPUPS.map((record) => [record.popup.name, record.label])))

// What opening the named popup asks of the shell, or null for a name no kind has.
export function popupDefinition(name) {
  const record = POPUPS.find((candidate) => candidate.popup.name === name)
  if (!record) return null
  const { minimizable, maximizable, opaque, size = record.profile } = record.popup
  const { width, height, minWidth, minHeight } = size
  return {
    label: record.label,
    // The system's title bar, task switcher and window list name the window as its page does.
    title: buildAppPageTitle(record.title),
    url: windowUrlOfKind(record.kind),
    width,
    height,
    minWidth,
    minHeight,
    resizable: record.profile.resizable,
    minimizable,
    maximizable,
    opaque,
  }
}
