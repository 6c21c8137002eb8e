/*
 * The forgot-password view's behaviour: an SMS code to the bound phone (behind the
 * captcha when the server asks for one), then a new password. Every refusal is a
 * toast; what was typed stays.
 */
import { computed, onBeforeUnmount, onMounted, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { getCurrentWindow, LogicalSize } from '../../../app/bridge/index.js'
import { isDesktopShellRuntime } from '../../../app/platform.js'
import { toast } from '../../../app/ui/toast.js'
import { currentWindowKind, windowProfile } from '../../../app/windows/kinds.js'
import { MOBILE_PHONE_PATTERN } from '../../../shared/format/phone.js'
import { useSmsCountdown } from '../../../shared/composables/useSmsCountdown.js'

export const PASSWORD_MIN_LENGTH = 6
export const PASSWORD_MAX_LENGTH = 32
const SEND_FAILED = '发送短信验证码失败'
const FORGOT_KIND = 'forgot-popup'

const ignore = (promise) => Promise.resolve(promise).catch(() => {})

// The first reason the entries cannot be sent, or '' when they can.
export function forgotPasswordRefusal({ phone, smsCode, newPassword, confirmPassword }) {
  if (!MOBILE_PHONE_PATTERN.test(phone.trim())) return '请输入正确的手机号'
  if (smsCode.trim() === '') return '请输入短信验证码'
  if (newPassword.length < PASSWORD_MIN_LENGTH || newPassword.length > PASSWORD_MAX_LENGTH) return '新密码长度需为 6-32 位'
  if (newPassword !== confirmPassword) return '两次输入的新密码不一致'
  return ''
}

// deps: { auth: { sendSmsCode, forgotResetPassword }, loadCaptcha }
export function useForgotPassword(emit, deps) {
  const desktop = isDesktopShellRuntime()
  const phone = ref('')
  const smsCode = ref('')
  const newPassword = ref('')
  const confirmPassword = ref('')
  const sending = ref(false)
  const submitting = ref(false)
  const captchaDialog = ref(null)
  const { seconds, start: startCountdown } = useSmsCountdown()

  const sendText = computed(() => {
    if (seconds.value > 0) return `${seconds.value}s`
    return sending.value ? '发送中' : '获取验证码'
  })

  const submitDisabled = computed(() => submitting.value || [phone, smsCode, newPassword, confirmPassword].some((field) => field.value === ''))

  const sendCode = (number, captchaId, captchaCode) => deps.auth.sendSmsCode(number, 'forgot', captchaId, captchaCode, SEND_FAILED)

  function codeSent() {
    toast.success('短信验证码已发送')
    startCountdown(60)
  }

  async function requestCode() {
    if (sending.value || seconds.value > 0 || captchaDialog.value) return
    const number = phone.value.trim()
    if (!MOBILE_PHONE_PATTERN.test(number)) {
      toast.warning('请输入正确的手机号')
      return
    }
    sending.value = true
    try {
      const captcha = await deps.loadCaptcha()
      if (captcha?.enabled) {
        captchaDialog.value = { captcha, submit: (id, code) => sendCode(number, id, code) }
        return
      }
      await sendCode(number)
      codeSent()
    } catch (error) {
      toast.error(errorMessage(error, SEND_FAILED))
    } finally {
      sending.value = false
    }
  }

  function onCaptchaDone() {
    captchaDialog.value = null
    codeSent()
  }

  function onCaptchaCancel() {
    captchaDialog.value = null
  }

  async function submit() {
    if (submitting.value) return
    const entries = { phone: phone.value, smsCode: smsCode.value, newPassword: newPassword.value, confirmPassword: confirmPassword.value }
    const refusal = forgotPasswordRefusal(entries)
    if (refusal) {
      toast.warning(refusal)
      return
    }
    submitting.value = true
    try {
      await deps.auth.forgotResetPassword(entries.phone.trim(), entries.smsCode.trim(), entries.newPassword)
      toast.success('密码已重置，请使用新密码登录')
      emit('back-login')
    } catch (error) {
      toast.error(errorMessage(error, '重置密码失败'))
    } finally {
      submitting.value = false
    }
  }

  function onFieldEnter(event) {
    if (event.isComposing || submitDisabled.value) return
    event.preventDefault()
    submit()
  }

  async function prepareWindow() {
    const win = getCurrentWindow()
    await ignore(win.show())
    await ignore(win.setFocus())
    if (currentWindowKind() !== FORGOT_KIND) return
    const { width, height } = windowProfile(FORGOT_KIND)
    await ignore(win.setResizable(false))
    await ignore(win.setSize(new LogicalSize(width, height)))
    await ignore(win.setMinSize(new LogicalSize(width, height)))
  }

  onMounted(() => {
    toast.setPlacement(desktop ? 'top-center' : 'bottom-center')
    if (desktop) prepareWindow()
  })
  onBeforeUnmount(() => {
    toast.setPlacement('bottom-center')
    newPassword.value = ''
    confirmPassword.value = ''
  })

  return {
    desktop,
    phone,
    smsCode,
    newPassword,
    confirmPassword,
    sending,
    submitting,
    seconds,
    sendText,
    submitDisabled,
    captchaDialog,
    requestCode,
    onCaptchaDone,
    onCaptchaCancel,
    submit,
    onFieldEnter,
    loadCaptcha: () => deps.loadCaptcha(),
  }
}
