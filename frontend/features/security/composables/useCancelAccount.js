// The account cancellation dialog's behaviour: status, the SMS code with its five-minute
// validity and resend countdown, and the apply and withdraw steps behind confirmations.
// The services come in as arguments so that it runs without the server in tests.
import { computed, reactive, ref } from 'vue'
import { EMPTY_CANCEL_STATUS } from '../securityRepository.js'
import { digitsOnly, phoneOfUser } from '../../../shared/format/phone.js'
import { useSmsCountdown } from '../../../shared/composables/useSmsCountdown.js'

export const CANCEL_CODE_VALID_MS = 300000
export const CANCEL_CODE_LENGTH = 6
export const CANCEL_REASON_MAX = 500

export const CancelTexts = Object.freeze({
  loadFailed: '查询注销申请失败',
  noPhoneForCode: '当前账号未绑定手机号，请先到账号与安全绑定',
  codeSent: '验证码已发送到绑定手机',
  sendFailed: '发送注销验证码失败',
  noPhone: '注销前需要绑定手机号',
  noCode: '请输入短信验证码',
  codeExpired: '验证码已过期，请重新获取',
  applied: '注销申请已提交，正在等待审核',
  applyFailed: '提交注销申请失败',
  withdrawn: '注销申请已撤销',
  withdrawFailed: '撤销注销申请失败',
})

export const CANCEL_CONFIRMS = Object.freeze({
  apply: { title: '提交注销申请', message: '提交后进入审核流程，不会立即注销。审核完成前可在此撤销申请。', confirmText: '确认提交', danger: true },
  withdraw: { title: '撤销注销申请', message: '撤销后账号将继续正常使用，如有需要可重新提交。', confirmText: '确认撤销', danger: false },
})

const errorText = (error, fallback) => {
  const message = typeof error === 'string' ? error : error?.message
  return typeof message === 'string' && message.trim() ? message.trim() : fallback
}

export function useCancelAccount({ repository, refreshUser, cachedUser = () => null, notify, now = () => Date.now() }) {
  const form = reactive({ code: '', reason: '' })
  const status = ref({ ...EMPTY_CANCEL_STATUS })
  const phone = ref('')
  const loading = ref(true)
  const busy = ref(false)
  const expiresAt = ref(0)
  const confirming = ref(null)
  const { seconds, start: startCountdown } = useSmsCountdown()

  const dirty = computed(() => form.code !== '' || form.reason.trim() !== '')
  const confirmation = computed(() => (confirming.value ? CANCEL_CONFIRMS[confirming.value] : null))

  const setCode = (value) => {
    form.code = digitsOnly(value, CANCEL_CODE_LENGTH)
  }
  const setReason = (value) => {
    form.reason = [...String(value ?? '')].slice(0, CANCEL_REASON_MAX).join('')
  }

  async function load() {
    loading.value = true
    let user
    try {
      user = await refreshUser()
    } catch {
      user = cachedUser()
    }
    phone.value = phoneOfUser(user ?? cachedUser())
    try {
      status.value = await repository.loadAccountCancelStatus()
    } catch (error) {
      notify.error(errorText(error, CancelTexts.loadFailed))
    }
    loading.value = false
  }

  async function run(work) {
    busy.value = true
    try {
      return await work()
    } finally {
      busy.value = false
    }
  }

  async function sendCode() {
    if (seconds.value > 0 || busy.value) return
    if (!phone.value) {
      notify.warning(CancelTexts.noPhoneForCode)
      return
    }
    await run(async () => {
      try {
        const message = await repository.requestCancelSmsCode()
        notify.success(typeof message === 'string' && message.trim() ? message.trim() : CancelTexts.codeSent)
        form.code = ''
        expiresAt.value = now() + CANCEL_CODE_VALID_MS
        startCountdown()
      } catch (error) {
        notify.error(errorText(error, CancelTexts.sendFailed))
      }
    })
  }

  function requestApply() {
    if (busy.value) return
    if (!phone.value) return notify.warning(CancelTexts.noPhone)
    if (!form.code) return notify.warning(CancelTexts.noCode)
    if (now() >= expiresAt.value) {
      form.code = ''
      expiresAt.value = 0
      return notify.warning(CancelTexts.codeExpired)
    }
    confirming.value = 'apply'
  }

  function requestWithdraw() {
    if (!busy.value) confirming.value = 'withdraw'
  }

  const cancelConfirm = () => {
    if (!busy.value) confirming.value = null
  }

  async function confirm() {
    const step = confirming.value
    if (!step || busy.value) return
    let done = false
    await run(async () => {
      try {
        if (step === 'apply') {
          await repository.applyAccountCancel(form.code.trim(), form.reason.trim())
          form.code = ''
          form.reason = ''
          expiresAt.value = 0
        } else {
          await repository.withdrawAccountCancel()
        }
        done = true
        notify.success(step === 'apply' ? CancelTexts.applied : CancelTexts.withdrawn)
      } catch (error) {
        notify.error(errorText(error, step === 'apply' ? CancelTexts.applyFailed : CancelTexts.withdrawFailed))
      } finally {
        confirming.value = null
      }
    })
    if (done) await load()
  }

  // The dialog's close button and Escape: an open confirmation goes first.
  function requestClose(close) {
    if (confirming.value) {
      cancelConfirm()
      return
    }
    close()
  }

  return {
    form,
    status,
    phone,
    loading,
    busy,
    expiresAt,
    seconds,
    dirty,
    confirming,
    confirmation,
    setCode,
    setReason,
    load,
    sendCode,
    requestApply,
    requestWithdraw,
    cancelConfirm,
    confirm,
    requestClose,
  }
}
