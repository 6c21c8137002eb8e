// The apply dialog's form and evidence: the fields of the badge's schema, the pictures
// (ordinary ones compressed and held to 5 MiB, "avatar" ones cropped one after another,
// the approved ones preloaded), uploads with progress and retries, the checks before
// submitting and the application sent.
import { computed, reactive, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { BadgeFallback } from '../badgeLists.js'
import { canApply, isAvatar, isOwned } from '../badgeRules.js'
import { FieldType, fieldOptions, formPayload, formProblem, readSchema, withValue } from '../badgeSchema.js'

export const EVIDENCE_MAX_BYTES = 5 * 1024 * 1024
export const Tile = Object.freeze({ waiting: 'waiting', uploading: 'uploading', done: 'done', failed: 'failed' })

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

let tileSeed = 0

/*
 * `item()`: the badge; `uploads.uploadFile(file, { onProgress })`; `compress(file)`;
 * `notify`; `urls`: createObjectURL / revokeObjectURL.
 */
export function useBadgeApply({ item, repository, uploads, compress, notify, urls = URL }) {
  const badge = item()
  const fields = readSchema(badge.applicationSchema)
  const values = ref(Object.fromEntries(fields.map((field) => [field.key, ''])))
  const bounds = evidenceBounds(badge)
  const tiles = ref(
    isAvatar(badge)
      ? badge.currentEvidenceOssIds.map((ossId, i) => ({
          key: `kept-${ossId}`,
          file: null,
          preview: badge.currentEvidenceUrls[i] ?? '',
          ossId,
          url: badge.currentEvidenceUrls[i] ?? '',
          status: Tile.done,
          progress: 100,
          error: '',
          kept: true,
        }))
      : [],
  )
  const cropQueue = shallowRef([])
  const crop = reactive({ visible: false, url: '' })
  const submitting = ref(false)

  const allowed = computed(() => canApply(item()))
  const blockedReason = computed(() => (allowed.value ? '' : item().ineligibilityReason || '勋章状态已变化，请返回勋章中心刷新'))
  const free = computed(() => bounds.max - tiles.value.length)
  const dirty = computed(
    () => Object.values(values.value).some((value) => String(value).trim() !== '') || tiles.value.some((tile) => !tile.kept) || cropQueue.value.length > 0,
  )

  const optionsOf = (field) => fieldOptions(field, values.value)
  const setValue = (key, value) => (values.value = withValue(fields, values.value, key, value))

  async function upload(tile) {
    tile.status = Tile.uploading
    tile.progress = 0
    tile.error = ''
    try {
      const answer = await uploads.uploadFile(tile.file, { onProgress: (fraction) => (tile.progress = Math.round(fraction * 100)) })
      const ossId = String(answer?.ossId ?? '').trim()
      if (!/^[0-9]+$/.test(ossId) || ossId === '0') throw new Error('上传返回的资源编号无效，请重新上传')
      Object.assign(tile, { ossId, url: answer.url, status: Tile.done, progress: 100 })
    } catch (error) {
      Object.assign(tile, { status: Tile.failed, error: errorMessage(error, '上传凭证失败') })
    }
  }

  function addTile(file) {
    const tile = reactive({
      key: `tile-${++tileSeed}`,
      file,
      preview: urls.createObjectURL(file),
      ossId: '',
      url: '',
      status: Tile.waiting,
      progress: 0,
      error: '',
      kept: false,
    })
    tiles.value = [...tiles.value, tile]
    upload(tile)
  }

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
      if (ready.size > EVIDENCE_MAX_BYTES) {
        notify.error(`${file.name} 超过 5MB`)
        continue
      }
      addTile(ready)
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
    if (free.value > 0) addTile(file)
    nextCrop()
  }
  const cropCancelled = () => nextCrop()

  function remove(tile) {
    if (tile.status === Tile.uploading) return
    if (tile.file) urls.revokeObjectURL(tile.preview)
    tiles.value = tiles.value.filter((entry) => entry !== tile)
  }
  const retry = (tile) => (tile.status === Tile.failed ? upload(tile) : undefined)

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
      for (const tile of tiles.value) if (tile.status !== Tile.done) await upload(tile)
      if (tiles.value.some((tile) => tile.status !== Tile.done)) {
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
    for (const tile of tiles.value) if (tile.file) urls.revokeObjectURL(tile.preview)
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
