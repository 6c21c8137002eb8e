// @vitest-environment node
// The gift picker's money rules: a failed payment pays nothing; a paid gift whose
// message fails is only ever delivered again, with the card the payment returned.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { storage } from '../../../app/storage.js'
import { PickerText, createGiftPicker } from '../composables/useGiftPicker.js'
import { openChatGiftPicker, sendGiftCard } from '../giftMessages.js'
import { closeGiftPicker, giftPickerRequest, openGiftPicker } from '../giftDialogs.js'
import { forgetDeliveredGiftCard, pendingGiftFor, rememberPendingGift } from '../pendingGifts.js'
import { createGiftPurchases } from '../giftPurchases.js'
import { UNKNOWN_OUTCOME_MESSAGE } from '../giftRepository.js'

const ROSE = { id: '1', name: '玫瑰', priceCents: 100, pngUrl: '', svgaUrl: '' }
const CARD = JSON.stringify({ type: 'zq_gift', ver: 1, data: { giftNo: 'G1', giftName: '玫瑰', senderName: '小明' } })
const PAID = { giftNo: 'G1', giftName: '玫瑰', totalCents: 100, customElemData: CARD }

function setup(request = {}) {
  const toasts = []
  const toast = Object.fromEntries(['success', 'error', 'warning', 'info'].map((kind) => [kind, (message) => toasts.push([kind, message])]))
  const repository = { cached: [ROSE], list: vi.fn(async () => [ROSE]), invalidate: vi.fn() }
  const playReward = vi.fn()
  const close = vi.fn()
  const send = vi.fn(async () => PAID)
  const full = { receiverName: '阿杰', send, ...request }
  const picker = createGiftPicker(full, close, { repository, toast, playReward })
  return { picker, toasts, repository, playReward, close, send, request: full }
}

async function pay(picker, gift = ROSE) {
  picker.choose(gift)
  await picker.submitPassword('123456')
}

