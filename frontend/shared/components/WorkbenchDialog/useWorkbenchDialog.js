// The promise side of WorkbenchDialog: `confirm` resolves true or false, `input` the
// trimmed text or null. A new request resolves the one still open with null.
import { shallowRef } from 'vue'

export const WORKBENCH_DIALOG_DEFAULTS = Object.freeze({
  title: '',
  message: '',
  mode: 'confirm',
  maxLength: 500,
  optional: false,
  placeholder: '',
  cancelText: '取消',
  confirmText: '确定',
  danger: false,
})

export function useWorkbenchDialog() {
  const request = shallowRef(null)
  let settle = null

  function finish(value) {
    const resolve = settle
    settle = null
    request.value = null
    resolve?.(value)
  }

  function open(mode, options = {}) {
    if (settle) finish(null)
    request.value = { ...WORKBENCH_DIALOG_DEFAULTS, ...options, mode }
    return new Promise((resolve) => (settle = resolve))
  }

  return {
    request,
    confirm: (options) => open('confirm', options),
    input: (options) => open('input', options),
    onConfirm(text = '') {
      if (!request.value) return
      finish(request.value.mode === 'confirm' ? true : String(text).trim())
    },
    onClose() {
      if (!request.value) return
      finish(request.value.mode === 'confirm' ? false : null)
    },
  }
}
