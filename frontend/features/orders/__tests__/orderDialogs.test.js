// @vitest-environment node
// The proof, review and dispute dialogs without mounting: the proof room and each File
// uploaded once, the stars and their keys, the gift offer and its request id, and the
// dispute's texts, evidence limits and the "仍然提交" turn.
import { describe, expect, it, vi } from 'vitest'
import { orderGiftRequestId, openOrderGiftPicker } from '../../gifts/orderGifts.js'
import { MAX_PROOF_BYTES, useProofDialog } from '../composables/useProofDialog.js'
import { disputeTexts, evidenceRefusal, useDisputeDialog } from '../composables/useDisputeDialog.js'
import { offersGift, ratingFromKey, useReviewDialog } from '../composables/useReviewDialog.js'

const picture = (name = 'a.png', size = 10) => ({ name, size, type: 'image/png' })
const notifier = () => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() })
const urls = { createObjectURL: () => 'blob:x', revokeObjectURL: () => {} }

function numberedUploads() {
  let next = 100
  return { uploadFile: vi.fn(async () => ({ ossId: String(++next) })) }
}

// A coaching order with `start` own start pictures (and one of someone else's).
const coaching = (start = 0) => ({
  orderKind: 'COACHING',
  status: 'IN_SERVICE',
  proofs: [
    ...Array.from({ length: start }, () => ({ kind: 'LOGIN', url: 'https://cdn.test/a.png', mine: true })),
    { kind: 'LOGIN', url: 'https://cdn.test/b.png', mine: false },
  ],
})

describe('proof submit', () => {
  const open = ({ order = () => coaching(), uploads = numberedUploads(), upload = vi.fn(async () => ({ id: '1' })) } = {}) => {
    const notify = notifier()
    const dialog = useProofDialog({ order, kind: 'LOGIN', uploads, upload, notify, urls })
    return { dialog, notify, uploads, upload }
  }

  it.each([
    [8, 1, null],
    [8, 2, '开局截图最多 9 张，还能再传 1 张'],
    [9, 1, '开局截图已传满 9 张'],
  ])('with %i own start pictures by submit time, %i picked: %j, and nothing uploaded when refused', async (start, count, refusal) => {
    let own = 0
    const { dialog, notify, uploads, upload } = open({ order: () => coaching(own) })
    dialog.add(Array.from({ length: count }, (_, n) => picture(`${n}.png`)))
    own = start
    const answer = await dialog.submit()
    if (refusal) {
      expect([answer, notify.error.mock.calls.at(-1)[0]]).toEqual([null, refusal])
      expect(uploads.uploadFile).not.toHaveBeenCalled()
      expect(upload).not.toHaveBeenCalled()
    } else {
      expect(answer).toEqual({ id: '1' })
      expect(upload).toHaveBeenCalledWith(['101'])
    }
  })

  it('uploads each File once across a failed order call and its retry', async () => {
    const upload = vi.fn().mockRejectedValueOnce(new Error('订单已变更')).mockResolvedValueOnce({ id: '1' })
    const { dialog, notify, uploads } = open({ upload })
    dialog.add([picture('a.png'), picture('b.png')])
    await expect(dialog.submit()).resolves.toBe(null)
    expect(notify.error).toHaveBeenLastCalledWith('订单已变更')
    await expect(dialog.submit()).resolves.toEqual({ id: '1' })
    expect(uploads.uploadFile).toHaveBeenCalledTimes(2)
    expect(upload.mock.calls).toEqual([[['101', '102']], [['101', '102']]])
  })

  it.each([
    ['an empty id', async () => ({ ossId: '' })],
    ['a failed upload', async () => Promise.reject(new Error('boom'))],
  ])('fails on %s with the retry text and sends no order call', async (_, uploadFile) => {
    const { dialog, notify, upload } = open({ uploads: { uploadFile } })
    dialog.add([picture()])
    await expect(dialog.submit()).resolves.toBe(null)
    expect(notify.error).toHaveBeenLastCalledWith('服务凭证上传失败，请重试')
    expect(upload).not.toHaveBeenCalled()
  })
})

