/*
 * Real-name verification: the status decides what the page shows; the form takes the
 * name, the identity number and, where the service asks for them, both card pictures
 * (images of at most 5 MiB, uploaded with progress). The number is sent only in the
 * encrypted body and kept nowhere else.
 */
import { computed, reactive, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { isValidIdNumber, isValidRealName } from '../identity.js'

export const MAX_CARD_BYTES = 5 * 1024 * 1024

export function kycPhase(status) {
  if (!status) return 'loading'
  if (!status.enabled) return 'disabled'
  if (status.kycState === 'approved') return 'approved'
  if (status.kycState === 'pending') return 'pending'
  if (status.state === 'notOpened' || !status.fundPasswordSet) return 'prepare'
  return 'form'
}

export function checkCardFile(file) {
  if (!file || !String(file.type).startsWith('image/')) return '请选择图片文件'
  if (file.size > MAX_CARD_BYTES) return '身份证图片不能超过 5MB'
  return ''
}

export function useKyc({ repository, upload, notify, onChanged = () => {} }) {
  const status = shallowRef(null)
  const loadError = ref('')
  const form = reactive({ realName: '', idCard: '' })
  const error = ref('')
  const submitting = ref(false)
  const result = ref('') // approved, after a verification that passed here
  const cards = reactive({ front: emptyCard(), back: emptyCard() })
  const phase = computed(() => (loadError.value && !status.value ? 'failed' : result.value === 'approved' ? 'done' : kycPhase(status.value)))

  function emptyCard() {
    return { state: 'empty', progress: 0, ossId: '', preview: '', file: null }
  }

  async function load() {
    loadError.value = ''
    try {
      status.value = await repository.status()
    } catch (failure) {
      loadError.value = errorMessage(failure, '获取钱包状态失败')
    }
  }

  async function pickCard(side, file) {
    const problem = checkCardFile(file)
    if (problem) return notify.warning(problem)
    const card = cards[side]
    if (card.preview) URL.revokeObjectURL(card.preview)
    Object.assign(card, { state: 'uploading', progress: 0, ossId: '', file, preview: URL.createObjectURL(file) })
    try {
      const uploaded = await upload(file, { onProgress: (fraction) => (card.progress = Math.round(fraction * 100)) })
      if (card.file !== file) return
      Object.assign(card, { state: 'done', progress: 100, ossId: uploaded.ossId })
    } catch {
      if (card.file !== file) return
      card.state = 'failed'
      notify.error('上传身份证图片失败')
    }
  }

  const retryCard = (side) => cards[side].file && pickCard(side, cards[side].file)

  function validate() {
    if (!isValidRealName(form.realName)) return '请填写真实姓名'
    if (!isValidIdNumber(form.idCard)) return '身份证号码格式不正确'
    if (status.value?.kycPhotoRequired) {
      if (cards.front.state === 'uploading' || cards.back.state === 'uploading') return '身份证图片上传中，请稍候'
      if (!cards.front.ossId || !cards.back.ossId) return '请选择身份证正反面图片'
    }
    return ''
  }

  async function submit() {
    if (submitting.value) return
    error.value = validate()
    if (error.value) return
    submitting.value = true
    try {
      const photos = status.value.kycPhotoRequired ? { idCardFrontOss: cards.front.ossId, idCardBackOss: cards.back.ossId } : {}
      const answer = await repository.submitKyc({ realName: form.realName.trim(), idCard: form.idCard.trim(), ...photos })
      if (answer.status === 'rejected') {
        notify.error(answer.message || '实名核验未通过，请核对后重试')
        await load()
      } else if (answer.status === 'approved') {
        form.idCard = ''
        result.value = 'approved'
        notify.success('实名认证成功')
        await load()
      } else {
        form.idCard = ''
        notify.success('实名认证已提交')
        await load()
      }
      onChanged()
    } catch (failure) {
      error.value = errorMessage(failure, '提交实名认证失败')
    } finally {
      submitting.value = false
    }
  }

  function dispose() {
    for (const card of Object.values(cards)) if (card.preview) URL.revokeObjectURL(card.preview)
  }

  return { status, loadError, form, error, submitting, cards, phase, load, pickCard, retryCard, validate, submit, dispose }
}
