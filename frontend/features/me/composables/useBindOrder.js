// Binding an outside order: the typed number normalised, one bind at a time, the notice
// for a claimed or cancelled order (any other failure is a toast), and on success the
// order's detail sheet.
import { ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { BindTexts, bindFailureNotice, normalizeOrderNumber } from '../bindOrder.js'

/** repository: meRepository (bindExternalOrder); notify: toast; openOrder(id); emit. */
export function useBindOrder({ repository, notify, openOrder, emit }) {
  const input = ref('')
  const binding = ref(false)
  const notice = shallowRef(null)

  async function submit() {
    if (binding.value) return
    const checked = normalizeOrderNumber(input.value)
    if (checked.error) {
      notify.warning(checked.error)
      return
    }
    binding.value = true
    try {
      const orderId = await repository.bindExternalOrder(checked.value)
      notify.success(BindTexts.bound)
      input.value = ''
      openOrder(orderId)
      emit('bound', orderId)
    } catch (failure) {
      const message = errorMessage(failure, BindTexts.failed)
      notice.value = bindFailureNotice(message)
      if (!notice.value) notify.error(message)
    } finally {
      binding.value = false
    }
  }

  const closeNotice = () => (notice.value = null)

  return { input, binding, notice, submit, closeNotice }
}
