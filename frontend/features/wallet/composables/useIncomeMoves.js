/*
 * The income account's two money moves. A withdrawal: the amount checked (a valid amount,
 * at most what can be withdrawn, within the limits, the tax notice confirmed) before the
 * preview is asked for, then applied with the fund password. A transfer into the
 * consumption account: checked, then moved with the fund password. Each move carries one
 * request id, reused while its outcome is unknown.
 */
import { ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { useAmountInput } from '../../../shared/composables/useAmountInput.js'
import { formatIncomeCents } from '../../../shared/format/money.js'
import { createRequestIdKeeper, newRequestId } from '../../../session/requestIds.js'
import { transferableCents } from '../walletRepository.js'

export const UNKNOWN_OUTCOME_TEXT = '网络异常，结果待确认。再次提交只会确认结果，不会重复扣款'

export function withdrawLimitText(rules) {
  return `单笔 ${formatIncomeCents(rules.withdrawMinCents)}–${formatIncomeCents(rules.withdrawMaxCents)}，日限 ${formatIncomeCents(rules.withdrawDailyMaxCents)}`
}

export function validateWithdraw(cents, { withdrawableCents, rules, noticeNeeded, noticeChecked }) {
  if (cents === null || cents <= 0) return '请输入有效提现金额'
  if (cents > withdrawableCents) return '收益账户余额不足'
  if (cents < rules.withdrawMinCents || (rules.withdrawMaxCents > 0 && cents > rules.withdrawMaxCents)) return withdrawLimitText(rules)
  if (noticeNeeded && !noticeChecked) return '请先阅读并勾选确认税费说明'
  return ''
}

const failureText = (failure, fallback) => (failure?.outcomeUnknown ? UNKNOWN_OUTCOME_TEXT : errorMessage(failure, fallback))

export function useWithdraw({ repository, summary, rules, account, notify, makeRequestId }) {
  const amount = useAmountInput()
  const noticeChecked = ref(false)
  const preview = shallowRef(null)
  const error = ref('')
  const busy = ref(false)
  const requestId = createRequestIdKeeper(makeRequestId ?? (() => newRequestId('wd')))
  const noticeNeeded = () => summary().taxNoticeText !== '' && !summary().taxNoticeAccepted

  function withdrawAll() {
    amount.setCents(summary().withdrawableCents)
  }

  async function runPreview() {
    if (busy.value) return false
    error.value = validateWithdraw(amount.cents.value, {
      withdrawableCents: summary().withdrawableCents,
      rules: rules(),
      noticeNeeded: noticeNeeded(),
      noticeChecked: noticeChecked.value,
    })
    if (error.value) return false
    busy.value = true
    try {
      preview.value = await repository.previewWithdraw(amount.cents.value)
      requestId.reset()
      return true
    } catch (failure) {
      error.value = errorMessage(failure, '提现试算失败')
      return false
    } finally {
      busy.value = false
    }
  }

  function backToEdit() {
    preview.value = null
    requestId.reset()
    error.value = ''
  }

  // Resolves true once applied.
  async function apply(fundPassword) {
    if (busy.value || !preview.value) return false
    busy.value = true
    error.value = ''
    try {
      await repository.applyWithdraw({
        amountCents: preview.value.amountCents || amount.cents.value,
        payoutAccountId: account().id,
        fundPassword,
        taxNoticeAccepted: noticeNeeded() && noticeChecked.value,
        requestId: requestId.id,
      })
      requestId.settle()
      notify.success('提现申请已提交')
      return true
    } catch (failure) {
      requestId.settle(failure)
      error.value = failureText(failure, '提交提现失败')
      return false
    } finally {
      busy.value = false
    }
  }

  return { amount, noticeChecked, preview, error, busy, noticeNeeded, withdrawAll, runPreview, backToEdit, apply }
}

export function useTransfer({ repository, summary, notify, makeRequestId }) {
  const amount = useAmountInput()
  const error = ref('')
  const busy = ref(false)
  const requestId = createRequestIdKeeper(makeRequestId ?? (() => newRequestId('tr')))

  const transferAll = () => amount.setCents(transferableCents(summary()))

  // The checks before the fund password is asked for.
  function check() {
    const cents = amount.cents.value
    if (cents === null || cents <= 0) error.value = '请输入有效的转入金额'
    else if (cents > transferableCents(summary())) error.value = '收益账户余额不足'
    else error.value = ''
    return error.value === ''
  }

  async function transfer(fundPassword) {
    if (busy.value || !check()) return false
    busy.value = true
    try {
      await repository.transferIncomeToConsumption({ amountCents: amount.cents.value, requestId: requestId.id, fundPassword })
      requestId.settle()
      notify.success('已转入消费账户')
      return true
    } catch (failure) {
      requestId.settle(failure)
      error.value = failureText(failure, '转入消费账户失败')
      return false
    } finally {
      busy.value = false
    }
  }

  // An edited amount is a new transfer.
  const onInput = (event) => {
    amount.onInput(event)
    requestId.reset()
  }

  return { amount, error, busy, transferAll, check, transfer, onInput }
}
