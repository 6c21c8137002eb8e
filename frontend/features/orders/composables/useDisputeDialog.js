// The dispute dialog's state: after-sale (a buyer on a finished order) or intervention
// texts, a required reason, and evidence files uploaded as soon as they are picked. A
// failed upload can be retried; pressing "提交" with failures first explains, then
// "仍然提交" sends only the uploaded ones.
import { computed, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'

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
  const items = ref([]) // { id, file, name, state: 'uploading' | 'done' | 'failed', ossId, error }
  const submitting = ref(false)
  const warned = ref(false)
  let counter = 0

  const patch = (id, changes) => (items.value = items.value.map((item) => (item.id === id ? { ...item, ...changes } : item)))
  const uploading = computed(() => items.value.some((item) => item.state === 'uploading'))
  const done = computed(() => items.value.filter((item) => item.state === 'done'))
  const failed = computed(() => items.value.filter((item) => item.state === 'failed'))
  const notice = computed(() => (warned.value && failed.value.length ? failedNotice(failed.value.length, done.value.length) : ''))
  const submitText = computed(() => (uploading.value ? DisputeText.uploading : warned.value && failed.value.length ? DisputeText.submitAnyway : '提交'))
  const canSubmit = computed(() => reason.value.trim() !== '' && !uploading.value && !submitting.value)

  const setReason = (value) =>
    (reason.value = Array.from(String(value ?? ''))
      .slice(0, MAX_DISPUTE_REASON)
      .join(''))

  async function upload(id) {
    const item = items.value.find((entry) => entry.id === id)
    if (!item) return
    patch(id, { state: 'uploading', error: '' })
    try {
      const ossId = String((await uploads.uploadFile(item.file))?.ossId ?? '').trim()
      if (!ossId) throw new Error(DisputeText.uploadFailed)
      patch(id, { state: 'done', ossId })
    } catch (error) {
      patch(id, { state: 'failed', error: errorMessage(error, DisputeText.uploadFailed) })
    }
  }

  function add(list) {
    if (submitting.value) return
    const files = [...(list ?? [])]
    const accepted = []
    for (const file of files) {
      const refusal = evidenceRefusal(file)
      if (refusal) notify.error(refusal)
      else accepted.push(file)
    }
    const room = MAX_EVIDENCE - items.value.length
    if (accepted.length > room) notify.error(DisputeText.tooMany)
    const taken = accepted
      .slice(0, Math.max(0, room))
      .map((file) => ({ id: `evidence_${++counter}`, file, name: file.name, state: 'uploading', ossId: '', error: '' }))
    if (!taken.length) return
    items.value = [...items.value, ...taken]
    return Promise.all(taken.map((item) => upload(item.id)))
  }

  const retry = (id) => upload(id)
  const remove = (id) => {
    if (!submitting.value) items.value = items.value.filter((item) => item.id !== id)
  }

  // True once the dispute went in.
  async function submit() {
    if (!canSubmit.value) return false
    if (failed.value.length && !warned.value) {
      warned.value = true
      return false
    }
    submitting.value = true
    try {
      await open({ reason: reason.value.trim(), description: '', evidenceOssIds: done.value.map((item) => item.ossId) })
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
