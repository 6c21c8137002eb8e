// The report dialog's behaviour, apart from its looks: opening (a newer open drops the
// answers of an older one), the target lookup, the reason, the text, screenshots
// uploaded as soon as they are picked, the checks before submitting, and leaving.
import { computed, reactive } from 'vue'
import { text } from '../../../api/envelope.js'
import { TileStatus, isImageFile, useUploadTiles } from '../../../shared/composables/useUploadTiles.js'
import { isReportContext } from '../reportRepository.js'

export const MAX_SCREENSHOT_BYTES = 5 * 1024 * 1024
export const DEFAULT_EVIDENCE_MAX = 9
export const DEFAULT_CONTENT_MAX = 1000
export const TARGET_SEARCH_MAX = 100

export const ReportDialogTexts = Object.freeze({
  loading: '正在加载举报配置',
  reasonsFailed: '获取举报类型失败',
  targetFailed: '确认被举报用户失败',
  enterTarget: '请输入对方账号或用户 ID',
  noTarget: '请先确认被举报用户',
  noReason: '请选择举报类型',
  uploading: '截图上传中，请稍候',
  uploadFailed: '有截图上传失败，请点击重试或删除后再提交',
  noScreenshot: '请按要求上传举报截图',
  noContent: '请填写举报描述',
  submitFailed: '提交举报失败',
  tooLarge: '单张图片不能超过 5MB',
  shotFailed: '上传失败',
})

/**
 * deps:
 *   repository     { reasons(scene), resolveTarget(account), submit(context, id, code, text, ossIds) }
 *   uploadFile(file) -> { url, ossId }
 *   toast          { info, warning, error }
 *   previews       { create(file) -> url, release(url) }
 */
export function useReportDialog({ repository, uploadFile, toast, previews }) {
  const shots = useUploadTiles({
    upload: (file) => uploadFile(file),
    max: () => evidenceMax.value,
    maxBytes: MAX_SCREENSHOT_BYTES,
    accept: isImageFile,
    texts: { failed: ReportDialogTexts.shotFailed },
    urls: { createObjectURL: previews.create, revokeObjectURL: previews.release },
  })
  const state = reactive({
    open: false,
    loading: false,
    context: null,
    reasons: [],
    reasonCode: '',
    target: null,
    searchText: '',
    searching: false,
    content: '',
    shots: shots.tiles,
    submitting: false,
    submitted: false,
    confirmingLeave: false,
  })
  let openNumber = 0

  const reason = computed(() => state.reasons.find((item) => item.code === state.reasonCode) ?? null)
  const evidenceMax = computed(() => reason.value?.evidenceMaxCount ?? DEFAULT_EVIDENCE_MAX)
  const contentMax = computed(() => reason.value?.contentMaxLength ?? DEFAULT_CONTENT_MAX)
  const presetTarget = computed(() => Boolean(text(state.context?.targetPublicUserId)))
  const edited = computed(
    () =>
      !state.submitted &&
      (Boolean(state.reasonCode) || Boolean(state.content) || state.shots.length > 0 || (!presetTarget.value && Boolean(state.searchText.trim()))),
  )

  const releaseShots = () => shots.clear()

  async function open(context) {
    if (!isReportContext(context)) return
    const number = ++openNumber
    releaseShots()
    Object.assign(state, {
      open: true,
      loading: true,
      context: { ...context },
      reasons: [],
      reasonCode: '',
      target: null,
      searchText: text(context.targetPublicUserId),
      content: '',
      submitted: false,
      submitting: false,
      searching: false,
      confirmingLeave: false,
    })
    const account = text(context.targetPublicUserId)
    const [reasons, target] = await Promise.allSettled([
      repository.reasons(context.sceneType),
      account ? repository.resolveTarget(account) : Promise.resolve(null),
    ])
    if (number !== openNumber) return
    if (reasons.status === 'fulfilled') state.reasons = reasons.value
    else toast.error(reasons.reason?.message || ReportDialogTexts.reasonsFailed)
    if (target.status === 'fulfilled') state.target = target.value
    else toast.error(target.reason?.message || ReportDialogTexts.targetFailed)
    state.loading = false
  }

  async function searchTarget() {
    const account = state.searchText.trim()
    if (!account) return toast.warning(ReportDialogTexts.enterTarget)
    if (state.searching) return
    const number = openNumber
    state.searching = true
    try {
      const target = await repository.resolveTarget(account)
      if (number === openNumber) state.target = target
    } catch (error) {
      if (number !== openNumber) return
      state.target = null
      toast.error(error?.message || ReportDialogTexts.targetFailed)
    } finally {
      if (number === openNumber) state.searching = false
    }
  }

  // Keeps the pictures among `files`, as many as there are free places; each one over
  // 5 MiB is skipped with a warning. Each kept one uploads at once.
  function addFiles(files) {
    const { refused } = shots.add(files)
    for (let n = 0; n < refused.size.length; n += 1) toast.warning(ReportDialogTexts.tooLarge)
  }

  const retryShot = (shot) => shot.status === TileStatus.failed && shots.retry(shot)
  const removeShot = (shot) => shots.remove(shot)

  async function submit() {
    if (state.submitting) return
    if (!state.target) return toast.warning(ReportDialogTexts.noTarget)
    if (!reason.value) return toast.warning(ReportDialogTexts.noReason)
    if (state.shots.some((shot) => shot.status === 'uploading')) return toast.info(ReportDialogTexts.uploading)
    if (state.shots.some((shot) => !shot.ossId)) return toast.warning(ReportDialogTexts.uploadFailed)
    if (state.shots.length === 0) return toast.warning(ReportDialogTexts.noScreenshot)
    if (reason.value.contentRequired && !state.content.trim()) return toast.warning(ReportDialogTexts.noContent)
    const number = openNumber
    state.submitting = true
    try {
      await repository.submit(
        state.context,
        state.target.publicUserId,
        reason.value.code,
        state.content.trim(),
        state.shots.map((shot) => shot.ossId),
      )
      if (number === openNumber) state.submitted = true
    } catch (error) {
      toast.error(error?.message || ReportDialogTexts.submitFailed)
    } finally {
      if (number === openNumber) state.submitting = false
    }
  }

  function close() {
    if (state.submitting) return false
    openNumber++
    releaseShots()
    Object.assign(state, { open: false, loading: false, confirmingLeave: false, submitting: false })
    return true
  }

  // A click on the backdrop closes only a dialog with nothing typed or picked.
  const closeFromBackdrop = () => !edited.value && close()

  return { state, reason, evidenceMax, contentMax, presetTarget, edited, open, searchTarget, addFiles, retryShot, removeShot, submit, close, closeFromBackdrop }
}
