// Setting the login password with an SMS code to the bound phone; a saved password ends
// the session and asks for a new sign-in.
import { computed, reactive, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { useSmsCodeStep } from './useSmsCodeStep.js'
import { digitsOnly } from '../../../shared/format/phone.js'

export const PASSWORD_MIN = 6
export const PASSWORD_MAX = 32
export const CODE_LENGTH = 6

export const LoginPasswordTexts = Object.freeze({
  noPhone: '当前账号未绑定手机号，请先绑定手机号',
  codeSent: '短信验证码已发送',
  codeFailed: '发送登录密码验证码失败',
  noCode: '请输入短信验证码',
  badLength: '新密码长度需为 6-32 位',
  mismatch: '两次输入的新密码不一致',
  saved: '登录密码已更新，请重新登录',
  failed: '修改登录密码失败',
})

// The refusal of the typed values, or ''. Lengths count characters, not UTF-16 units.
export function loginPasswordRefusal({ phone, code, password, confirm }) {
  if (!phone) return LoginPasswordTexts.noPhone
  if (!code) return LoginPasswordTexts.noCode
  const length = [...password].length
  if (length < PASSWORD_MIN || length > PASSWORD_MAX) return LoginPasswordTexts.badLength
  if (password !== confirm) return LoginPasswordTexts.mismatch
  return ''
}

export function useLoginPassword({ phone, repository, notify, endSession, emit }) {
  const form = reactive({ code: '', password: '', confirm: '' })
  const saving = ref(false)
  const done = ref(false)
  const codeStep = useSmsCodeStep({
    send: () => repository.sendPasswordCode(),
    notify,
    sentText: LoginPasswordTexts.codeSent,
    failedText: LoginPasswordTexts.codeFailed,
    refusal: () => (phone() ? '' : LoginPasswordTexts.noPhone),
  })
  const dirty = computed(() => Object.values(form).some((value) => value !== ''))

  const set = (field, value) => {
    form[field] = field === 'code' ? digitsOnly(value, CODE_LENGTH) : String(value ?? '')
    return form[field]
  }

  async function submit() {
    if (saving.value || done.value) return
    const refused = loginPasswordRefusal({ phone: phone(), ...form })
    if (refused) {
      notify.warning(refused)
      return
    }
    saving.value = true
    try {
      await repository.updatePassword(form.password, form.code)
      done.value = true
      endSession()
      notify.success(LoginPasswordTexts.saved)
      emit('relogin')
    } catch (error) {
      notify.error(errorMessage(error, LoginPasswordTexts.failed))
    } finally {
      saving.value = false
    }
  }

  function requestClose() {
    if (!done.value && !saving.value) emit('close')
  }

  return { form, codeStep, saving, done, dirty, set, sendCode: codeStep.request, submit, requestClose }
}
