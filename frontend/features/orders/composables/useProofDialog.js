// The proof dialog's state: pictures picked, pasted or dropped wait as upload tiles until
// "提交"; each File is uploaded once (its storage id is kept for a retry after the
// order call failed), then the ids go to the order in one call. The order service
// enforces the limits; the checks here keep the dialog honest.
import { computed, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { isImageFile as isImage, useUploadTiles } from '../../../shared/composables/useUploadTiles.js'
import { PROOF_LIMIT, ownProofCount, proofLabel, proofRoom } from '../proofKinds.js'

export const MAX_PROOF_BYTES = 10 * 1024 * 1024

export const ProofText = Object.freeze({
  onlyImages: '只能上传图片',
  tooLarge: '单张图片不能超过10MB',
  uploadFailed: '服务凭证上传失败，请重试',
  failed: '上传订单凭证失败',
})

export const proofUploadedText = (label, count) => (count > 1 ? `${label}已上传 ${count} 张` : `${label}已上传`)

/**
 * order(): the order; kind: the proof kind; upload(ossIds): the order call;
 * notify: { success, error, warning }.
 */
export function useProofDialog({ order, kind, uploads, upload, notify, urls = URL }) {
  const label = proofLabel(kind)
  const loading = ref(false)

  // The viewer's pictures already in the kind's group (start or finish).
  const submitted = computed(() => (order()?.proofs ?? []).filter((proof) => proof.mine && ownProofCount({ proofs: [proof] }, kind) === 1))
  const submittedCount = computed(() => ownProofCount(order(), kind))
  // Each File goes to storage once: a tile keeps its storage id across a failed order call.
  const tiles = useUploadTiles({
    upload: (file) => uploads.uploadFile(file),
    max: () => PROOF_LIMIT - submittedCount.value,
    maxBytes: MAX_PROOF_BYTES,
    accept: isImage,
    immediate: false,
    texts: { failed: ProofText.uploadFailed },
    urls,
  })
  const pending = tiles.tiles
  const selectedCount = computed(() => submittedCount.value + pending.value.length)
  const room = computed(() => Math.max(0, PROOF_LIMIT - selectedCount.value))
  const canClose = computed(() => pending.value.length === 0 && !loading.value)
  const footer = computed(() => `已选 ${selectedCount.value}/${PROOF_LIMIT} 张${submittedCount.value ? `（含已提交 ${submittedCount.value} 张）` : ''}`)
  const submitText = computed(() => (loading.value ? '上传中…' : `提交 ${pending.value.length} 张`))

  function add(list) {
    if (loading.value) return
    const { added, refused } = tiles.add(list)
    if (refused.type.length) notify.error(ProofText.onlyImages)
    if (refused.size.length) notify.error(ProofText.tooLarge)
    if (!refused.count.length) return
    if (added.length === 0) notify.error(`${label}最多 ${PROOF_LIMIT} 张`)
    else notify.warning(`最多 ${PROOF_LIMIT} 张，多出的 ${refused.count.length} 张没有加入`)
  }

  function remove(id) {
    if (!loading.value) tiles.remove(pending.value.find((entry) => entry.id === id))
  }

  // The order's room is checked again (it may have changed), then the files go to storage
  // and their ids to the order. Throws with the text to show.
  async function send() {
    const check = proofRoom(order(), kind, pending.value.length)
    if (!check.ok) throw new Error(check.message)
    if (!(await tiles.uploadAll())) throw new Error(ProofText.uploadFailed)
    try {
      return await upload(tiles.ossIds.value)
    } catch (error) {
      throw new Error(errorMessage(error, ProofText.failed), { cause: error })
    }
  }

  // Answers the order the service returned, or null when nothing went through.
  async function submit() {
    if (loading.value || !pending.value.length) return null
    loading.value = true
    try {
      const count = pending.value.length
      const updated = await send()
      notify.success(proofUploadedText(label, count))
      dispose()
      return updated
    } catch (error) {
      notify.error(error.message)
      return null
    } finally {
      loading.value = false
    }
  }

  const dispose = () => tiles.clear()

  return { label, submitted, pending, loading, selectedCount, room, canClose, footer, submitText, add, remove, submit, dispose }
}
