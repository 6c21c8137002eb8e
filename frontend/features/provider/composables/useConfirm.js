// One question at a time for a page's confirmation dialog: ask() resolves to the answer.
import { reactive } from 'vue'

export function useConfirm() {
  const state = reactive({ open: false, title: '', message: '', confirmText: '确认', tone: 'primary' })
  let settle = null

  function ask(title, message, confirmText = '确认', tone = 'primary') {
    settle?.(false)
    Object.assign(state, { open: true, title, message, confirmText, tone })
    return new Promise((resolve) => (settle = resolve))
  }
  function answer(value) {
    state.open = false
    settle?.(value)
    settle = null
  }
  return { state, ask, answer }
}