describe('gift picker', () => {
  it('pays, delivers, closes delivered and queues the card as the reward', async () => {
    const deliver = vi.fn(async () => {})
    const { picker, toasts, close, send, playReward, repository } = setup({ deliver })
    picker.choose(ROSE)
    expect(picker.state.passwordGift).toEqual(ROSE)
    await picker.submitPassword('123456')
    expect(send).toHaveBeenCalledWith(ROSE, '123456')
    expect(deliver).toHaveBeenCalledWith(ROSE, PAID)
    expect(repository.invalidate).toHaveBeenCalled()
    expect(toasts).toEqual([['success', '已送出「玫瑰」']])
    expect(close).toHaveBeenCalledWith({ gift: ROSE, result: PAID, delivered: true })
    expect(playReward).toHaveBeenCalledWith({ name: '玫瑰', senderLabel: '小明' })
  })

  it('pays nothing when the payment fails and keeps the picker open', async () => {
    const deliver = vi.fn()
    const { picker, toasts, close, send } = setup({ deliver })
    send.mockRejectedValueOnce(new Error('资金密码错误'))
    await pay(picker)
    expect(toasts).toEqual([['error', '资金密码错误']])
    expect(deliver).not.toHaveBeenCalled()
    expect(picker.state).toMatchObject({ sendingGiftId: '', undelivered: null })
    expect(close).not.toHaveBeenCalled()
  })

  it('retries a failed message with the stored card and never pays again', async () => {
    const deliver = vi.fn().mockRejectedValueOnce(new Error('offline')).mockRejectedValueOnce(new Error('offline')).mockResolvedValueOnce()
    const { picker, toasts, close, send } = setup({ deliver })
    await pay(picker)
    expect(picker.state.undelivered).toEqual({ gift: ROSE, result: PAID })
    expect(toasts.at(-1)).toEqual(['warning', PickerText.paidNotDelivered])

    // Choosing another gift meanwhile pays nothing either.
    picker.choose({ ...ROSE, id: '2', name: '火箭' })
    expect(picker.state.passwordGift).toBeNull()
    expect(toasts.at(-1)).toEqual(['warning', PickerText.finishFirst])

    await picker.retryDelivery()
    expect(toasts.at(-1)).toEqual(['error', PickerText.stillNotDelivered])
    await picker.retryDelivery()
    expect(toasts.at(-1)).toEqual(['success', '已送出「玫瑰」'])

    expect(send).toHaveBeenCalledTimes(1)
    expect(deliver.mock.calls).toEqual([
      [ROSE, PAID],
      [ROSE, PAID],
      [ROSE, PAID],
    ])
    expect(close).toHaveBeenCalledWith({ gift: ROSE, result: PAID, delivered: true })
  })

  it('answers an undelivered gift on close, and takes it back as pending', async () => {
    const deliver = vi.fn().mockRejectedValue(new Error('offline'))
    const first = setup({ deliver })
    await pay(first.picker)
    first.picker.requestClose()
    expect(first.close).toHaveBeenCalledWith({ gift: ROSE, result: PAID, delivered: false })
    expect(first.toasts.at(-1)).toEqual(['info', PickerText.closedUndelivered])

    const again = setup({ deliver, pending: { gift: ROSE, result: PAID } })
    expect(again.picker.state.undelivered).toEqual({ gift: ROSE, result: PAID })
    await again.picker.retryDelivery()
    // Already the undelivered gift: the second failure is the error toast.
    expect(again.toasts.at(-1)).toEqual(['error', PickerText.stillNotDelivered])
    expect(again.send).not.toHaveBeenCalled()
  })

  it('ignores choices and closing while a gift is being sent', async () => {
    let release
    const { picker, close, send } = setup({ deliver: () => new Promise((resolve) => (release = resolve)) })
    picker.choose(ROSE)
    const paying = picker.submitPassword('123456')
    await vi.waitFor(() => expect(send).toHaveBeenCalled())
    picker.choose(ROSE)
    picker.requestClose()
    await picker.submitPassword('123456')
    expect(picker.state.passwordGift).toBeNull()
    expect(close).not.toHaveBeenCalled()
    release()
    await paying
    expect(send).toHaveBeenCalledTimes(1)
  })

  it('shows the load failure only while it has nothing else to show', async () => {
    const { picker, repository } = setup()
    repository.list.mockRejectedValueOnce(new Error(''))
    await picker.load(true)
    expect(picker.state).toMatchObject({ gifts: [ROSE], loadError: '获取礼物列表失败', loading: false })
    expect(repository.list).toHaveBeenCalledWith(true)
  })
})

