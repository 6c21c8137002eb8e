// The gift picker's behaviour: the list, paying with the fund password, delivering the
// card, and a paid gift whose message did not go out. Such a gift is only ever
// delivered again: a retry runs `deliver` with the card the payment returned, never
// `send`, so nothing is paid twice.
import { computed, reactive, toRaw } from 'vue'
import { toast as appToast } from '../../../app/ui/toast.js'
import { useRecord } from '../../../shared/composables/useRecord.js'
import { giftRepository } from '../giftRepository.js'
import { playReward as queueReward } from '../rewardQueue.js'
import { rewardVisualFromPayload } from '../rewardVisuals.js'

export const PickerText = Object.freeze({
  listFailed: '获取礼物列表失败',
  sendFailed: '送出礼物失败',
  finishFirst: '上一份礼物的消息还没发出去，请先重发',
  paidNotDelivered: '礼物已送出，但消息没发出去，点「重发消息」即可，不会重复扣款',
  stillNotDelivered: '消息还是没发出去，请检查网络后再试',
  closedUndelivered: '礼物消息还没发出去，再点礼物按钮即可重发，不会重复扣款',
})

const messageOf = (error, fallback) => String(error?.message ?? '').trim() || fallback

/**
 * request: the picker request ({receiverName, send, deliver?, visual?, pending?});
 * close(answer): ends the picker; deps for tests: repository, toast, playReward.
 */
export function createGiftPicker(request, close, { repository = giftRepository, toast = appToast, playReward = queueReward } = {}) {
  const giftList = useRecord((force) => repository.list(force), { initial: repository.cached ?? [] })
  const state = reactive({
    gifts: giftList.data,
    loading: giftList.loading,
    loadError: computed(() => (giftList.failure.value ? messageOf(giftList.failure.value, PickerText.listFailed) : '')),
    sendingGiftId: '',
    undelivered: request?.pending?.gift && request?.pending?.result ? { gift: request.pending.gift, result: request.pending.result } : null,
    passwordGift: null,
  })

  const load = (force = false) => giftList.load(force)

  function choose(gift) {
    if (state.sendingGiftId) return
    if (state.undelivered) {
      toast.warning(PickerText.finishFirst)
      return
    }
    state.passwordGift = gift
  }

  const cancelPassword = () => {
    state.passwordGift = null
  }

  async function submitPassword(fundPassword) {
    const gift = state.passwordGift
    if (!gift || state.sendingGiftId) return
    state.passwordGift = null
    state.sendingGiftId = gift.id
    let result
    try {
      result = await request.send(gift, fundPassword)
    } catch (error) {
      state.sendingGiftId = ''
      toast.error(messageOf(error, PickerText.sendFailed))
      return
    } finally {
      repository.invalidate()
    }
    await deliver(gift, result)
  }

  async function deliver(gift, result) {
    if (typeof request.deliver === 'function') {
      try {
        await request.deliver(gift, result)
      } catch {
        const again = toRaw(state.undelivered?.result) === toRaw(result)
        state.sendingGiftId = ''
        state.undelivered = { gift, result }
        if (again) toast.error(PickerText.stillNotDelivered)
        else toast.warning(PickerText.paidNotDelivered)
        return
      }
    }
    state.sendingGiftId = ''
    state.undelivered = null
    toast.success(`已送出「${gift.name}」`)
    close({ gift, result, delivered: true })
    const visual = typeof request.visual === 'function' ? request.visual(gift, result) : rewardVisualFromPayload(result?.customElemData, gift.name)
    if (visual) playReward(visual)
  }

  // "重发消息": the stored card again, never a second payment.
  function retryDelivery() {
    const pending = state.undelivered
    if (!pending || state.sendingGiftId) return Promise.resolve()
    state.sendingGiftId = pending.gift.id
    return deliver(pending.gift, pending.result)
  }

  function requestClose() {
    if (state.sendingGiftId) return
    const pending = state.undelivered
    if (pending) {
      toast.info(PickerText.closedUndelivered)
      close({ gift: pending.gift, result: pending.result, delivered: false })
      return
    }
    close(null)
  }

  return { state, load, choose, cancelPassword, submitPassword, retryDelivery, requestClose }
}
