// The apply dialog's form and evidence: the fields of the badge's schema, the pictures
// (ordinary ones compressed and held to 5 MiB, "avatar" ones cropped one after another,
// the approved ones preloaded), uploads with progress and retries, the checks before
// submitting and the application sent.
import { computed, reactive, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { DIGITS_ID, TileStatus as Tile, useUploadTiles } from '../../../shared/composables/useUploadTiles.js'
import { BadgeFallback } from '../badgeLists.js'
import { canApply, isAvatar, isOwned } from '../badgeRules.js'
import { FieldType, fieldOptions, formPayload, formProblem, readSchema, withValue } from '../badgeSchema.js'

export const EVIDENCE_MAX_BYTES = 5 * 1024 * 1024
export { Tile }

// The evidence's bounds: at most max(max, min), at least min.
export const evidenceBounds = (item) => ({ min: item.evidenceMinCount, max: Math.max(item.evidenceMaxCount, item.evidenceMinCount) })

export function applyTexts(item) {
  const owned = isOwned(item)
  const avatar = isAvatar(item)
  return {
    title: `${owned ? '更新' : '申请'}${item.displayName}`,
    note: avatar ? '本次提交将整组替换审核通过后的认证照片' : '资料仅用于本次审核',
    description: item.obtainDescription || '提交后将由平台审核',
    submit: avatar && owned ? '提交更新审核' : '提交申请',
  }
}

/*
 * `item()`: the badge; `uploads.uploadFile(file, { onProgress })`; `compress(file)`;
 * `notify`; `urls`: createObjectURL / revokeObjectURL.
 */
export function useBadgeApply({ item, repository, uploads, compress, notify, urls = URL }) {
  const badge = item()
  const fields = readSchema(badge.applicationSchema)
  const values = ref(Object.fromEntries(fields.map((field) => [field.key, ''])))
  const bounds = evidenceBounds(badge)
  const evidence = useUploadTiles({
    upload: (file, options) => uploads.uploadFile(file, options),
    max: bounds.max,
    maxBytes: EVIDENCE_MAX_BYTES,
    checkId: (ossId) => DIGITS_ID.test(ossId) && ossId !== '0',
    texts: { failed: '上传凭证失败', badId: '上传返回的资源编号无效，请重新上传' },
    kept: isAvatar(badge) ? badge.currentEvidenceOssIds.map((ossId, i) => ({ ossId, url: badge.currentEvidenceUrls[i] ?? '' })) : [],
    urls,
  })
  const tiles = evidence.tiles
  const cropQueue = shallowRef([])
  const crop = reactive({ visible: false, url: '' })
  const submitting = ref(false)

  const allowed = computed(() => canApply(item()))
  const blockedReason = computed(() => (allowed.value ? '' : item().ineligibilityReason || '勋章状态已变化，请返回勋章中心刷新'))
  const free = evidence.free
  const dirty = computed(
    () => Object.values(values.value).some((value) => String(value).trim() !== '') || tiles.value.some((tile) => !tile.kept) || cropQueue.value.length > 0,
  )

  const optionsOf = (field) => fieldOptions(field, values.value)
  const setValue = (key, value) => (values.value = withValue(fields, values.value, key, value))

  // Picked files: images only, cut to the free places.
  async function addFiles(list) {
    const images = [...(list ?? [])].filter((file) => String(file?.type).startsWith('image/'))
    if (!images.length) return
    if (free.value <= 0) {
      notify.warning(`最多上传 ${bounds.max} 张凭证`)
      return
    }
    if (images.length > free.value) notify.warning(`最多上传 ${bounds.max} 张凭证`)
    const taken = images.slice(0, free.value)
    if (isAvatar(badge)) {
      cropQueue.value = [...cropQueue.value, ...taken]
      if (!crop.visible) nextCrop()
      return
    }
    for (const file of taken) {
      const ready = await compress(file).catch(() => file)
      if (evidence.add([ready]).refused.size.length) notify.error(`${file.name} 超过 5MB`)
    }
  }

  function nextCrop() {
    if (crop.url) urls.revokeObjectURL(crop.url)
    const [file, ...rest] = cropQueue.value
    cropQueue.value = rest
    crop.url = file ? urls.createObjectURL(file) : ''
    crop.visible = Boolean(file)
  }
  function cropped(file) {
    if (free.value > 0) evidence.add([file])
    nextCrop()
  }
  const cropCancelled = () => nextCrop()

  const remove = (tile) => evidence.remove(tile)
  const retry = (tile) => (tile.status === Tile.failed ? evidence.retry(tile) : undefined)

  const galleryItems = () => tiles.value.map((tile, i) => ({ src: tile.url || tile.preview, title: `凭证 ${i + 1}` }))

  // Answers true once the application went in.
  async function submit() {
    if (submitting.value) return false
    if (!allowed.value) {
      notify.warning(item().ineligibilityReason || '当前状态暂不可提交申请')
      return false
    }
    const problem = formProblem(fields, values.value)
    if (problem) {
      notify.warning(problem)
      return false
    }
    if (tiles.value.length < bounds.min) {
      notify.warning(`请至少上传 ${bounds.min} 张凭证图片`)
      return false
    }
    if (tiles.value.some((tile) => tile.status === Tile.uploading)) {
      notify.warning('凭证上传中，请稍候')
      return false
    }
    submitting.value = true
    try {
      if (!(await evidence.uploadAll())) {
        notify.error('有凭证上传失败，请点击重试')
        return false
      }
      const { gameId, formData } = formPayload(fields, values.value)
      await repository.apply({ badgeId: item().id, gameId, formData, evidenceOssIds: tiles.value.map((tile) => tile.ossId) })
      notify.success('申请已提交，请耐心等待审核')
      return true
    } catch (error) {
      notify.error(errorMessage(error, BadgeFallback.apply))
      return false
    } finally {
      submitting.value = false
    }
  }

  function dispose() {
    evidence.clear()
    if (crop.url) urls.revokeObjectURL(crop.url)
  }

  return {
    fields,
    values,
    bounds,
    tiles,
    crop,
    submitting,
    allowed,
    blockedReason,
    free,
    dirty,
    optionsOf,
    setValue,
    addFiles,
    cropped,
    cropCancelled,
    remove,
    retry,
    galleryItems,
    submit,
    dispose,
    isSelect: (field) => field.type === FieldType.select,
    isTextarea: (field) => field.type === FieldType.textarea,
  }
}
