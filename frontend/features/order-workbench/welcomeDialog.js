// The message dialog's rules: the personal text starts as the own message or, when that is
// empty, the platform's; saving what is unchanged only closes; a personal text may not be empty.
export const MESSAGE_MAX = 500

export const initialPersonalText = ({ message, platformMessage }) => (message && message.trim() ? message : (platformMessage ?? ''))

// { close: true } when nothing changed, { error } when refused, else { mode, message }.
export function messageToSave({ mode, text, noun }, current) {
  const message = mode === 'PERSONAL' ? text.trim() : (current.message ?? '')
  if (mode === 'PERSONAL' && !message) return { error: `个人${noun}不能为空` }
  if (mode === current.mode && (mode === 'PLATFORM' || message === (current.message ?? '').trim())) return { close: true }
  return { mode, message }
}