describe('proof dialog', () => {
  const open = (start = 0, upload = vi.fn(async () => ({ id: '1' }))) => {
    const notify = notifier()
    const dialog = useProofDialog({ order: () => coaching(start), kind: 'LOGIN', uploads: numberedUploads(), upload, notify, urls })
    return { dialog, notify, upload }
  }

  it('takes only images within 10 MiB and says why the others were left', () => {
    const { dialog, notify } = open()
    dialog.add([picture('ok.png', MAX_PROOF_BYTES), picture('big.png', MAX_PROOF_BYTES + 1), { name: 'a.txt', size: 1, type: 'text/plain' }])
    expect(dialog.pending.value.map((tile) => tile.file.name)).toEqual(['ok.png'])
    expect(notify.error.mock.calls.flat()).toEqual(['只能上传图片', '单张图片不能超过10MB'])
  })

  it('fills the room, names the overflow, then refuses a full room', () => {
    const { dialog, notify } = open(6)
    expect(dialog.submitted.value).toHaveLength(6)
    dialog.add([1, 2, 3, 4, 5].map((n) => picture(`${n}.png`)))
    expect(dialog.pending.value).toHaveLength(3)
    expect(notify.warning).toHaveBeenCalledWith('最多 9 张，多出的 2 张没有加入')
    expect(dialog.footer.value).toBe('已选 9/9 张（含已提交 6 张）')
    expect(dialog.submitText.value).toBe('提交 3 张')
    dialog.add([picture()])
    expect(notify.error).toHaveBeenLastCalledWith('开局截图最多 9 张')
  })

  it('closes freely only with nothing pending, and clears after a submit', async () => {
    const { dialog, notify, upload } = open()
    expect(dialog.canClose.value).toBe(true)
    dialog.add([picture('a.png'), picture('b.png')])
    expect(dialog.canClose.value).toBe(false)
    await expect(dialog.submit()).resolves.toEqual({ id: '1' })
    expect(upload).toHaveBeenCalledWith(['101', '102'])
    expect(notify.success).toHaveBeenCalledWith('开局截图已上传 2 张')
    expect(dialog.canClose.value).toBe(true)
  })
})

describe('review dialog', () => {
  it.each([
    ['3', 'DIV', 3],
    ['5', 'BUTTON', 5],
    ['3', 'TEXTAREA', 0],
    ['6', 'DIV', 0],
    ['0', 'DIV', 0],
  ])('key %s on a %s sets %i', (key, tagName, rating) => {
    expect(ratingFromKey({ key, target: { tagName } })).toBe(rating)
  })

  it('starts at 5, previews on hover, caps the text at 1000 characters and sends both', async () => {
    const submit = vi.fn(async () => ({ id: '9', reviewed: true }))
    const notify = notifier()
    const dialog = useReviewDialog({ submit, notify })
    expect(dialog.shown.value).toBe(5)
    dialog.hover.value = 2
    expect(dialog.shown.value).toBe(2)
    dialog.onKey({ key: '4', target: { tagName: 'DIV' }, preventDefault() {} })
    dialog.hover.value = 0
    dialog.setText('好'.repeat(1200))
    expect(dialog.count.value).toBe(1000)
    await dialog.send()
    expect(submit).toHaveBeenCalledWith(4, '好'.repeat(1000))
    expect(notify.success).toHaveBeenCalledWith('评价已提交')
  })

  const buyerOrder = { id: '42', viewerRole: 'BUYER', providerUserId: '7' }
  it.each([
    [buyerOrder, 4, true],
    [buyerOrder, 3, false],
    [{ ...buyerOrder, viewerRole: 'PROVIDER' }, 5, false],
    [{ ...buyerOrder, providerUserId: '' }, 5, false],
    [{ ...buyerOrder, id: 'x42' }, 5, false],
  ])('offers a gift for %j rated %i: %s', (order, rating, offered) => {
    expect(offersGift(order, rating)).toBe(offered)
  })

  it('pays the order gift under one "order-<id>-<ms>" id, kept while the outcome is unknown', async () => {
    const lost = Object.assign(new Error('网络异常'), { outcomeUnknown: true })
    const repository = { sendForOrder: vi.fn().mockRejectedValueOnce(lost).mockResolvedValue({ giftName: '花' }) }
    let request = null
    const picker = (req) => ((request = req), Promise.resolve(null))
    let clock = 1000
    await openOrderGiftPicker({ orderId: '42', receiverName: '阿飞' }, { repository, guard: { blocks: () => false }, now: () => clock++, picker })
    await expect(request.send({ id: 3 }, 'pw')).rejects.toBe(lost)
    await expect(request.send({ id: 3 }, 'pw')).resolves.toEqual({ giftName: '花' })
    const ids = repository.sendForOrder.mock.calls.map(([body]) => body.requestId)
    expect(new Set(ids)).toEqual(new Set([orderGiftRequestId('42', 1000)]))
    expect(repository.sendForOrder.mock.calls[0][0]).toEqual({ orderId: '42', giftId: '3', requestId: 'order-42-1000', fundPassword: 'pw' })
  })
})

