// The split plan calls of an order. Order ids and slot numbers are digits only and go
// into the path encoded; every write answers the plan (or nothing), which the split
// sheet replaces by reloading the order.
import { ApiPath, apiSubPath } from '../../../api/apiPath.js'
import { ApiError, asObject, bool, decodeData, int, text, toApiError } from '../../../api/envelope.js'
import { http } from '../../../api/http.js'
import { orderSplitOf } from './orderSplits.js'
import { checkedOrderId } from '../serviceOrderRepository.js'

export const OrderSplitFallback = Object.freeze({
  create: '创建拆分方案失败',
  cancel: '取消拆分失败',
  share: '分享分份失败',
  reclaim: '收回分份失败',
  addSlot: '操作失败',
})

const SLOT_NO = /^[0-9]{1,4}$/

function slotPath(orderId, slotNo, action, fallback) {
  const slot = String(slotNo ?? '')
  if (!SLOT_NO.test(slot)) throw new ApiError(fallback)
  return apiSubPath(ApiPath.orderSplits, checkedOrderId(orderId, fallback), 'slots', slot, action)
}

// A write's answer: the plan when one came back, else null.
const planOf = (raw, fallback) => {
  const data = decodeData(raw, fallback)
  return orderSplitOf(asObject(data)?.plan ?? data)
}

export function shareAnswerOf(raw, fallback) {
  const data = asObject(decodeData(raw, fallback)) ?? {}
  const invitee = asObject(data.invitee) ?? {}
  return {
    plan: orderSplitOf(data.plan),
    invitee: { publicUserId: text(invitee.publicUserId), nickname: text(invitee.nickname) },
    // Only an explicit false says the chat card stayed back (a block between the two).
    cardSent: data.cardSent === undefined || data.cardSent === null ? true : bool(data.cardSent),
  }
}

export function createOrderSplitRepository(api) {
  async function post(fallback, path, body, decode = planOf) {
    try {
      return decode((await api.post(path(), body)).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const orderPath =
    (orderId, fallback, ...rest) =>
    () =>
      apiSubPath(ApiPath.orderSplits, checkedOrderId(orderId, fallback), ...rest)

  return Object.freeze({
    // percents: the other parts' whole percentages.
    create: (orderId, { version, percents }) =>
      post(OrderSplitFallback.create, orderPath(orderId, OrderSplitFallback.create), { version: int(version), percents: percents.map((value) => int(value)) }),

    cancel: (orderId) => post(OrderSplitFallback.cancel, orderPath(orderId, OrderSplitFallback.cancel, 'cancel'), {}),

    share: (orderId, slotNo, inviteePublicUserId) =>
      post(
        OrderSplitFallback.share,
        () => slotPath(orderId, slotNo, 'share', OrderSplitFallback.share),
        { inviteePublicUserId: text(inviteePublicUserId) },
        shareAnswerOf,
      ),

    reclaim: (orderId, slotNo) => post(OrderSplitFallback.reclaim, () => slotPath(orderId, slotNo, 'reclaim', OrderSplitFallback.reclaim), {}),

    reclaimStalled: (orderId, slotNo) => post(OrderSplitFallback.reclaim, () => slotPath(orderId, slotNo, 'reclaim-stalled', OrderSplitFallback.reclaim), {}),

    // "再分出一份": a new open slot of `percent`, taken from the owner's share.
    addSlot: (orderId, { version, percent }) =>
      post(OrderSplitFallback.addSlot, orderPath(orderId, OrderSplitFallback.addSlot, 'slots'), { version: int(version), percent: int(percent) }),
  })
}

export const orderSplitRepository = createOrderSplitRepository(http)
