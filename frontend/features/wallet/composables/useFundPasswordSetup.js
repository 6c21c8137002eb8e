/*
 * Setting or changing the fund password: an SMS code to the bound phone, the new password
 * twice (exactly 6 digits, equal) and the code. The password is kept only in this form and
 * leaves it only in the encrypted body.
 */
import { computed, reactive, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'

export const FUND_PASSWORD_PATTERN = /^\d{6}$/
export const NO_PHONE_TEXT = '当前账号未绑定手机号，请先完成手机号绑定。'

export function validateFundPasswordForm({ password, confirm, code }) {
  if (!FUND_PASSWORD_PATTERN.test(password)) return '资金密码必须为 6 位数字'
  if (password !== confirm) return '两次输入的资金密码不一致'
  if (!/^\d{6}$/.test(code)) return '请输入短信验证码'
  return ''
}

export function useFundPasswordSetup({ security, countdown, notify, markPasswordSet, changing = false }) {
  const form = reactive({ password: '', confirm: '', code: '' })
  const sending = ref(false)
  const saving = ref(false)
  const error = ref('')
  const dirty = computed(() => Boolean(form.password || form.confirm || form.code))

  async function sendCode() {
    if (sending.value || countdown.seconds.value > 0) return
    sending.value = true
    try {
      await security.sendFundPasswordCode()
      countdown.start()
      notify.success('短信验证码已发送至绑定手机号')
    } catch (failure) {
      notify.error(errorMessage(failure, '发送资金密码验证码失败'))
    } finally {
      sending.value = false
    }
  }

  async function save() {
    if (saving.value) return false
    error.value = validateFundPasswordForm(form)
    if (error.value) return false
    saving.value = true
    try {
      await security.updateFundPassword(form.password, form.confirm, form.code)
      markPasswordSet()
      notify.success(changing ? '资金密码已修改' : '资金密码已设置')
      return true
    } catch (failure) {
      error.value = errorMessage(failure, '设置或修改资金密码失败')
      return false
    } finally {
      saving.value = false
    }
  }

  return { form, sending, saving, error, dirty, sendCode, save }
}
