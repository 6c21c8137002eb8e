// The gift picker and the group member picker: one request each at a time, answered
// through the promise their opener holds. Opening another answers the open one null.
import { shallowRef } from 'vue'

export const giftPickerRequest = shallowRef(null) // { request, resolve }
export const giftReceiverRequest = shallowRef(null) // { groupId, selfImUserId, resolve }

export function openGiftPicker(request) {
  closeGiftPicker(null)
  return new Promise((resolve) => {
    giftPickerRequest.value = { request: request ?? {}, resolve }
  })
}

export function closeGiftPicker(answer = null) {
  const open = giftPickerRequest.value
  if (!open) return
  giftPickerRequest.value = null
  open.resolve(answer ?? null)
}

export function pickGiftReceiver(groupId, selfImUserId) {
  closeGiftReceiverPicker(null)
  return new Promise((resolve) => {
    giftReceiverRequest.value = { groupId: String(groupId ?? ''), selfImUserId: String(selfImUserId ?? ''), resolve }
  })
}

export function closeGiftReceiverPicker(member = null) {
  const open = giftReceiverRequest.value
  if (!open) return
  giftReceiverRequest.value = null
  open.resolve(member ?? null)
}
