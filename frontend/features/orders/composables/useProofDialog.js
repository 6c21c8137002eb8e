// The proof dialog's state: pictures picked, pasted or dropped wait as tiles until
// "提交"; each File is uploaded once (its storage id is kept for a retry after the
// order call failed), then the ids go to the order in one call. The order service
// enforces the limits; the checks here keep the dialog honest.
import { computed, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'

export const MAX_PROOFS = 9
export const MAX_PROOF_BYTES = 10 * 1024 * 1024

export const ProofText = Object.freeze({
  onlyImages: '只能上传图片',
  tooLarge: '单张图片不能超过10MB',
  uploadFailed: '服务凭证上传失败，请重试',
  failed: '上传订单凭证失败',
})

const isImage = (file) => String(file?.type ?? '').startsWith('image/')

// "<label>最多 9 张，还能再传 N 张" / "<label>已传满 9 张" when `count` files exceed the room.
export function proofRoomRefusal(label, submitted, count) {
  const room = Math.max(0, MAX_PROOFS - submitted)
  if (count <= room) return ''
  return room === 0 ? `${label}已传满 ${MAX_PROOFS} 张` : `${label}最多 ${MAX_PROOFS} 张，还能再传 ${room} 张`
}

export const proofUploadedText = (label, count) => (count > 1 ? `${label}已上传 ${count} 张` : `${label}已上传`)

/**
 * Uploads `files` as proofs of one kind: nothing leaves when they exceed the room; each
 * File goes to storage once (`ids` remembers its storage id across calls), then
 * `uploadProof(ossIds)` answers the order. Throws with the text to show.
 */
export async function uploadProofFiles({ files, label, submitted, uploads, uploadProof, ids = new WeakMap() }) {
  const refusal = proofRoomRefusal(label, submitted, files.length)
  if (refusal) throw new Error(refusal)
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
 * label: the kind's label; submitted: the viewer's pictures of this kind already in the
 * order; upload(ossIds): the order call; notify: { success, error, warning }.
 */
export function useProofDialog({ label, submitted = () => 0, uploads, upload, notify, urls = URL }) {
  const pending = ref([])
  const loading = ref(false)
  const ids = new WeakMap()
  let counter = 0

  const submittedCount = computed(() => submitted())
  const selectedCount = computed(() => submittedCount.value + pending.value.length)
  const room = computed(() => Math.max(0, MAX_PROOFS - selectedCount.value))
  const canClose = computed(() => pending.value.length === 0 && !loading.value)
  const footer = computed(() => `已选 ${selectedCount.value}/${MAX_PROOFS} 张${submittedCount.value ? `（含已提交 ${submittedCount.value} 张）` : ''}`)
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
      notify.error(`${label}最多 ${MAX_PROOFS} 张`)
      return
    }
    const taken = fitting.slice(0, room.value)
    if (fitting.length > taken.length) notify.warning(`最多 ${MAX_PROOFS} 张，多出的 ${fitting.length - taken.length} 张没有加入`)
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
      const order = await uploadProofFiles({ files, label, submitted: submittedCount.value, uploads, uploadProof: upload, ids })
      notify.success(proofUploadedText(label, files.length))
      dispose()
      return order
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

  return { pending, loading, selectedCount, room, canClose, footer, submitText, add, remove, submit, dispose }
}
