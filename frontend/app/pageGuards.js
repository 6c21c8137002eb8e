/*
 * Page-wide guards installed before anything renders: the input modality that
 * decides whether focus rings show, files dropped outside a drop zone, the
 * browser's context menu and developer tools.
 */

const KEYBOARD_NAVIGATION_KEYS = new Set(['Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown'])

export function installInputModality(doc = document) {
  const root = doc.documentElement
  const set = (modality) => {
    if (root.getAttribute('data-input-modality') !== modality) root.setAttribute('data-input-modality', modality)
  }
  set('pointer')
  const onPointer = () => set('pointer')
  const onKey = (event) => {
    if (KEYBOARD_NAVIGATION_KEYS.has(event.key)) set('keyboard')
  }
  doc.addEventListener('pointerdown', onPointer, { capture: true, passive: true })
  doc.addEventListener('keydown', onKey, { capture: true })
  return () => {
    doc.removeEventListener('pointerdown', onPointer, { capture: true })
    doc.removeEventListener('keydown', onKey, { capture: true })
  }
}

const carriesFiles = (event) => {
  const types = event.dataTransfer?.types
  return types != null && Array.from(types).includes('Files')
}

// Files dropped where no component takes them must not open in the web view.
// Bubble phase: a drop zone's own handler runs first and marks the event handled.
export function installFileDropGuard(target = window) {
  const onDragOver = (event) => {
    if (event.defaultPrevented || !carriesFiles(event)) return
    event.preventDefault()
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'none'
  }
  const onDrop = (event) => {
    if (event.defaultPrevented || !carriesFiles(event)) return
    event.preventDefault()
  }
  target.addEventListener('dragover', onDragOver)
  target.addEventListener('drop', onDrop)
  return () => {
    target.removeEventListener('dragover', onDragOver)
    target.removeEventListener('drop', onDrop)
  }
}

export function blockContextMenu(doc = document) {
  const onContextMenu = (event) => event.preventDefault()
  doc.addEventListener('contextmenu', onContextMenu, { capture: true })
  return () => doc.removeEventListener('contextmenu', onContextMenu, { capture: true })
}

// The shortcuts that open the web view's developer tools.
function opensDevTools(event) {
  if (event.key === 'F12') return true
  const key = String(event.key || '').toUpperCase()
  return (event.ctrlKey || event.metaKey) && event.shiftKey && (key === 'I' || key === 'J' || key === 'C')
}

export function installDevToolsGuard(doc = document) {
  const onKeyDown = (event) => {
    if (opensDevTools(event)) event.preventDefault()
  }
  doc.addEventListener('keydown', onKeyDown, { capture: true })
  return () => doc.removeEventListener('keydown', onKeyDown, { capture: true })
}
