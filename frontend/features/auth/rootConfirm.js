// The root view's confirmation (the gate's retry question among others): one question
// at a time; asking again answers the older one with false. components/RootConfirmDialog.vue
// shows it.
import { reactive } from 'vue'

export const rootConfirm = reactive({ open: false, title: '', message: '', confirmText: '' })

let answer = null

const textOr = (value, fallback) => String(value ?? '').trim() || fallback

export function askRootConfirm({ title, message, confirmText } = {}) {
  answerRootConfirm(false)
  Object.assign(rootConfirm, { open: true, title: textOr(title, '请确认'), message: String(message ?? ''), confirmText: textOr(confirmText, '确认') })
  return new Promise((resolve) => (answer = resolve))
}

export function answerRootConfirm(confirmed) {
  const resolve = answer
  answer = null
  rootConfirm.open = false
  resolve?.(confirmed === true)
}