describe('dispute dialog', () => {
  it.each([
    [
      { viewerRole: 'BUYER', status: 'COMPLETED' },
      '申请售后',
      '每张订单完成后只能申请一次售后。提交后售后客服会在 24 小时内联系您，并提出售后方案',
      '请说明服务存在的问题和希望平台怎么处理',
    ],
    [
      { viewerRole: 'BUYER', status: 'IN_SERVICE' },
      '申请平台介入',
      '申请介入后，售后客服会在 24 小时内联系您解决问题，并提出售后方案',
      '请说明争议原因和希望平台处理的事项',
    ],
    [
      { viewerRole: 'PROVIDER', status: 'SUBMITTED' },
      '申请平台介入',
      '申请介入后，售后客服会在 24 小时内联系您解决问题，并提出售后方案',
      '请说明争议原因（例如：老板约好时间不上线、拖延确认）和希望平台处理的事项',
    ],
  ])('%j reads %s', (order, title, notice, placeholder) => {
    expect(disputeTexts(order, 24)).toMatchObject({ title, notice, placeholder })
  })

  it.each([
    [picture('a.png', 10 * 1024 * 1024), ''],
    [picture('a.png', 10 * 1024 * 1024 + 1), '单张图片不能超过10MB'],
    [{ name: 'log.zip', size: 20 * 1024 * 1024, type: 'application/zip' }, ''],
    [{ name: 'log.zip', size: 20 * 1024 * 1024 + 1, type: 'application/zip' }, '单个文件不能超过20MB'],
  ])('evidence %j: %j', (file, refusal) => {
    expect(evidenceRefusal(file)).toBe(refusal)
  })

  it('uploads as picked, warns once about failures, then sends only the uploaded ones', async () => {
    let next = 0
    const uploads = { uploadFile: vi.fn(async (file) => (file.name === 'bad.png' ? Promise.reject(new Error('网络异常')) : { ossId: `o${++next}` })) }
    const open = vi.fn(async () => undefined)
    const notify = notifier()
    const dialog = useDisputeDialog({ order: () => ({ viewerRole: 'BUYER', status: 'IN_SERVICE' }), hours: () => 24, uploads, open, notify })
    const picked = dialog.add([picture('a.png'), picture('bad.png'), picture('b.png')])
    expect(dialog.submitText.value).toBe('证据上传中…')
    await picked
    dialog.setReason('  拖延确认  ')
    await expect(dialog.submit()).resolves.toBe(false)
    expect(dialog.notice.value).toBe('有 1 份证据上传失败，已成功 2 份。可点击重试，或直接提交。')
    expect(dialog.submitText.value).toBe('仍然提交')
    expect(open).not.toHaveBeenCalled()
    await expect(dialog.submit()).resolves.toBe(true)
    expect(open).toHaveBeenCalledWith({ reason: '拖延确认', description: '', evidenceOssIds: ['o1', 'o2'] })
    expect(notify.success).toHaveBeenCalledWith('纠纷已提交，客服会尽快处理')
  })

  it('retries a failed upload in place and submits at once when none failed', async () => {
    const uploadFile = vi.fn().mockRejectedValueOnce(new Error('x')).mockResolvedValueOnce({ ossId: 'o9' })
    const open = vi.fn(async () => undefined)
    const dialog = useDisputeDialog({
      order: () => ({ viewerRole: 'BUYER', status: 'REVIEW' }),
      hours: () => 12,
      uploads: { uploadFile },
      open,
      notify: notifier(),
    })
    await dialog.add([picture()])
    expect(dialog.items.value[0].status).toBe('failed')
    await dialog.retry(dialog.items.value[0].id)
    dialog.setReason('x'.repeat(600))
    expect(dialog.reason.value).toHaveLength(500)
    await expect(dialog.submit()).resolves.toBe(true)
    expect(open.mock.calls[0][0].evidenceOssIds).toEqual(['o9'])
  })

  it('keeps at most 9 files and refuses an empty reason', async () => {
    const notify = notifier()
    const open = vi.fn()
    const dialog = useDisputeDialog({ order: () => ({}), hours: () => 24, uploads: numberedUploads(), open, notify })
    await dialog.add(Array.from({ length: 11 }, (_, n) => picture(`${n}.png`)))
    expect(dialog.items.value).toHaveLength(9)
    expect(notify.error).toHaveBeenCalledWith('最多 9 份证据')
    dialog.setReason('   ')
    await expect(dialog.submit()).resolves.toBe(false)
    expect(open).not.toHaveBeenCalled()
  })
})
