/*
 * Every z-index of the front end, lowest first. A dialog frame takes its number from
 * here by name; a stylesheet reads the same number as `var(--layer-<name>)`, which
 * applyLayerScale puts on the document's root. Pane tiers stack inside a view; the
 * window tiers lie over the whole window. Layers that may be open together keep the
 * order they need: the later one higher.
 */
export const LAYERS = Object.freeze({
  // Inside one component.
  behind: -1,
  raised: 2,
  // Inside a pane or view: dropdowns and popovers, a layer over one pane (sheets, busy
  // and drop layers), the navigation's and header's menus, context menus, the pane's
  // own dialogs.
  popover: 20,
  paneOverlay: 30,
  menu: 40,
  contextMenu: 60,
  paneDialog: 70,
  // Over the window: dialogs, those opened over another dialog, the lock screens.
  composerDialog: 1000,
  taskDialog: 1100,
  taskDialogAbove: 1150,
  dialog: 1200,
  dialogAbove: 1250,
  dialogTop: 1270,
  lockOverlay: 1290,
  confirmDialog: 1300,
  reward: 1400,
  // A test page's mount of one piece; the viewers of a message's content and the
  // download over them.
  testMount: 2000,
  viewer: 2100,
  viewerPopover: 2150,
  mediaViewer: 2200,
  // The root view's own layers, and the test harness over everything.
  splash: 3000,
  rootOverlays: 3100,
  // The themed tooltip: over every layer of the page, under the toasts.
  tooltip: 3900,
  toast: 4000,
  testHarness: 9000,
  blocker: 9998,
  // macOS: the sign-in window's layer while an agreement window is open.
  policyBlocker: 9999,
})

export const layerVariable = (name) => `--layer-${name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`

export function layerIndex(name) {
  if (!Object.hasOwn(LAYERS, name)) throw new Error(`unknown layer "${name}"`)
  return LAYERS[name]
}

export function applyLayerScale(root = document.documentElement) {
  for (const [name, value] of Object.entries(LAYERS)) root.style.setProperty(layerVariable(name), String(value))
}
