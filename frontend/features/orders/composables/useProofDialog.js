// The proof dialog's state: pictures picked, pasted or dropped wait as tiles until
// "提交"; each File is uploaded once (its storage id is kept for a retry after the
// order call failed), then the ids go to the order in one call. The order service
// enforces the limits; the checks here keep the dialog honest.
import { computed, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { PROOF_LIMIT, ownProofCount, proofLabel, proofRoom } from '../proofKinds.js'

export const MAX_PROOF_BYTES = 10 * 1024 * 1024

export const ProofText = Object.freeze({
  onlyImages: '只能上传图片',
  tooLarge: '单张图片不能超过10MB',
  uploadFailed: '服务凭证上传失败，请重试',
  failed: '上传订单凭证失败',
})

const isImage = (file) => String(file?.type ?? '').startsWith('image/')

export const proofUploadedText = (label, count) => (count > 1 ? `${label}已上传 ${count} 张` : `${label}已上传`)

/**
 * Uploads `files` as proofs of `kind` to `order`: nothing leaves when they exceed the
 * room; each File goes to storage once (`ids` remembers its storage id across calls),
 * then `uploadProof(ossIds)` answers the order. Throws with the text to show.
 */
export async function uploadProofFiles({ files, order, kind, uploads, uploadProof, ids = new WeakMap() }) {
  const room = proofRoom(order, kind, files.length)
  if (!room.ok) throw new Error(room.message)
  const ossIds = []
  for (const file of files) {
    let ossId = ids.get(file)
    if (!ossId) {
      try {
        ossId = String((await uploads.uploadFile(file))?.ossId ?? '').trim()
      } catch {
        ossId = ''
      }
      if (!ossId) throw new Error(ProofText.uploadFailed)
      ids.set(file, ossId)
    }
    ossIds.push(ossId)
  }
  try {
    return await uploadProof(ossIds)
  } catch (error) {
    throw new Error(errorMessage(error, ProofText.failed), { cause: error })
  }
}

/**
 * order(): the order; kind: the proof kind; upload(ossIds): the order call;
 * notify: { success, error, warning }.
 */
export function useProofDialog({ order, kind, uploads, upload, notify, urls = URL }) {
  const label = proofLabel(kind)
  const pending = ref([])
  const loading = ref(false)
  const ids = new WeakMap()
  let counter = 0

  // The viewer's pictures already in the kind's group (start or finish).
  const submitted = computed(() => (order()?.proofs ?? []).filter((proof) => proof.mine && ownProofCount({ proofs: [proof] }, kind) === 1))
  const submittedCount = computed(() => ownProofCount(order(), kind))
  const selectedCount = computed(() => submittedCount.value + pending.value.length)
  const room = computed(() => Math.max(0, PROOF_LIMIT - selectedCount.value))
  const canClose = computed(() => pending.value.length === 0 && !loading.value)
  const footer = computed(() => `已选 ${selectedCount.value}/${PROOF_LIMIT} 张${submittedCount.value ? `（含已提交 ${submittedCount.value} 张）` : ''}`)
  const submitText = computed(() => (loading.value ? '上传中…' : `提交 ${pending.value.length} 张`))

  function add(list) {
    if (loading.value) return
    const files = [...(list ?? [])]
    if (!files.length) return
    const images = files.filter(isImage)
    if (images.length < files.length) notify.error(ProofText.onlyImages)
    const fitting = images.filter((file) => file.size <= MAX_PROOF_BYTES)
    if (fitting.length < images.length) notify.error(ProofText.tooLarge)
    if (!fitting.length) return
    if (room.value === 0) {
      notify.error(`${label}最多 ${PROOF_LIMIT} 张`)
      return
    }
    const taken = fitting.slice(0, room.value)
    if (fitting.length > taken.length) notify.warning(`最多 ${PROOF_LIMIT} 张，多出的 ${fitting.length - taken.length} 张没有加入`)
    pending.value = [...pending.value, ...taken.map((file) => ({ id: `proof_${++counter}`, file, previewUrl: urls.createObjectURL(file) }))]
  }

  function remove(id) {
    if (loading.value) return
    const tile = pending.value.find((entry) => entry.id === id)
    if (!tile) return
    urls.revokeObjectURL(tile.previewUrl)
    pending.value = pending.value.filter((entry) => entry !== tile)
  }

  // Answers the order the service returned, or null when nothing went through.
  async function submit() {
    if (loading.value || !pending.value.length) return null
    loading.value = true
    try {
      const files = pending.value.map((tile) => tile.file)
      const updated = await uploadProofFiles({ files, order: order(), kind, uploads, uploadProof: upload, ids })
      notify.success(proofUploadedText(label, files.length))
      dispose()
      return updated
    } catch (error) {
      notify.error(error.message)
      return null
    } finally {
      loading.value = false
    }
  }

  function dispose() {
    for (const tile of pending.value) urls.revokeObjectURL(tile.previewUrl)
    pending.value = []
  }

  return { label, submitted, pending, loading, selectedCount, room, canClose, footer, submitText, add, remove, submit, dispose }
}
