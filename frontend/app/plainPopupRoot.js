/*
 * The root of a popup drawn without Vue (the tray's), so its window loads no Vue: what
 * PopupApp.vue gives the other popups, in plain DOM. Its view's module, loaded from the
 * registry, exports mount(target, { view }) -> unmount; while the main window's lock is on
 * the popup shows the view's empty frame instead. Nothing such a popup loads shows a
 * toast, so it has no toast host.
 */
import { DRAG_REGION_ATTR } from './bridge/dragRegion.js'
import { storedLockState } from './lockRule.js'
import { viewLoader } from './viewRegistry.js'
import { rootShellClass, startPopupRoot, startRootView } from './windowRoot.js'
import { currentWindowKind, initialViewOfKind, pageTitleForView } from './windows/kinds.js'
import './windowFrame.css'

// WindowFrame.vue's markup, for a view without window controls: the tray's has none.
function windowFrame(view) {
  const frame = document.createElement('section')
  frame.className = 'window-frame'
  frame.dataset.view = view
  const header = document.createElement('header')
  header.className = 'window-frame-header'
  const title = document.createElement('span')
  title.className = 'window-frame-title'
  title.textContent = pageTitleForView(view)
  for (const element of [header, title]) element.setAttribute(DRAG_REGION_ATTR, '')
  const body = document.createElement('div')
  body.className = 'window-frame-body'
  header.append(title)
  frame.append(header, body)
  return frame
}

// Mounts on `target` in place of what it holds; returns { unmount }.
export function mountPlainPopup(target, kind = currentWindowKind()) {
  const view = initialViewOfKind(kind)
  const shell = document.createElement('main')
  shell.className = 'app-shell'
  const viewClass = rootShellClass(view)
  if (viewClass) shell.classList.add(viewClass)
  target.replaceChildren(shell)

  const place = (element) => {
    shell.append(element)
    return () => element.remove()
  }

  // A view that finishes loading after the lock came on is not shown.
  function showView() {
    let left = false
    let unmountView = null
    const load = viewLoader(view) ?? (async () => null)
    load()
      .then((module) => {
        if (left) return
        unmountView = typeof module?.mount === 'function' ? module.mount(shell, { view }) : place(windowFrame(view))
      })
      .catch((error) => console.error(`quillo: view ${view} could not be shown`, error))
    return () => {
      left = true
      unmountView?.()
    }
  }

  let lockedOut = null
  let leave = null
  function show(locked) {
    if (locked === lockedOut) return
    lockedOut = locked
    leave?.()
    if (!locked) leave = showView()
    else {
      const frame = windowFrame(view)
      frame.dataset.testid = 'locked-out'
      leave = place(frame)
    }
  }

  show(storedLockState())
  const stopRootView = startRootView(kind, view)
  const stopPopup = startPopupRoot(show)
  return {
    unmount() {
      stopPopup()
      stopRootView()
      leave?.()
      shell.remove()
    },
  }
}
