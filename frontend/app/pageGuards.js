/*
 * Page-wide guards installed before anything renders: the input modality that
 * decides whether focus rings show, the caret a press leaves outside any field,
 * files dropped outside a drop zone, the browser's context menu and developer tools.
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

const editable = (el) => Boolean(el && (el.isContentEditable || el.closest?.('input, textarea, select')))

// A press on the window's unselectable parts can leave the document a caret nobody sees,
// one getSelection() may even report as "None". The browser places that caret anew after
// every layout by walking the text next to it, which in a long list or a long text costs
// tens of milliseconds a frame. It goes once the press ends; a caret in a field, or text
// the user selected, stays.
export function dropStrayCaret(doc = document) {
  const selection = doc.getSelection?.()
  if (!selection || selection.type === 'Range' || editable(doc.activeElement)) return
  const node = selection.anchorNode
  if (editable(node?.nodeType === 1 ? node : node?.parentElement)) return
  selection.removeAllRanges()
}

export function installStrayCaretGuard(doc = document) {
  const onPress = () => dropStrayCaret(doc)
  doc.addEventListener('pointerup', onPress, { capture: true, passive: true })
  return () => doc.removeEventListener('pointerup', onPress, { capture: true })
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
