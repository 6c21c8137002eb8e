/*
 * The sign-in window's dealings with other windows: the agreement pages and the
 * forgot-password window it opens as children (covering itself with a blocking layer
 * until they are gone), its Escape rule, and the exit that its close button, its
 * close request and Escape lead to.
 */
import { ApiPath } from '../../api/apiPath.js'
import { getAllWindows, getCurrentWindow } from '../../app/bridge/index.js'
import { exit, openUrl } from '../../app/bridge/plugins.js'
import { hasAnyEscLayerOpen } from '../../app/escLayers.js'
import { runtimePlatform } from '../../app/platform.js'
import { AppConfig } from '../../app/runtimeConfig.js'
import { closeCurrentDesktopPopup, openOrFocusDesktopPopup } from '../../app/windows/index.js'
import { currentWindowKind, windowLabelOfKind, windowProfile } from '../../app/windows/kinds.js'

const FORGOT_KIND = 'forgot-popup'
export const FORGOT_WINDOW_LABEL = windowLabelOfKind(FORGOT_KIND)
export const FORGOT_WINDOW_PATH = '/forgot-password'
export const FORGOT_WINDOW_BACKGROUND = '#F8FAFC'

export const AGREEMENT_PAGES = Object.freeze({
  service: Object.freeze({ label: 'modal-serviceAgreement', path: ApiPath.h5UserAgreement, name: '用户协议' }),
  privacy: Object.freeze({ label: 'modal-privacyAgreement', path: ApiPath.h5PrivacyPolicy, name: '隐私政策' }),
})
export const AGREEMENT_WINDOW_SIZE = Object.freeze({ width: 960, height: 720 })

// Escape closes the first of these that is open.
export const CHILD_WINDOW_LABELS = Object.freeze([FORGOT_WINDOW_LABEL, AGREEMENT_PAGES.privacy.label, AGREEMENT_PAGES.service.label])

export const CHILD_WATCH_MS = 400

const ignore = (promise) => Promise.resolve(promise).catch(() => {})

// The agreement page under the chosen server line (or this page's origin), with one
// trailing "/" of the base removed.
export function agreementUrl(path, base, origin = globalThis.location?.origin ?? '') {
  const root = String(base || origin || '').replace(/\/$/, '')
  return root + path
}

const isWebAddress = (url) => {
  try {
    return ['http:', 'https:'].includes(new URL(url).protocol)
  } catch {
    return false
  }
}

export async function openInBrowser(url) {
  if (!isWebAddress(url)) return
  await ignore(openUrl(url))
}

async function openLabels() {
  try {
    return new Set((await getAllWindows()).map((win) => win.label))
  } catch {
    return null
  }
}

async function restoreThisWindow() {
  const win = getCurrentWindow()
  await ignore(win.show())
  await ignore(win.unminimize())
  await ignore(win.setFocus())
}

// Children of the sign-in window. `blocking` holds the labels still open; the view
// shows its blocking layer while it is not empty.
export function createChildWindows({ blocking }) {
  let timer = null

  const stopWatching = () => {
    if (timer !== null) clearInterval(timer)
    timer = null
  }

  async function settle() {
    const labels = await openLabels()
    if (labels === null) return
    const before = blocking.value.length
    blocking.value = blocking.value.filter((label) => labels.has(label))
    if (blocking.value.length === 0) {
      stopWatching()
      if (before > 0) await restoreThisWindow()
    }
  }

  // Opens (or shows and focuses) a child; resolves whether it is open afterwards.
  async function open(options) {
    if (!blocking.value.includes(options.label)) blocking.value = [...blocking.value, options.label]
    await openOrFocusDesktopPopup(options)
    const labels = await openLabels()
    const opened = labels === null || labels.has(options.label)
    if (!opened) await settle()
    else if (timer === null) timer = setInterval(settle, CHILD_WATCH_MS)
    return opened
  }

  function openForgotPassword() {
    const profile = windowProfile(FORGOT_KIND)
    return open({
      label: FORGOT_WINDOW_LABEL,
      url: `${FORGOT_WINDOW_PATH}?forgotPopup=1`,
      title: `${AppConfig.appTitlePrefix} 忘记密码`,
      width: profile.width,
      height: profile.height,
      minWidth: profile.minWidth,
      minHeight: profile.minHeight,
      resizable: false,
      minimizable: false,
      maximizable: false,
      decorations: runtimePlatform() !== 'windows',
      transparent: false,
      backgroundColor: FORGOT_WINDOW_BACKGROUND,
    })
  }

  async function openAgreement(page, url) {
    const opened = await open({
      label: page.label,
      url,
      title: `${AppConfig.appTitlePrefix} ${page.name}`,
      ...AGREEMENT_WINDOW_SIZE,
      resizable: false,
      minimizable: false,
      maximizable: false,
      parent: getCurrentWindow().label ?? undefined,
    })
    if (!opened) await openInBrowser(url)
  }

  function dispose() {
    stopWatching()
    blocking.value = []
  }

  return { openForgotPassword, openAgreement, dispose }
}

// ---- exit and Escape ----

let exiting = false

// Closes the forgot-password popup, or ends the program; a refused exit closes the
// window instead. One at a time.
export async function exitLoginWindow() {
  if (exiting) return
  exiting = true
  try {
    if (currentWindowKind() === FORGOT_KIND) {
      await closeCurrentDesktopPopup()
      return
    }
    try {
      await exit(0)
    } catch {
      // destroy, not close: a close would come back here as a close request.
      await ignore(getCurrentWindow().destroy())
    }
  } finally {
    exiting = false
  }
}

async function closeFirstChildOrExit() {
  const windows = await getAllWindows().catch(() => [])
  const child = CHILD_WINDOW_LABELS.map((label) => windows.find((win) => win.label === label)).find(Boolean)
  if (child) await ignore(child.close())
  else await exitLoginWindow()
}

// Escape with no layer open closes the first child window, else exits. The layers are
// looked at again after one turn of the event loop, when their own handlers have run.
export function installLoginEscapeRule(target = window) {
  const onKeyDown = (event) => {
    if (event.key !== 'Escape' || event.defaultPrevented || event.repeat || event.isComposing) return
    if (hasAnyEscLayerOpen(target.document)) return
    setTimeout(() => {
      if (event.defaultPrevented || hasAnyEscLayerOpen(target.document)) return
      closeFirstChildOrExit()
    }, 0)
  }
  target.addEventListener('keydown', onKeyDown)
  return () => target.removeEventListener('keydown', onKeyDown)
}

// The window's close request exits; returns the remover.
export function interceptCloseRequest() {
  let removed = false
  let unlisten = null
  getCurrentWindow()
    .onCloseRequested((event) => {
      event.preventDefault()
      return exitLoginWindow()
    })
    .then((stop) => (removed ? stop() : (unlisten = stop)))
    .catch(() => {})
  return () => {
    removed = true
    unlisten?.()
  }
}
