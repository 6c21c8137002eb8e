// The feedback panel's behaviour: the form with its limits, pictures uploaded before the
// feedback is sent, and the history with its replies. Services come in as arguments.
import { computed, reactive, ref } from 'vue'
import { useUploadTiles } from '../../../shared/composables/useUploadTiles.js'
import { feedbackStatusLabel } from '../../../session/appSettingRepository.js'

export const FEEDBACK_CONTENT_MAX = 2000
export const FEEDBACK_CONTACT_MAX = 128
export const FEEDBACK_MAX_IMAGES = 6
export const FEEDBACK_MAX_IMAGE_BYTES = 5 * 1024 * 1024

export const FeedbackTexts = Object.freeze({
  historyFailed: '获取反馈记录失败',
  closed: '反馈通道暂时关闭',
  tooMany: '最多添加 6 张图片',
  tooLarge: ' 超过 5MB',
  uploadFailed: '上传失败',
  empty: '请填写反馈内容',
  uploading: '图片上传中，请稍候',
  someFailed: '有图片上传失败，点击图片重试',
  submitted: '反馈已提交，我们会认真查看',
  submitFailed: '提交反馈失败',
})

const errorText = (error, fallback) => {
  const message = typeof error === 'string' ? error : error?.message
  return typeof message === 'string' && message.trim() ? message.trim() : fallback
}

const limit = (value, max) => [...String(value ?? '')].slice(0, max).join('')

const randomSuffix = () => Math.random().toString(36).slice(2, 8).padEnd(6, '0')
export const pictureId = (file) => `${[file.name, file.size, file.lastModified].join('-')}${randomSuffix()}`

export function useFeedback({
  repository,
  uploadFile,
  notify,
  platform = () => '',
  readVersion = async () => '',
  makePreview = (file) => URL.createObjectURL(file),
  releasePreview = (url) => URL.revokeObjectURL(url),
}) {
  const form = reactive({ content: '', contact: '' })
  // Uploaded when the feedback is sent; the feedback carries their addresses.
  const uploads = useUploadTiles({
    upload: uploadFile,
    max: FEEDBACK_MAX_IMAGES,
    maxBytes: FEEDBACK_MAX_IMAGE_BYTES,
    immediate: false,
    checkId: () => true,
    texts: { failed: FeedbackTexts.uploadFailed },
    makeId: pictureId,
    urls: { createObjectURL: makePreview, revokeObjectURL: releasePreview },
  })
  const pictures = uploads.tiles
  const history = ref([])
  const loading = ref(false)
  const submitting = ref(false)
  const closed = ref(false)
  const tips = ref('')
  const appVersion = ref('')

  const canAddPictures = computed(() => pictures.value.length < FEEDBACK_MAX_IMAGES)
  const setContent = (value) => (form.content = limit(value, FEEDBACK_CONTENT_MAX))
  const setContact = (value) => (form.contact = limit(value, FEEDBACK_CONTACT_MAX))

  async function readAppVersion() {
    try {
      appVersion.value = String((await readVersion()) ?? '').trim()
    } catch {
      appVersion.value = ''
    }
  }

  async function reload() {
    loading.value = true
    const contact = repository
      .getContact()
      .then((settings) => {
        closed.value = settings.feedbackDisabled === true
        tips.value = settings.feedbackTips ?? ''
      })
      .catch(() => {})
    const list = repository
      .loadFeedbacks(1, 20)
      .then((rows) => (history.value = rows))
      .catch((error) => notify.error(errorText(error, FeedbackTexts.historyFailed)))
    await Promise.all([contact, list])
    loading.value = false
  }

  async function start() {
    await Promise.all([readAppVersion(), reload()])
  }

  // False when the picker should not open.
  function beginAddPictures() {
    if (submitting.value) return false
    if (!canAddPictures.value) {
      notify.warning(FeedbackTexts.tooMany)
      return false
    }
    return true
  }

  function addFiles(files) {
    if (submitting.value) return
    const { refused } = uploads.add(files)
    for (const file of refused.size) notify.warning(`${file.name}${FeedbackTexts.tooLarge}`)
  }

  function removePicture(id) {
    if (!submitting.value) uploads.remove(pictures.value.find((picture) => picture.id === id))
  }

  function retryPicture(id) {
    if (submitting.value) return
    const picture = pictures.value.find((item) => item.id === id)
    if (picture) void uploads.retry(picture)
  }

  async function submit() {
    if (submitting.value) return
    if (closed.value) return notify.warning(tips.value || FeedbackTexts.closed)
    const content = form.content.trim()
    if (!content) return notify.warning(FeedbackTexts.empty)
    if (uploads.uploading.value) return notify.info(FeedbackTexts.uploading)
    submitting.value = true
    try {
      if (!(await uploads.uploadAll())) {
        notify.warning(FeedbackTexts.someFailed)
        return
      }
      const addresses = pictures.value.map((picture) => picture.url)
      const contact = form.contact.trim()
      try {
        const accepted = await repository.submitFeedback(
          platform(),
          appVersion.value,
          undefined,
          undefined,
          contact,
          content,
          addresses.length ? JSON.stringify(addresses) : '',
        )
        if (!accepted) throw new Error(FeedbackTexts.submitFailed)
      } catch (error) {
        notify.error(errorText(error, FeedbackTexts.submitFailed))
        return
      }
      form.content = ''
      form.contact = ''
      releaseAll()
      notify.success(FeedbackTexts.submitted)
    } finally {
      submitting.value = false
    }
    await reload()
  }

  const releaseAll = () => uploads.clear()

  return {
    form,
    pictures,
    history,
    loading,
    submitting,
    closed,
    tips,
    appVersion,
    canAddPictures,
    statusLabel: feedbackStatusLabel,
    setContent,
    setContact,
    start,
    reload,
    beginAddPictures,
    addFiles,
    removePicture,
    retryPicture,
    submit,
    releaseAll,
  }
}