describe('chat gifts', () => {
  beforeEach(() => {
    for (const key of storage.keys()) storage.remove(key)
    closeGiftPicker(null)
  })

  it('keeps a paid card per conversation until it is delivered, and sends that card again', async () => {
    const repository = { send: vi.fn(async () => PAID) }
    const sendCard = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValueOnce({})
    const target = { kind: 'c2c', receiverImUserId: 'u2', receiverName: '阿杰' }

    const answer = openChatGiftPicker(target, { repository, sendCard })
    const { request } = giftPickerRequest.value
    await request.send(ROSE, '123456')
    expect(repository.send.mock.calls[0][0]).toMatchObject({
      giftId: '1',
      receiverImUserId: 'u2',
      scene: 'c2c',
      conversationId: 'c2c_u2',
      fundPassword: '123456',
    })
    expect(repository.send.mock.calls[0][0].requestId).toMatch(/^\d{14,16}$/)
    await expect(request.deliver(ROSE, PAID)).rejects.toThrow('offline')
    expect(pendingGiftFor('c2c_u2')).toEqual({ gift: ROSE, result: PAID })
    closeGiftPicker({ gift: ROSE, result: PAID, delivered: false })
    await answer

    // Reopened later: the stored card is offered and delivered as it was.
    openChatGiftPicker(target, { repository, sendCard })
    const reopened = giftPickerRequest.value.request
    expect(reopened.pending).toEqual({ gift: ROSE, result: PAID })
    await reopened.deliver(reopened.pending.gift, reopened.pending.result)
    expect(sendCard.mock.calls.map(([card]) => card)).toEqual([
      { conversationType: 'C2C', to: 'u2', data: CARD, summary: '[礼物] 玫瑰' },
      { conversationType: 'C2C', to: 'u2', data: CARD, summary: '[礼物] 玫瑰' },
    ])
    expect(pendingGiftFor('c2c_u2')).toBeNull()
    expect(repository.send).toHaveBeenCalledTimes(1)
  })

  it('settles the undelivered gift whose failed card went out on a retry of its bubble, and only that one', () => {
    rememberPendingGift('c2c_u2', ROSE, PAID)
    rememberPendingGift('group_g1', ROSE, PAID)
    // Another card, or the same card in another conversation, leaves it.
    forgetDeliveredGiftCard({ kind: 'c2c', userID: 'u2', customData: '{"type":"zq_gift","ver":1}' })
    forgetDeliveredGiftCard({ kind: 'c2c', userID: 'u3', customData: CARD })
    expect(pendingGiftFor('c2c_u2')).toEqual({ gift: ROSE, result: PAID })
    forgetDeliveredGiftCard({ kind: 'c2c', userID: 'u2', customData: CARD })
    expect(pendingGiftFor('c2c_u2')).toBeNull()
    forgetDeliveredGiftCard({ kind: 'group', groupID: 'g1', userID: 'u2', customData: CARD })
    expect(pendingGiftFor('group_g1')).toBeNull()
  })

  it('pays a gift whose answers were lost under one request id, and the next gift under a new one', async () => {
    const lost = () => Object.assign(new Error(UNKNOWN_OUTCOME_MESSAGE), { outcomeUnknown: true })
    const repository = { send: vi.fn().mockRejectedValueOnce(lost()).mockRejectedValueOnce(lost()).mockResolvedValue(PAID) }
    let next = 0
    const purchases = createGiftPurchases({ newRequestId: () => `r${++next}` })
    openChatGiftPicker({ kind: 'c2c', receiverImUserId: 'u9', receiverName: '阿杰' }, { repository, sendCard: vi.fn(), purchases })
    const { request } = giftPickerRequest.value
    // Asked again at once, then the user's next try: one id throughout.
    await expect(request.send(ROSE, '123456')).rejects.toThrow(UNKNOWN_OUTCOME_MESSAGE)
    await expect(request.send(ROSE, '123456')).resolves.toEqual(PAID)
    await request.send(ROSE, '123456')
    expect(repository.send.mock.calls.map(([body]) => body.requestId)).toEqual(['r1', 'r1', 'r1', 'r2'])
  })

  it("sends the card through the chat client's gift send, into the group or the one-to-one chat", async () => {
    const chat = { sendGiftMessage: vi.fn(async (request) => ({ type: 'TIMCustomElem', conversationID: request.conversationID })) }
    await sendGiftCard({ conversationType: 'GROUP', to: 'g1', data: CARD, summary: '[礼物] 玫瑰' }, chat)
    await sendGiftCard({ conversationType: 'C2C', to: ' u2 ', data: CARD, summary: '[礼物] 玫瑰' }, chat)
    expect(chat.sendGiftMessage.mock.calls.map(([request]) => request)).toEqual([
      { conversationID: 'GROUPg1', kind: 'group', customElemData: CARD, summary: '[礼物] 玫瑰' },
      { conversationID: 'C2Cu2', kind: 'c2c', customElemData: CARD, summary: '[礼物] 玫瑰' },
    ])
  })

  it('opens no picker while youth mode blocks gifts', async () => {
    const guard = { blocks: vi.fn(() => true) }
    const repository = { send: vi.fn() }
    await expect(openChatGiftPicker({ kind: 'c2c', receiverImUserId: 'u2' }, { repository, guard })).resolves.toBeNull()
    expect([giftPickerRequest.value, guard.blocks.mock.calls]).toEqual([null, [['送礼']]])
  })

  it('answers an open picker null when another opens', async () => {
    const first = openGiftPicker({ receiverName: 'a' })
    openGiftPicker({ receiverName: 'b' })
    await expect(first).resolves.toBeNull()
    expect(giftPickerRequest.value.request.receiverName).toBe('b')
  })
})
