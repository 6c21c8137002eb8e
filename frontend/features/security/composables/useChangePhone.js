// Binding or changing the phone: the verification policy, a code to the current phone and
// one to the new number (behind the image captcha when the server asks for it), and the
// change, after which only a new sign-in leads on.
import { computed, reactive, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { VerifyMode } from '../securityRepository.js'
import { useSmsCodeStep } from './useSmsCodeStep.js'
import { MOBILE_PHONE_PATTERN, digitsOnly } from '../../../shared/format/phone.js'

export const PHONE_LENGTH = 11
export const CODE_LENGTH = 6
const NEW_PHONE_PURPOSE = 'bind_phone_new'

export const ChangePhoneTexts = Object.freeze({
  badNumber: '请输入正确的新手机号',
  sameNumber: '新手机号不能与当前手机号相同',
  currentCodeSent: '验证码已发送至当前手机号',
  currentCodeFailed: '发送原手机号验证码失败',
  newCodeSent: '新手机号验证码已发送',
  newCodeFailed: '发送短信验证码失败',
  noCurrentCode: '请输入当前手机号验证码',
  noNewCode: '请输入新手机号验证码',
  noPassword: '请输入登录密码',
  failed: '更新手机号失败',
})

// The refusal of a new number, or '' when it may be used.
export function newNumberRefusal(number, boundPhone) {
  if (!MOBILE_PHONE_PATTERN.test(number)) return ChangePhoneTexts.badNumber
  if (boundPhone && number === boundPhone) return ChangePhoneTexts.sameNumber
  return ''
}

/**
 * phone: the bound phone ('' when none); repository: accountSecurityRepository;
 * endSession: ends the request layer's session once the change is made;
 * emit: the dialog's emit ("close", "phone-changed", "relogin").
 */
export function useChangePhone({ phone, repository, notify, endSession, emit }) {
  const form = reactive({ number: '', newCode: '', currentCode: '', password: '' })
  const mode = ref(VerifyMode.sms)
  const policyLoading = ref(true)
  const saving = ref(false)
  const done = ref(false)
  const captchaDialog = ref(null)
  const currentStep = useSmsCodeStep({
    send: () => repository.sendCurrentPhoneCode(),
    notify,
    sentText: ChangePhoneTexts.currentCodeSent,
    failedText: ChangePhoneTexts.currentCodeFailed,
  })
  // The new number's code goes behind the image captcha when the server asks for it.
  const newStep = useSmsCodeStep({
    send: async () => {
      const number = form.number
      const captcha = await repository.loadCaptcha()
      if (captcha.enabled) {
        captchaDialog.value = { captcha, submit: (id, code) => repository.sendPhoneCode(number, NEW_PHONE_PURPOSE, id, code) }
        return false
      }
      await repository.sendPhoneCode(number, NEW_PHONE_PURPOSE)
    },
    notify,
    sentText: ChangePhoneTexts.newCodeSent,
    failedText: ChangePhoneTexts.newCodeFailed,
    refusal: () => newNumberRefusal(form.number, phone()),
    blocked: () => Boolean(captchaDialog.value),
  })

  const bound = computed(() => phone() !== '')
  const passwordMode = computed(() => mode.value === VerifyMode.smsLoginPassword)
  const dirty = computed(() => Object.values(form).some((value) => value !== ''))

  const set = (field, value) => {
    form[field] = field === 'password' ? String(value ?? '') : digitsOnly(value, field === 'number' ? PHONE_LENGTH : CODE_LENGTH)
    return form[field]
  }

  async function loadPolicy() {
    policyLoading.value = true
    try {
      mode.value = (await repository.loadPolicy()).phoneUpdate
    } catch {
      mode.value = VerifyMode.sms
    } finally {
      policyLoading.value = false
    }
  }

  function onCaptchaDone() {
    captchaDialog.value = null
    newStep.sent()
  }

  const onCaptchaCancel = () => (captchaDialog.value = null)

  function refusal() {
    const numberRefusal = newNumberRefusal(form.number, phone())
    if (numberRefusal) return numberRefusal
    if (bound.value && !form.currentCode) return ChangePhoneTexts.noCurrentCode
    if (!form.newCode) return ChangePhoneTexts.noNewCode
    if (passwordMode.value && !form.password) return ChangePhoneTexts.noPassword
    return ''
  }

  async function submit() {
    if (saving.value || policyLoading.value || done.value) return
    const refused = refusal()
    if (refused) {
      notify.warning(refused)
      return
    }
    saving.value = true
    try {
      const record = await repository.updatePhone(form.number, form.newCode, bound.value ? form.currentCode : '', passwordMode.value ? form.password : '')
      done.value = true
      endSession()
      emit('phone-changed', record)
    } catch (error) {
      notify.error(errorMessage(error, ChangePhoneTexts.failed))
    } finally {
      saving.value = false
    }
  }

  // The captcha over the dialog closes first; a made change holds the dialog open.
  function requestClose() {
    if (captchaDialog.value) {
      captchaDialog.value = null
      return
    }
    if (done.value || saving.value) return
    emit('close')
  }

  const relogin = () => emit('relogin')

  return {
    form,
    mode,
    policyLoading,
    saving,
    done,
    currentStep,
    newStep,
    captchaDialog,
    bound,
    passwordMode,
    dirty,
    set,
    loadPolicy,
    sendCurrentCode: currentStep.request,
    sendNewCode: newStep.request,
    onCaptchaDone,
    onCaptchaCancel,
    submit,
    requestClose,
    relogin,
  }
}
