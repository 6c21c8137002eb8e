// The review dialog's state: five stars (5 by default, a hover previews, keys 1 to 5
// set it outside the text box), up to 1000 characters, then the thank-you gift offer
// for a good review of an order with a provider.
import { computed, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'

export const MAX_REVIEW_TEXT = 1000
export const GIFT_OFFER_MIN_RATING = 4

export const ReviewText = Object.freeze({
  done: '评价已提交',
  failed: '处理服务订单失败',
  offerMessage: '给大神送个礼物表示感谢？仅此一次，TA 会在 App 里看到你送出的礼物特效。',
  offerConfirm: '送礼物',
  offerCancel: '下次再说',
  giftNote: '你的好评和心意，TA 都会收到',
})

const chars = (value) => Array.from(String(value ?? ''))

// Whether the buyer is offered a gift after rating `rating`.
export function offersGift(order, rating) {
  const providerId = String(order?.providerUserId ?? '').trim()
  return order?.viewerRole === 'BUYER' && rating >= GIFT_OFFER_MIN_RATING && providerId !== '' && /^\d+$/.test(String(order?.id ?? ''))
}

export const giftHeadline = (giftName, receiverName) => `「${giftName}」已送给 ${receiverName}`

// A digit key outside a text field sets the rating.
export function ratingFromKey(event) {
  if (event.ctrlKey || event.metaKey || event.altKey || event.isComposing) return 0
  const tag = String(event.target?.tagName ?? '').toUpperCase()
  if (tag === 'TEXTAREA' || tag === 'INPUT' || event.target?.isContentEditable) return 0
  return /^[1-5]$/.test(event.key) ? Number(event.key) : 0
}

/** submit(rating, reviewText) -> the order the service answers; notify: { success, error }. */
export function useReviewDialog({ submit, notify }) {
  const rating = ref(5)
  const hover = ref(0)
  const text = ref('')
  const loading = ref(false)

  const shown = computed(() => hover.value || rating.value)
  const count = computed(() => chars(text.value).length)

  const setText = (value) => (text.value = chars(value).slice(0, MAX_REVIEW_TEXT).join(''))
  function onKey(event) {
    const value = ratingFromKey(event)
    if (!value) return
    event.preventDefault?.()
    rating.value = value
  }

  // Answers the reviewed order, or null.
  async function send() {
    if (loading.value) return null
    loading.value = true
    try {
      const order = await submit(rating.value, text.value.trim())
      notify.success(ReviewText.done)
      return order
    } catch (error) {
      notify.error(errorMessage(error, ReviewText.failed))
      return null
    } finally {
      loading.value = false
    }
  }

  return { rating, hover, text, loading, shown, count, setText, onKey, send }
}
