// The captcha step before an SMS code is sent: one load at a time, digits only, and a
// refused code costs the captcha, so the next try always has a fresh image.
import { computed, nextTick, onBeforeUnmount, onMounted, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { toast } from '../../../app/ui/toast.js'

export const CAPTCHA_CODE_MAX_DIGITS = 8
export const CAPTCHA_INCOMPLETE = '图形验证码加载失败，请点击重试'
export const CAPTCHA_LOAD_FAILED = '获取验证码失败'
export const CAPTCHA_SEND_FAILED = '发送短信验证码失败'

export const captchaImageSource = (imageBase64) => {
  const image = String(imageBase64 ?? '').trim()
  if (image === '') return ''
  return image.startsWith('data:image/') ? image : `data:image/png;base64,${image}`
}

export function useSecurityCaptchaOverlay(props, emit) {
  const captcha = ref(null)
  const loading = ref(false)
  const failed = ref(false)
  const submitting = ref(false)
  const code = ref('')
  const field = ref(null)
  let initialUsed = false
  let gone = false

  const imageSource = computed(() => captchaImageSource(captcha.value?.imageBase64))

  async function loadCaptcha() {
    if (loading.value) return
    loading.value = true
    failed.value = false
    try {
      let next
      if (!initialUsed && props.initial) {
        initialUsed = true
        next = props.initial
      } else {
        initialUsed = true
        next = await props.load()
      }
      if (!String(next?.id ?? '').trim() || !String(next?.imageBase64 ?? '').trim()) throw new Error(CAPTCHA_INCOMPLETE)
      if (!gone) captcha.value = next
    } catch (error) {
      if (gone) return
      captcha.value = null
      failed.value = true
      toast.error(errorMessage(error, CAPTCHA_LOAD_FAILED))
    } finally {
      loading.value = false
    }
  }

  function onInput(event) {
    const kept = event.target.value.replace(/\D/g, '').slice(0, CAPTCHA_CODE_MAX_DIGITS)
    code.value = kept
    // The field must show what was kept even when the value did not change.
    event.target.value = kept
  }

  async function submit() {
    if (!captcha.value || submitting.value) return
    const typed = code.value.trim()
    if (typed === '') {
      toast.warning('请输入图形验证码')
      return
    }
    submitting.value = true
    try {
      await props.submit(captcha.value.id, typed)
      if (!gone) emit('done')
    } catch (error) {
      if (gone) return
      toast.error(errorMessage(error, CAPTCHA_SEND_FAILED))
      code.value = ''
      captcha.value = null
      submitting.value = false
      await loadCaptcha()
      field.value?.focus()
      return
    }
    submitting.value = false
  }

  onMounted(async () => {
    await loadCaptcha()
    await nextTick()
    field.value?.focus()
  })
  onBeforeUnmount(() => {
    gone = true
  })

  return { captcha, loading, failed, submitting, code, field, imageSource, loadCaptcha, onInput, submit }
}
