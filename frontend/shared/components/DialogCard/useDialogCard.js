// When a dialog card may close. While a request runs (`busy`) or the task holds the
// dialog (`locked`) nothing closes it; a form with input (`dirty`) is spared a stray click
// on the mask, while the close button and Escape still reach the dialog, which asks before
// dropping the edits where it does so.
import { computed, toValue } from 'vue'

export function useDialogCard({ busy, dirty, locked, onClose }) {
  const closable = computed(() => !toValue(busy) && !toValue(locked))

  function requestClose(reason) {
    if (!closable.value) return false
    if (reason === 'mask' && toValue(dirty)) return false
    onClose(reason)
    return true
  }

  return { closable, requestClose }
}
