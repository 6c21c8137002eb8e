/*
 * The one money field: the text keeps digits and one point only, at most `maxIntegerDigits`
 * before it and `maxDecimals` after it, and is read as whole cents by the strict parser, so
 * no amount passes through a float. `cents` is null while the text is not an amount.
 */
import { computed, ref } from 'vue'
import { centsToInputText, parseCents } from '../format/money.js'

export function sanitizeAmountText(raw, { maxIntegerDigits = 9, maxDecimals = 2 } = {}) {
  const kept = String(raw ?? '').replace(/[^\d.]/g, '')
  const point = kept.indexOf('.')
  const whole = (point < 0 ? kept : kept.slice(0, point)).slice(0, maxIntegerDigits)
  if (point < 0 || maxDecimals === 0) return whole
  const fraction = kept
    .slice(point + 1)
    .replace(/\./g, '')
    .slice(0, maxDecimals)
  return `${whole}.${fraction}`
}

export function useAmountInput({ maxIntegerDigits = 9, maxDecimals = 2, initialCents = null } = {}) {
  const limits = { maxIntegerDigits, maxDecimals }
  const text = ref(initialCents === null ? '' : centsToInputText(initialCents))
  const cents = computed(() => parseCents(text.value))

  function onInput(event) {
    const clean = sanitizeAmountText(event.target.value, limits)
    if (event.target.value !== clean) event.target.value = clean
    text.value = clean
  }

  const setCents = (value) => {
    text.value = value === null || value === undefined ? '' : centsToInputText(value)
  }
  const clear = () => {
    text.value = ''
  }

  return { text, cents, onInput, setCents, clear }
}
