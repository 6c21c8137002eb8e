// The dispute dialog's state: after-sale (a buyer on a finished order) or intervention
// texts, a required reason, and evidence files uploaded as soon as they are picked. A
// failed upload can be retried; pressing "提交" with failures first explains, then
// "仍然提交" sends only the uploaded ones.
import { computed, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { useUploadTiles } from '../../../shared/composables/useUploadTiles.js'

export const MAX_EVIDENCE = 9
export const MAX_DISPUTE_REASON = 500
export const MAX_EVIDENCE_IMAGE_BYTES = 10 * 1024 * 1024
export const MAX_EVIDENCE_FILE_BYTES = 20 * 1024 * 1024

export const DisputeText = Object.freeze({
  imageTooLarge: '单张图片不能超过10MB',
  fileTooLarge: '单个文件不能超过20MB',
  tooMany: `最多 ${MAX_EVIDENCE} 份证据`,
  uploading: '证据上传中…',
  submitAnyway: '仍然提交',
  anywayNote: '再次点击「提交」将只提交已上传的证据（之后可在订单群里补充给客服）。',
  failed: '发起订单纠纷失败',
  uploadFailed: '上传失败',
})

const AFTER_SALE_STATUSES = new Set(['REVIEW', 'COMPLETED'])
const PROVIDER_ROLES = new Set(['PROVIDER', 'MEMBER'])

export const isAfterSale = (order) => order?.viewerRole === 'BUYER' && AFTER_SALE_STATUSES.has(String(order?.status ?? ''))

// The dialog's fixed texts for an order and the contact hours.
export function disputeTexts(order, hours) {
  const afterSale = isAfterSale(order)
  const provider = PROVIDER_ROLES.has(order?.viewerRole)
  return {
    afterSale,
    title: afterSale ? '申请售后' : '申请平台介入',
    notice: afterSale
      ? `每张订单完成后只能申请一次售后。提交后售后客服会在 ${hours} 小时内联系您，并提出售后方案`
      : `申请介入后，售后客服会在 ${hours} 小时内联系您解决问题，并提出售后方案`,
    placeholder: afterSale
      ? '请说明服务存在的问题和希望平台怎么处理'
      : provider
        ? '请说明争议原因（例如：老板约好时间不上线、拖延确认）和希望平台处理的事项'
        : '请说明争议原因和希望平台处理的事项',
    success: afterSale ? '售后已提交，客服会尽快处理' : '纠纷已提交，客服会尽快处理',
  }
}

const isImage = (file) => String(file?.type ?? '').startsWith('image/')

// The refusal of one evidence file, or ''.
export function evidenceRefusal(file) {
  if (isImage(file)) return file.size > MAX_EVIDENCE_IMAGE_BYTES ? DisputeText.imageTooLarge : ''
  return file.size > MAX_EVIDENCE_FILE_BYTES ? DisputeText.fileTooLarge : ''
}

export const failedNotice = (failed, done) => `有 ${failed} 份证据上传失败，已成功 ${done} 份。可点击重试，或直接提交。`

/**
 * order: the order; hours(): the contact hours; uploads: { uploadFile };
 * open({ reason, description, evidenceOssIds }): the dispute call; notify: { success, error }.
 */
export function useDisputeDialog({ order, hours, uploads, open, notify }) {
  const texts = computed(() => disputeTexts(order(), hours()))
  const reason = ref('')
  const evidence = useUploadTiles({
    upload: (file) => uploads.uploadFile(file),
    max: MAX_EVIDENCE,
    maxBytes: (file) => (isImage(file) ? MAX_EVIDENCE_IMAGE_BYTES : MAX_EVIDENCE_FILE_BYTES),
    preview: false,
    texts: { failed: DisputeText.uploadFailed },
  })
  const { tiles: items, uploading, failed, done, warned } = evidence
  const submitting = ref(false)

  const notice = computed(() => (warned.value && failed.value.length ? failedNotice(failed.value.length, done.value.length) : ''))
  const submitText = computed(() => (uploading.value ? DisputeText.uploading : warned.value && failed.value.length ? DisputeText.submitAnyway : '提交'))
  const canSubmit = computed(() => reason.value.trim() !== '' && !uploading.value && !submitting.value)

  const setReason = (value) =>
    (reason.value = Array.from(String(value ?? ''))
      .slice(0, MAX_DISPUTE_REASON)
      .join(''))

  const tileOf = (id) => items.value.find((item) => item.id === id)

  async function add(list) {
    if (submitting.value) return
    const { added, refused, settled } = evidence.add(list)
    for (const file of refused.size) notify.error(evidenceRefusal(file))
    if (refused.count.length) notify.error(DisputeText.tooMany)
    if (added.length) await settled
  }

  const retry = (id) => evidence.retry(tileOf(id))
  const remove = (id) => {
    if (!submitting.value) evidence.remove(tileOf(id))
  }

  // True once the dispute went in.
  async function submit() {
    if (!canSubmit.value) return false
    if (evidence.readiness() !== 'ready') return false
    submitting.value = true
    try {
      await open({ reason: reason.value.trim(), description: '', evidenceOssIds: evidence.ossIds.value })
      notify.success(texts.value.success)
      return true
    } catch (error) {
      notify.error(errorMessage(error, DisputeText.failed))
      return false
    } finally {
      submitting.value = false
    }
  }

  return { texts, reason, items, submitting, uploading, failed, done, warned, notice, submitText, canSubmit, setReason, add, retry, remove, submit }
}
