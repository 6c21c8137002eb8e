// The fund password dialog's behaviour: six digits and nothing else, submitted once
// complete, kept no longer than needed. Its frame takes Escape before any other handler.
import { computed, nextTick, onBeforeUnmount, ref, watch } from 'vue'

export const FUND_PASSWORD_LENGTH = 6

export function useFundPasswordDialog(props, emit) {
  const digits = ref('')
  const field = ref(null)
  const complete = computed(() => digits.value.length === FUND_PASSWORD_LENGTH)

  function onInput(event) {
    const kept = event.target.value.replace(/\D/g, '').slice(0, FUND_PASSWORD_LENGTH)
    digits.value = kept
    // The field must show what was kept even when the value did not change.
    event.target.value = kept
  }

  // The entered password is kept no longer than needed: not past its submission, the
  // dialog's close or its unmount.
  function submit() {
    if (!complete.value) return
    const entered = digits.value
    digits.value = ''
    emit('submit', entered)
  }

  watch(
    () => props.open,
    async (open) => {
      digits.value = ''
      if (!open) return
      await nextTick()
      field.value?.focus()
    },
    { immediate: true },
  )
  onBeforeUnmount(() => {
    digits.value = ''
  })

  return { FUND_PASSWORD_LENGTH, digits, field, complete, onInput, submit }
}
