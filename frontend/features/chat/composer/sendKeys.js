// Which Enter sends and which breaks the line, from the stored send shortcut.
export const SEND_SHORTCUTS = Object.freeze(['Enter', 'Ctrl+Enter'])
export const DEFAULT_SEND_SHORTCUT = 'Enter'

export const normalizeShortcut = (value) => (value === 'Ctrl+Enter' ? 'Ctrl+Enter' : DEFAULT_SEND_SHORTCUT)

/**
 * "send", "newline" or null (the key is not ours) for a keydown. `platform` "macos" uses
 * Command where the others use Ctrl. Nothing while an input method composes.
 */
export function sendKeyAction(event, shortcut, platform) {
  if (event.key !== 'Enter' || event.isComposing || event.keyCode === 229) return null
  const modifier = platform === 'macos' ? event.metaKey : event.ctrlKey
  if (normalizeShortcut(shortcut) === 'Ctrl+Enter') {
    if (modifier) return 'send'
    return event.altKey ? null : 'newline'
  }
  if (modifier || event.shiftKey) return 'newline'
  return event.altKey ? null : 'send'
}

export function sendKeyHint(shortcut, platform) {
  const key = platform === 'macos' ? '⌘ + Enter' : 'Ctrl + Enter'
  return normalizeShortcut(shortcut) === 'Ctrl+Enter' ? `${key} 发送 · Enter 换行` : `Enter 发送 · ${key} 换行`
}
